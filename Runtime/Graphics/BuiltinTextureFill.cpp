/*
 * Builds textures in code: a create call makes the texture object, sets up its storage, lets a
 * callback write the pixels in memory and then applies them. Per-texel generators reach the pixels
 * through one shared loop, while the normalization cube and the volume overload that takes a
 * whole-texture callback bypass it. The order is fixed, because a fill may run only once the
 * storage was set up, and it must be finished before the pixels are applied.
 */
#include "Runtime/Graphics/BuiltinTextureFill.h"

#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureRect.h"

#include <cmath>
#include <type_traits>
#include <vector>

namespace
{
constexpr uint32_t kBuiltinHideFlags = 13;
constexpr int kNormalizationCubeSize = 256;

// One image after another, each row by row; the image index is z.
void FillImages(Texture2D& texture, TexelGenerator generator, int depth)
{
    const int bytesPerTexel = GetBytesPerPixel(texture.GetTextureFormat());
    if (texture.GetRawImageData() == nullptr || bytesPerTexel == 0)
        return;
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    for (int z = 0; z < texture.GetImageCount(); ++z)
    {
        // The address is worked out afresh for each image from the image stride, so anything an
        // image holds beyond its width x height texels is stepped over. The product is taken in 64
        // bits.
        uint8_t* texel = texture.GetRawImageData() + int64_t(z) * texture.GetCompleteImageSize();
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                generator(texel, x, y, z, width, height, depth);
                texel += bytesPerTexel;
            }
        }
    }
}

// Creates, fills with fill(texture) and uploads; cube maps then sample
// clamped.
template <class T, class Fill> T* CreateFilled(int width, int height, int imageCount, TextureFormat format, Fill&& fill)
{
    T* texture = CreateObject<T>();
    texture->SetHideFlags(kBuiltinHideFlags);
    // The object exists before its size and format are judged, so a refusal has to destroy it
    // here; the caller gets null and owns nothing.
    if (!texture->InitTexture(width, height, format, false, imageCount))
    {
        DestroyObject(texture);
        return nullptr;
    }
    fill(*texture);
    texture->ApplyNoMipRebuild();
    if constexpr (std::is_same_v<T, Cubemap>)
    {
        // Cubemap's own upload also sets clamping, but only when it gets past its early returns.
        // Setting it here covers the other cases too.
        texture->SetWrapMode(kTexWrapClamp);
        texture->ApplySettings();
    }
    return texture;
}

// The six bytes a texel of the normalization cube takes its colour from:
// the components u, v and 1 of the direction through it, scaled to bytes,
// and their complements.
struct NormalBytes
{
    uint8_t p[6];
};

// Expects a component already halved, from -0.5 to 0.5, which maps to 0 to 255; anything outside
// would wrap in the cast to a byte.
uint8_t ToNormalByte(float component)
{
    // Ties to even: (0 / 2 + 0.5) x 255 = 127.5 is stored as 128.
    return uint8_t(std::lrint((component + 0.5f) * 255.0f));
}

std::vector<NormalBytes> BuildNormalTable()
{
    std::vector<NormalBytes> table(size_t(kNormalizationCubeSize) * kNormalizationCubeSize);
    for (int row = 0; row < kNormalizationCubeSize; ++row)
    {
        for (int column = 0; column < kNormalizationCubeSize; ++column)
        {
            // Column 0 gives -1, column 128 gives 0 and column 255 gives 0.9921875, so +1 itself
            // is not reached. Rows map to v in the same way.
            const float u = -1.0f + float(column) / 128.0f;
            const float v = -1.0f + float(row) / 128.0f;
            // Normalizes and halves in one factor. At row 0, column 0 the length is sqrt(3), so s
            // is about 0.2887 and the bytes for u, v and 1 become 54, 54 and 201.
            const float s = 0.5f / std::sqrt(u * u + v * v + 1.0f);
            NormalBytes& bytes = table[size_t(row) * kNormalizationCubeSize + column];
            bytes.p[0] = ToNormalByte(s * u);
            bytes.p[1] = ToNormalByte(s * v);
            bytes.p[2] = ToNormalByte(s);
            // The complement stands for the negated component: 54 becomes 201. A zero component is
            // stored as 128 directly but as 127 through its complement.
            for (int i = 0; i < 3; ++i)
                bytes.p[i + 3] = uint8_t(255 - bytes.p[i]);
        }
    }
    return table;
}
} // namespace

void FillTexture2D(Texture2D& texture, TexelGenerator generator)
{
    FillImages(texture, generator, 1);
}

void FillTexture3D(Texture3D& texture, TexelGenerator generator)
{
    FillImages(texture, generator, texture.GetDepth());
}

void FillCubemap(Cubemap& texture, TexelGenerator generator)
{
    FillImages(texture, generator, 6);
}

Texture2D* CreateBuiltinTexture2D(int width, int height, TextureFormat format, TexelGenerator generator)
{
    return CreateFilled<Texture2D>(width, height, 1, format,
                                   [generator](Texture2D& texture) { FillTexture2D(texture, generator); });
}

Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, TextureFormat format, TexelGenerator generator)
{
    return CreateFilled<Texture3D>(width, height, depth, format,
                                   [generator](Texture3D& texture) { FillTexture3D(texture, generator); });
}

Texture3D* CreateBuiltinTexture3D(int width, int height, int depth, TextureFormat format, void (*fill)(Texture3D&))
{
    return CreateFilled<Texture3D>(width, height, depth, format, fill);
}

// One size serves both sides, so the square-face rule of Cubemap::InitTexture holds and the side
// still has to be a power of two.
Cubemap* CreateBuiltinCubemap(int size, TextureFormat format, TexelGenerator generator)
{
    return CreateFilled<Cubemap>(size, size, 6, format,
                                 [generator](Cubemap& texture) { FillCubemap(texture, generator); });
}

TextureRect* CreateBuiltinTextureRect(int width, int height, TextureFormat format, TexelGenerator generator)
{
    return CreateFilled<TextureRect>(width, height, 1, format,
                                     [generator](TextureRect& texture) { FillTexture2D(texture, generator); });
}

Cubemap* CreateNormalizationCubemap()
{
    // Which three of the six bytes make R, G and B on each face.
    static const int kFaceBytes[6][3] = {{2, 4, 3}, {5, 4, 0}, {0, 2, 1}, {0, 5, 4}, {0, 4, 2}, {3, 4, 5}};
    auto fill = [](Cubemap& texture)
    {
        // One table serves all six faces, which differ only in the order and sign of the
        // components. It is built inside the fill, so a refused texture costs no table.
        const std::vector<NormalBytes> table = BuildNormalTable();
        for (int face = 0; face < 6; ++face)
        {
            uint8_t* texel = texture.GetRawImageData() + int64_t(face) * texture.GetCompleteImageSize();
            // The table runs row by row like the image, so walking both in step needs no
            // coordinates.
            for (const NormalBytes& bytes : table)
            {
                // At the centre texel (row and column 128) the six bytes are 128, 128, 255, 127,
                // 127, 0. Face 0 picks entries 2, 4 and 3 and stores 255, 127, 127, which points
                // along +X.
                for (int channel = 0; channel < 3; ++channel)
                    texel[channel] = bytes.p[kFaceBytes[face][channel]];
                // Three bytes per texel matches the RGB24 format requested below; the two must
                // change together.
                texel += 3;
            }
        }
    };
    return CreateFilled<Cubemap>(kNormalizationCubeSize, kNormalizationCubeSize, 6, kTexFormatRGB24, fill);
}
