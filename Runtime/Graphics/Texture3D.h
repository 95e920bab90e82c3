#pragma once

#include "Runtime/Graphics/Texture2D.h"

// A volume texture: its slices are the images of a Texture2D (the image
// count is the depth). Width, height and depth are powers of two. Main
// thread only.
class Texture3D : public Texture2D
{
    KORVA_SERIALIZED_CLASS(Texture3D, Texture2D)
public:
    TextureDimension GetDimension() const override { return kTexDim3D; }
    // imageCount is the depth; refused (logged) unless every side is a
    // power of two.
    bool InitTexture(int width, int height, TextureFormat format, bool mipMaps, int imageCount) override;
    // Uploads every slice.
    void UploadToGfxDevice(int imageIndex, bool allocateStorage) override;
    int GetDepth() const { return GetImageCount(); }

protected:
    const char* GetStoredSizeProblem(int width, int height, int imageCount) const override;
};
