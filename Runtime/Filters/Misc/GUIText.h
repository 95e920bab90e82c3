#pragma once

#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"

#include <string>
#include <string_view>

class Font;
class Material;
class TextGenerator;

// A string in screen space: the game object's position is its place in
// fractions of the screen, laid out by the text generator with an anchor, a
// line alignment, a line spacing and tab stops. Pixel correct, the text is
// drawn at the font's own pixel size, snapped to whole pixels and moved by a
// pixel offset; otherwise it scales with the transform. Main thread only.
class GUIText : public GUIElement
{
    KORVA_SERIALIZED_CLASS(GUIText, GUIElement)
public:
    void ResetToDefaults() override;
    void AfterLoad(AfterLoadMode mode) override;

    void Render(Shader* replacementShader, const std::string& replacementTag) override;
    Rectf GetScreenRect(Camera* camera) override;

    const std::string& GetText() const { return m_Text; }
    void SetText(std::string_view text) { m_Text = text; }
    // "m_Font" resolved, else the default font; null when there is neither.
    Font* GetFont() const;
    void SetFont(InstanceID font);
    // The font and material drawn with: the text's own, else the font's
    // material, else the default font's; both null (with a log line) when
    // the default font or its material is missing.
    struct FontAndMaterial
    {
        Font* font = nullptr;
        Material* material = nullptr;
    };
    FontAndMaterial GetFontAndMaterial() const;
    Material* GetMaterial() const { return GetFontAndMaterial().material; }
    void SetMaterial(InstanceID material);
    // The text's own instance of the material in use (of the one fallback
    // gives when there is none), stored as its material (scripts read
    // "material" this way).
    Material* GetInstantiatedMaterial(Material* (*fallback)());

    int GetAnchor() const { return m_Anchor; }
    void SetAnchor(int anchor);
    int GetAlignment() const { return m_Alignment; }
    void SetAlignment(int alignment);
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing);
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size);
    Vector2f GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset);
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect);

    void SetupTextGenerator(TextGenerator& generator, Font& font) const;

private:
    // World position and scale of the game object; zero without one.
    Vector3f GetPosition() const;
    Vector3f GetWorldScale() const;

    std::string m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset{0, 0};
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    bool m_PixelCorrect = true;

    // Set by a read of a layout that stored the spacing as an addition in
    // font units; the font is resolved once every object of the load is read.
    bool m_LineSpacingIsStoredAddition = false;
};
