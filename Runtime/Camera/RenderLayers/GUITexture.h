#pragma once

#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/PPtr.h"

#include <memory>

class PropertySheet;
class Texture;

// A texture in screen space: its rectangle is the transform's position and
// scale in fractions of the screen plus a pixel inset, and four borders in
// pixels keep the image's edges unscaled while its middle stretches. The
// colour is doubled by the GUI shaders, so 0.5 shows the texture as it is.
// Owns the property sheet it draws with, made from the GUI shader that suits
// its texture. Main thread only.
class GUITexture : public GUIElement
{
    KORVA_SERIALIZED_CLASS(GUITexture, GUIElement)
public:
    ~GUITexture() override;

    void ResetToDefaults() override;
    void AfterLoad(AfterLoadMode mode) override;

    void Render(Shader* replacementShader, const std::string& replacementTag) override;
    // Adds its rectangle of nine cells to the batch.
    void RenderInto(GUITextureBatch& batch, Shader* replacementShader, const std::string& replacementTag) override;
    Rectf GetScreenRect(Camera* camera) override;
    // The rectangle inside a pixel rectangle of the given size (origin
    // bottom left).
    Rectf CalculateScreenRect(const Rectf& pixelRect);

    Texture* GetTexture() const;
    // Stores the texture, caches its size and rebuilds the sheet.
    void SetTexture(Texture* texture);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color);
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int left, int right, int top, int bottom);

private:
    void BuildPropertySheet();
    // Takes the texture's current sizes; true when they differ from the cache.
    bool UpdateCachedSize(const Texture& texture);

    PPtr<Texture> m_Texture;
    ColorRGBA m_Color{0.5f, 0.5f, 0.5f, 0.5f};
    Rectf m_PixelInset{0, 0, 0, 0};
    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;

    std::unique_ptr<PropertySheet> m_Sheet;
    int m_CachedWidth = 0;
    int m_CachedHeight = 0;
    int m_CachedLimit = 0;
};
