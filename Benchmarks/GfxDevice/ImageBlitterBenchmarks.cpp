// The pixel blitter beside the simplest code doing the same job: memcpy for
// a copy between equal formats, a plain per-pixel loop for conversions and
// resizing. Goals: the copy within 1.1x of memcpy; every conversion at least
// as fast as its plain loop.
#include "Runtime/GfxDevice/ImageBlitter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
// Sizes come from the benchmark's argument, so the plain loops cannot fold
// them into constants the blitter never sees.
constexpr int kSize = 1024;

// An image that owns its pixels, with rows packed one after another and no padding. The plain
// loops rely on that when they run through the pixels with a single pointer. The format must stay
// declared before the bytes, because members are initialised in declaration order and the size of
// the bytes is computed from the format.
struct Image
{
    PixelFormat format;
    int width;
    int height;
    std::vector<uint8_t> bytes;

    Image(PredefinedPixelFormat pixelFormat, int w, int h)
        : format(GetPixelFormat(pixelFormat))
        , width(w)
        , height(h)
        , bytes(size_t(w) * h * format.GetBytesPerPixel())
    {
        // The product alone repeats every 256 bytes, which would make all rows of a 4096-byte
        // pitch identical. The shifted term adds one every 512 bytes, so byte 0 holds 0 and byte
        // 512 holds 1.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 131 + (i >> 9));
    }
    // The surface is built over this image's own bytes, so the image must outlive it and its
    // vector must not be resized meanwhile.
    ImageSurface Surface()
    {
        return ImageSurface(width, height, width * format.GetBytesPerPixel(), format, bytes.data(), bytes.size());
    }
};

// Throughput counts destination bytes only, whatever the size or format of the source. A blit and
// its plain loop write the same destination, so their rates compare directly, but rates of
// conversions to different formats do not: L8 counts one byte a pixel, A8R8G8B8 four.
void SetBytes(benchmark::State& state, const Image& destination)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(destination.bytes.size()));
}

// The blitter on images of the given formats; the destination is
// state.range(0) pixels square, the source state.range(1) when given.
void RunBlit(benchmark::State& state, PredefinedPixelFormat dst, PredefinedPixelFormat src, BlitScaleMode scale)
{
    const int size = int(state.range(0));
    // A second argument of 0 means the source is as large as the destination. It still has to be
    // registered, as range(1) is read in every case.
    const int sourceSize = state.range(1) != 0 ? int(state.range(1)) : size;
    Image source(src, sourceSize, sourceSize);
    Image destination(dst, size, size);
    for (auto _ : state)
    {
        ImageBlitter::Blit(destination.Surface(), source.Surface(), scale);
        benchmark::DoNotOptimize(destination.bytes.data());
    }
    SetBytes(state, destination);
}

void BM_BlitCopySameFormat(benchmark::State& state)
{
    RunBlit(state, kPixelFormatA8R8G8B8, kPixelFormatA8R8G8B8, kBlitScaleNone);
}
BENCHMARK(BM_BlitCopySameFormat)->Args({kSize, 0});

// Reference: one memcpy of the whole image.
void BM_MemcpySameFormat(benchmark::State& state)
{
    const int size = int(state.range(0));
    Image source(kPixelFormatA8R8G8B8, size, size);
    Image destination(kPixelFormatA8R8G8B8, size, size);
    for (auto _ : state)
    {
        std::memcpy(destination.bytes.data(), source.bytes.data(), destination.bytes.size());
        benchmark::DoNotOptimize(destination.bytes.data());
    }
    SetBytes(state, destination);
}
BENCHMARK(BM_MemcpySameFormat)->Arg(kSize);

// The formats are template parameters, so one body serves every pair and each registration below
// is a benchmark of its own.
template <PredefinedPixelFormat Dst, PredefinedPixelFormat Src> void BM_BlitConvert(benchmark::State& state)
{
    RunBlit(state, Dst, Src, kBlitScaleNone);
}
BENCHMARK(BM_BlitConvert<kPixelFormatA8R8G8B8, kPixelFormatR8G8B8>)->Args({kSize, 0});
BENCHMARK(BM_BlitConvert<kPixelFormatA8R8G8B8, kPixelFormatR5G6B5>)->Args({kSize, 0});
BENCHMARK(BM_BlitConvert<kPixelFormatR5G6B5, kPixelFormatA8R8G8B8>)->Args({kSize, 0});
BENCHMARK(BM_BlitConvert<kPixelFormatL8, kPixelFormatA8R8G8B8>)->Args({kSize, 0});

