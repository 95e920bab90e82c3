// Image decoding beside the simplest code doing the same job: PNG decoding
// beside libpng's own simplified reader on the same file, and DXT decoding
// beside a plain loop that decodes one pixel at a time.
#include "Runtime/GfxDevice/DXTCompression.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/ImageSize.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/PNGEncoding.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <png.h>

namespace
{
constexpr int kSize = 512;

// A picture with smooth areas and detail, as photos and game art have.
Image MakePicture(TextureFormat format)
{
    Image image(kSize, kSize, format);
    uint8_t* bytes = image.GetImageData();
    // All four bytes of a pixel share one ramp, because i / 4 is the pixel's index: x / 2 climbs
    // from 0 to 255 across a row. Four bytes are written per pixel, so format must store at least
    // that many.
    for (size_t i = 0; i < size_t(kSize) * kSize * 4; ++i)
        bytes[i] = uint8_t((i / 4 % kSize) / 2 + ((i * 2654435761u) >> 29));
    return image;
}

const std::vector<uint8_t>& PNGFile()
{
    // Built on the first call and kept, so encoding stays out of the timed loops and both PNG
    // benchmarks decode the same bytes.
    static const std::vector<uint8_t> file = []
    {
        std::vector<uint8_t> bytes;
        EncodeImageToPNG(MakePicture(kTexFormatRGBA32), bytes);
        return bytes;
    }();
    return file;
}

struct KeepImage : DecodedImageTarget
{
    Image image;
    ImageReference PrepareImage(int width, int height, TextureFormat format) override
    {
        // The decoder asks for its destination here. Once size and format match, the same pixels
        // are overwritten, so later iterations do not time making an Image.
        if (image.GetWidth() != width || image.GetHeight() != height || image.GetFormat() != format)
            image = Image(width, height, format);
        return image;
    }
};

void BM_PNGDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PNGFile();
    KeepImage target;
    for (auto _ : state)
    {
        LoadPNGIntoImage(file.data(), file.size(), true, target);
        benchmark::DoNotOptimize(target.image.GetImageData());
    }
    // The rate counts decoded pixels, 512 * 512 * 4 = 1048576 bytes an iteration, not compressed
    // input, so it compares directly with the other decoders here.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_PNGDecode);

void BM_PNGDecodeLibpngSimplified(benchmark::State& state)
{
    const std::vector<uint8_t>& file = PNGFile();
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        // The begin call sets format to the file's own, so RGBA has to be chosen after it and
        // before the finish call. The stride macro depends on it too: 512 pixels of four
        // components give 2048, passed as -2048.
        image.format = PNG_FORMAT_RGBA;
        // Negative stride: last row first, as the engine keeps rows.
        png_image_finish_read(&image, nullptr, pixels.data(), -int(PNG_IMAGE_ROW_STRIDE(image)), nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_PNGDecodeLibpngSimplified);

const std::vector<uint8_t>& DXT5Blocks()
{
    static const std::vector<uint8_t> blocks = []
    {
        const Image picture = MakePicture(kTexFormatRGBA32);
        // Has to hold what the plain loop reads: 128 * 128 blocks of 16 bytes, 262144 bytes.
        std::vector<uint8_t> bytes(size_t(ComputeImageSize(kSize, kSize, kTexFormatDXT5)));
        CompressImageDXT(kSize, kSize, picture.GetImageData(), bytes.data(), true, false);
        return bytes;
    }();
    return blocks;
}

void BM_DXT5Decode(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = DXT5Blocks();
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        DecompressDXTImage(kTexFormatDXT5, kSize, kSize, blocks.data(), kSize, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_DXT5Decode);

// The reference: every pixel of every block works out its own colour and
// alpha from the block's endpoints.
void DecodeDXT5Plain(const uint8_t* blocks, uint8_t* pixels)
{
    // Blocks lie row by row, with alpha in bytes 0 to 7 and colour in bytes 8 to 15. Within a
    // block, p / 4 is the row and p % 4 the column. kSize must be a multiple of 4, or the edge
    // pixels would be left out.
    for (int by = 0; by < kSize / 4; ++by)
        for (int bx = 0; bx < kSize / 4; ++bx, blocks += 16)
            for (int p = 0; p < 16; ++p)
            {
                const int a0 = blocks[0];
                const int a1 = blocks[1];
                const int half = p / 8;
                // The 3-bit alpha indices are read as two 24-bit halves of eight pixels each. For
                // p = 10, half is 1, so bytes 5 to 7 are joined and shifted right by 6.
                const uint32_t alphaBits =
                    blocks[2 + 3 * half] | blocks[3 + 3 * half] << 8 | uint32_t(blocks[4 + 3 * half]) << 16;
                const int alphaIndex = (alphaBits >> (3 * (p % 8))) & 7;
                int alpha = alphaIndex == 0 ? a0 : alphaIndex == 1 ? a1 : 0;
                if (alphaIndex > 1)
                {
                    // The order of the endpoints picks the ramp. With a0 = 200 and a1 = 60, index
                    // 3 gives (5 * 200 + 2 * 60) / 7 = 160. With the two swapped, it gives (3 * 60
                    // + 2 * 200) / 5 = 116, and indices 6 and 7 become 0 and 255.
                    if (a0 > a1)
                        alpha = ((8 - alphaIndex) * a0 + (alphaIndex - 1) * a1) / 7;
                    else
                        alpha = alphaIndex == 6   ? 0
                                : alphaIndex == 7 ? 255
                                                  : ((6 - alphaIndex) * a0 + (alphaIndex - 1) * a1) / 5;
                }
                const int c0 = blocks[8] | blocks[9] << 8;
                const int c1 = blocks[10] | blocks[11] << 8;
                const int index = (blocks[12 + p / 4] >> (2 * (p % 4))) & 3;
                // For by = 2, bx = 1 and p = 6 this is row 9, column 6, at byte (9 * 512 + 6) * 4
                // = 18456.
                uint8_t* out = pixels + ((size_t(by) * 4 + p / 4) * kSize + size_t(bx) * 4 + p % 4) * 4;
                const int shifts[3] = {11, 5, 0};
                const int bits[3] = {5, 6, 5};
                for (int channel = 0; channel < 3; ++channel)
                {
                    const int v0 = (c0 >> shifts[channel]) & ((1 << bits[channel]) - 1);
                    const int v1 = (c1 >> shifts[channel]) & ((1 << bits[channel]) - 1);
                    // Repeating the top bits in the low ones stretches 5 or 6 bits to the full
                    // byte range: a 5-bit 31 becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
                    const int e0 = v0 << (8 - bits[channel]) | v0 >> (2 * bits[channel] - 8);
                    const int e1 = v1 << (8 - bits[channel]) | v1 >> (2 * bits[channel] - 8);
                    int value = index == 0 ? e0 : index == 1 ? e1 : 0;
                    if (index == 2)
                        value = c0 > c1 ? (2 * e0 + e1) / 3 : (e0 + e1) / 2;
                    else if (index == 3)
                        value = c0 > c1 ? (e0 + 2 * e1) / 3 : 0;
                    out[channel] = uint8_t(value);
                }
                out[3] = uint8_t(alpha);
            }
}

void BM_DXT5DecodePlainLoop(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = DXT5Blocks();
    std::vector<uint8_t> pixels(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        DecodeDXT5Plain(blocks.data(), pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}
BENCHMARK(BM_DXT5DecodePlainLoop);
} // namespace
