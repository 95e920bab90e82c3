#pragma once

#include "Runtime/Graphics/Texture.h"

// A texture of the test programs: its dimension and sizes are set by the
// test, and it counts its reloads instead of uploading.
class FakeTexture final : public Texture
{
    KORVA_CLASS(FakeTexture, Texture, 1801)
public:
    TextureDimension GetDimension() const override { return m_Dimension; }
    bool ExtractImage(ImageReference&, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_HasMipMap; }
    void Reload() override { ++m_ReloadCount; }

    void SetDimension(TextureDimension dimension) { m_Dimension = dimension; }
    void SetDataSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    void SetHasMipMap(bool hasMipMap) { m_HasMipMap = hasMipMap; }
    using Texture::SetTexelSize;
    using Texture::SetUVScale;
    GLTextureSettings& GetMutableSettings() { return m_TextureSettings; }
    int GetReloadCount() const { return m_ReloadCount; }

private:
    TextureDimension m_Dimension = kTexDim2D;
    int m_Width = 4;
    int m_Height = 4;
    bool m_HasMipMap = false;
    int m_ReloadCount = 0;
};

// A new registered FakeTexture; destroy it with DestroyObject.
FakeTexture* MakeFakeTexture(TextureDimension dimension = kTexDim2D);
