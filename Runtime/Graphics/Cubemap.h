#pragma once

#include "Runtime/Graphics/Texture2D.h"

// A cube map: six square faces with a power-of-two side, stored as the six
// images of a Texture2D in the device's face order (+X, -X, +Y, -Y, +Z, -Z).
// It always samples clamped. On a device without cube maps it stays without
// a device texture. Main thread only.
class Cubemap : public Texture2D
{
    KORVA_SERIALIZED_CLASS(Cubemap, Texture2D)
public:
    TextureDimension GetDimension() const override { return kTexDimCube; }
    // Six images whatever imageCount says; refused (logged) unless the faces
    // are square with a power-of-two side.
    bool InitTexture(int width, int height, TextureFormat format, bool mipMaps, int imageCount) override;
    // Uploads all six faces.
    void UploadToGfxDevice(int imageIndex, bool allocateStorage) override;

protected:
    const char* GetStoredSizeProblem(int width, int height, int imageCount) const override;
};
