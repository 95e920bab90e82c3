#pragma once

#include "Runtime/Graphics/Texture2D.h"

// A rectangle texture: one image bound as a rectangle texture, addressed in
// pixels, always clamped. Its sides are powers of two. Main thread only.
class TextureRect : public Texture2D
{
    KORVA_SERIALIZED_CLASS(TextureRect, Texture2D)
public:
    TextureDimension GetDimension() const override { return kTexDimRect; }
    // Refused (logged) unless both sides are powers of two.
    bool InitTexture(int width, int height, TextureFormat format, bool mipMaps, int imageCount) override;
    void UploadToGfxDevice(int imageIndex, bool allocateStorage) override;

protected:
    const char* GetStoredSizeProblem(int width, int height, int imageCount) const override;
};
