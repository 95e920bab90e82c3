// Decodes the input as JPEG and as PNG, for textures and for DXT compression.
// The destination is allocated at exactly the size asked for, so a decoder
// that writes past a row or past the last row is caught.
#include "Runtime/Graphics/ImageDecoding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
// Large pictures take seconds a run; the size checks are the same for any cap.
constexpr int64_t kMaxPixels = 1 << 20;

struct ExactTarget : DecodedImageTarget
{
    std::vector<uint8_t> pixels;

    ImageReference PrepareImage(int width, int height, TextureFormat format) override
    {
        if (width < 1 || height < 1 || width > kMaxDecodedImageSide || height > kMaxDecodedImageSide)
            __builtin_trap();
        if (int64_t(width) * height > kMaxPixels)
            return ImageReference();
        const int rowBytes = width * GetBytesPerPixel(format);
        pixels.assign(size_t(rowBytes) * size_t(height), 0);
        return ImageReference(width, height, rowBytes, format, pixels.data());
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool forDXT : {false, true})
    {
        ExactTarget jpeg;
        LoadJPEGIntoImage(data, size, forDXT, jpeg);
        ExactTarget png;
        LoadPNGIntoImage(data, size, forDXT, png);
    }
    return 0;
}
