#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <vector>

class Texture;

// One image of a flare, placed on the line from the flare's screen position
// (0) through the centre of the view (1); 2 mirrors it to the other side.
struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f;
    float m_Size = 0.5f;
    ColorRGBA m_Color{1.0f, 1.0f, 1.0f, 0.0f};
    // Multiply by the flare record's colour (and, with m_Fade, by its
    // intensity as well).
    bool m_UseLightColor = true;
    // Turn the image towards the line from the view centre.
    bool m_Rotate = false;
    // Scale the size by the flare's intensity.
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static constexpr int kMinimumStreamSize = 32;
};

// A rectangle of a flare texture: low and high u and v.
struct FlareCell
{
    float uLow, vLow, uHigh, vHigh;
};

// How a lens flare looks: a texture cut into image cells by a layout and a
// list of elements, each an image on the line through the view centre. The
// flare manager draws it for every camera with a flare layer. Main thread
// only.
class Flare final : public NamedObject
{
    KORVA_SERIALIZED_CLASS(Flare, NamedObject)
public:
    static constexpr int kVertexSize = 24;
    static constexpr int kVerticesPerElement = 4;

    // One default element; fog on; no texture.
    void ResetToDefaults() override;
    // A layout below 0 has no cells: it is read as 0.
    void CheckConsistency() override;
    // The half texel follows a texture changed since it was worked out.
    void AfterLoad(AfterLoadMode mode) override;

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    int32_t GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int32_t layout);
    const std::vector<FlareElement>& GetElements() const { return m_Elements; }
    void SetElements(const std::vector<FlareElement>& elements);
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog);

    // The cell of an image in a layout, before it is shrunk by half a texel;
    // an image past the layout's last one lies outside 0..1.
    static FlareCell GetLayoutCell(int32_t layout, uint32_t imageIndex);

    // Draws the elements through the device's dynamic buffer for a flare at
    // the camera-space point p with intensity k and the record's colour, in
    // camera space with the current pass's channels; nothing when no chunk
    // can be had.
    void Render(const Vector3f& p, float intensity, const ColorRGBA& recordColor);
    // The vertices Render draws (4 per element, 24 bytes each: position,
    // colour bytes in the device's order, uv), written to out.
    void WriteVertices(uint8_t* out, const Vector3f& p, float intensity, const ColorRGBA& recordColor,
                       bool swapColorBytes);

private:
    void ComputeHalfTexel();

    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    std::vector<FlareElement> m_Elements;
    bool m_UseFog = true;

    // Half a texel of the texture, worked out on first use.
    bool m_HasHalfTexel = false;
    float m_HalfTexelX = 0.0f;
    float m_HalfTexelY = 0.0f;
};