// References: the same conversions as plain loops over the pixels.
template <PredefinedPixelFormat Dst, PredefinedPixelFormat Src, typename ConvertPixel>
void RunPlainLoop(benchmark::State& state, ConvertPixel convertPixel)
{
    // The conversion comes in as a lambda of its own type, which lets the compiler inline it into
    // the loop instead of calling through a pointer for each pixel.
    const int size = int(state.range(0));
    Image source(Src, size, size);
    Image destination(Dst, size, size);
    const int sourceBytes = source.format.GetBytesPerPixel();
    const int destinationBytes = destination.format.GetBytesPerPixel();
    for (auto _ : state)
    {
        const uint8_t* src = source.bytes.data();
        uint8_t* dst = destination.bytes.data();
        // One counter covers all size * size pixels, which works only because the rows have no
        // padding between them.
        for (int i = 0; i < size * size; ++i, src += sourceBytes, dst += destinationBytes)
            convertPixel(src, dst);
        benchmark::DoNotOptimize(destination.bytes.data());
    }
    SetBytes(state, destination);
}

void BM_PlainLoopRGB24ToARGB32(benchmark::State& state)
{
    RunPlainLoop<kPixelFormatA8R8G8B8, kPixelFormatR8G8B8>(state,
                                                           [](const uint8_t* src, uint8_t* dst)
                                                           {
                                                               // The first source byte lands in the lowest bits and
                                                               // alpha is set to full: bytes 0x10, 0x20, 0x30 give
                                                               // 0xFF302010.
                                                               const uint32_t pixel =
                                                                   0xFF000000u | src[0] | src[1] << 8 | src[2] << 16;
                                                               std::memcpy(dst, &pixel, 4);
                                                           });
}
BENCHMARK(BM_PlainLoopRGB24ToARGB32)->Arg(kSize);

void BM_PlainLoopRGB565ToARGB32(benchmark::State& state)
{
    RunPlainLoop<kPixelFormatA8R8G8B8, kPixelFormatR5G6B5>(state,
                                                           [](const uint8_t* src, uint8_t* dst)
                                                           {
                                                               uint16_t in;
                                                               std::memcpy(&in, src, 2);
                                                               // Each field moves to the top of its 8-bit channel
                                                               // and the low bits stay zero instead of repeating
                                                               // the high ones, so 0xFFFF becomes 0xFFF8FCF8 and
                                                               // not pure white.
                                                               const uint32_t pixel = 0xFF000000u |
                                                                                      (uint32_t(in & 0xF800) << 8) |
                                                                                      (uint32_t(in & 0x07E0) << 5) |
                                                                                      (uint32_t(in & 0x1F) << 3);
                                                               std::memcpy(dst, &pixel, 4);
                                                           });
}
BENCHMARK(BM_PlainLoopRGB565ToARGB32)->Arg(kSize);

void BM_PlainLoopARGB32ToRGB565(benchmark::State& state)
{
    RunPlainLoop<kPixelFormatR5G6B5, kPixelFormatA8R8G8B8>(
        state,
        [](const uint8_t* src, uint8_t* dst)
        {
            uint32_t in;
            std::memcpy(&in, src, 4);
            // Keeps the top 5, 6 and 5 bits of red, green and blue by truncation, without
            // rounding, and drops alpha: 0xFFF8FCF8 gives 0xFFFF.
            const uint16_t pixel = uint16_t(((in >> 8) & 0xF800) | ((in >> 5) & 0x07E0) | ((in >> 3) & 0x1F));
            std::memcpy(dst, &pixel, 2);
        });
}
BENCHMARK(BM_PlainLoopARGB32ToRGB565)->Arg(kSize);

void BM_PlainLoopARGB32ToLuminance(benchmark::State& state)
{
    // On a little-endian machine a pixel's bytes lie in memory as blue, green, red, alpha, hence
    // the indices running from 2 down to 0.
    RunPlainLoop<kPixelFormatL8, kPixelFormatA8R8G8B8>(state, [](const uint8_t* src, uint8_t* dst)
                                                       { *dst = uint8_t(GetLuminance(src[2], src[1], src[0])); });
}
BENCHMARK(BM_PlainLoopARGB32ToLuminance)->Arg(kSize);

void BM_BlitNearestDouble(benchmark::State& state)
{
    RunBlit(state, kPixelFormatA8R8G8B8, kPixelFormatA8R8G8B8, kBlitScaleNearest);
}
BENCHMARK(BM_BlitNearestDouble)->Args({kSize, kSize / 2});

// Reference: nearest sampling as a plain loop over the destination.
void BM_PlainLoopNearestDouble(benchmark::State& state)
{
    const int size = int(state.range(0));
    const int sourceSize = int(state.range(1));
    Image source(kPixelFormatA8R8G8B8, sourceSize, sourceSize);
    Image destination(kPixelFormatA8R8G8B8, size, size);
    for (auto _ : state)
    {
        // The source distance between two destination pixels in 16.16 fixed point: 512 * 65536 /
        // 1024 = 32768, half a pixel. The product is computed in int, so the source side must stay
        // below 32768.
        const uint32_t step = sourceSize * 65536 / size;
        for (int y = 0; y < size; ++y)
        {
            // Adding half a step samples at the centre of each destination pixel. With a step of
            // 32768, rows 0 and 1 both read source row 0 (16384 and 49152, shifted down), and row
            // 2 reads row 1 (81920).
            const uint8_t* row = source.bytes.data() + size_t((step / 2 + y * step) >> 16) * sourceSize * 4;
            uint8_t* dst = destination.bytes.data() + size_t(y) * size * 4;
            for (int x = 0; x < size; ++x)
                std::memcpy(dst + x * 4, row + ((step / 2 + x * step) >> 16) * 4, 4);
        }
        benchmark::DoNotOptimize(destination.bytes.data());
    }
    SetBytes(state, destination);
}
BENCHMARK(BM_PlainLoopNearestDouble)->Args({kSize, kSize / 2});

void BM_BlitBilinearHalve(benchmark::State& state)
{
    RunBlit(state, kPixelFormatA8R8G8B8, kPixelFormatA8R8G8B8, kBlitScaleBilinear);
}
BENCHMARK(BM_BlitBilinearHalve)->Args({kSize, kSize * 2});

// Reference: the same filter as a plain loop, channel by channel with 8-bit
// weights, positions stepped in 16.16 fixed point.
void BM_PlainLoopBilinearHalve(benchmark::State& state)
{
    const int size = int(state.range(0));
    const int sourceSize = int(state.range(1));
    Image source(kPixelFormatA8R8G8B8, sourceSize, sourceSize);
    Image destination(kPixelFormatA8R8G8B8, size, size);
    const size_t sourcePitch = size_t(sourceSize) * 4;
    // Halving 2048 to 1024 gives 131072, two source pixels for each destination pixel.
    const uint32_t step = sourceSize * 65536 / size;
    // Half a step finds the centre of the destination pixel, and taking off 32768 makes positions
    // count from the centres of source pixels. Here that is 65536 - 32768 = 32768, or 0.5, so the
    // first pixel blends source pixels 0 and 1 equally. The step must be at least 65536: when
    // enlarging, this unsigned value would wrap below zero.
    const uint32_t start = step / 2 - 32768;
    for (auto _ : state)
    {
        for (int y = 0; y < size; ++y)
        {
            const uint32_t sy = start + uint32_t(y) * step;
            const int row = int(sy >> 16);
            const uint8_t* top = source.bytes.data() + size_t(row) * sourcePitch;
            // The last row has no neighbour below and blends with itself. Halving 2048 rows stops
            // at row 2046 and never gets there, but at equal sizes the final row does.
            const uint8_t* bottom = row + 1 < sourceSize ? top + sourcePitch : top;
            // The top 8 bits of the fraction become the weight of the lower row: a position of 0.5
            // gives 128.
            const int fy = int((sy >> 8) & 0xFF);
            uint8_t* dst = destination.bytes.data() + size_t(y) * size * 4;
            for (int x = 0; x < size; ++x)
            {
                const uint32_t sx = start + uint32_t(x) * step;
                const int left = int(sx >> 16);
                const int right = left + 1 < sourceSize ? left + 1 : left;
                const int fx = int((sx >> 8) & 0xFF);
                for (int c = 0; c < 4; ++c)
                {
                    // The two weights add up to 256, so shifting by 8 brings the sum back into 0
                    // to 255. Each of the three blends rounds down: 10 and 21 at weight 128 give
                    // 3968 >> 8 = 15.
                    const int upper = (top[left * 4 + c] * (256 - fx) + top[right * 4 + c] * fx) >> 8;
                    const int lower = (bottom[left * 4 + c] * (256 - fx) + bottom[right * 4 + c] * fx) >> 8;
                    dst[x * 4 + c] = uint8_t((upper * (256 - fy) + lower * fy) >> 8);
                }
            }
        }
        benchmark::DoNotOptimize(destination.bytes.data());
    }
    SetBytes(state, destination);
}
BENCHMARK(BM_PlainLoopBilinearHalve)->Args({kSize, kSize * 2});
} // namespace
