/*
 * Times ConvertYUVToARGB on a 640 by 480 picture beside a scalar loop that converts one pixel at a
 * time. Each benchmark builds its own Frame before the timed loop, and the fill is fixed, so both
 * convert the same input. They write into the frame's argb block over and over and report pixels,
 * not pictures, as items.
 */
#include "Runtime/Video/YUVToARGB.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Frame
{
    std::vector<uint8_t> y = std::vector<uint8_t>(size_t(kWidth) * kHeight);
    std::vector<uint8_t> u = std::vector<uint8_t>(size_t(kWidth / 2) * (kHeight / 2));
    std::vector<uint8_t> v = std::vector<uint8_t>(u.size());
    std::vector<uint8_t> argb = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);

    Frame()
    {
        // The cast keeps bits 24 to 31 of the product, which scatters the values yet repeats them
        // exactly on each run.
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = uint8_t(i * 2654435761u >> 24);
        for (size_t i = 0; i < u.size(); ++i)
        {
            u[i] = uint8_t(i * 40503u >> 8);
            v[i] = uint8_t(i * 9973u >> 4);
        }
    }
};

int Clamp255(int value)
{
    return std::clamp(value, 0, 255);
}

// The reference: the same fixed-point BT.601 arithmetic worked out for every
// pixel, one pixel at a time, with its chroma fetched per pixel.
void ConvertPerPixel(const Frame& frame, uint8_t* out)
{
    for (int row = 0; row < kHeight; ++row)
    {
        // Rows are stored bottom up: picture row 0 goes to output row 479.
        uint8_t* destination = out + size_t(kHeight - 1 - row) * kWidth * 4;
        for (int column = 0; column < kWidth; ++column)
        {
            // Luma 16 gives 0 and luma 235 gives 65262 >> 8 = 254.
            const int luma = (298 * (frame.y[size_t(row) * kWidth + column] - 16)) >> 8;
            // Each 2 by 2 block shares one chroma sample: row 3, column 5 reads 1 * 320 + 2 = 322.
            const size_t chroma = size_t(row / 2) * (kWidth / 2) + column / 2;
            const int u = frame.u[chroma];
            const int v = frame.v[chroma];
            uint8_t* pixel = destination + column * 4;
            // The constants hold the chroma bias of 128 less half a unit for rounding: v = 128
            // gives (52352 - 52224) >> 8 = 0.
            pixel[1] = uint8_t(Clamp255(luma + ((409 * v - 52224) >> 8)));
            pixel[2] = uint8_t(Clamp255(luma - ((100 * u - 12672) >> 8) - ((208 * v - 26496) >> 8)));
            pixel[3] = uint8_t(Clamp255(luma + ((516 * u - 65920) >> 8)));
        }
    }
}

void BM_ConvertYUVToARGB(benchmark::State& state)
{
    Frame frame;
    const YUVPicture picture{frame.y.data(), frame.u.data(), frame.v.data(), kWidth, kWidth / 2, kWidth, kHeight};
    for (auto _ : state)
    {
        ConvertYUVToARGB(picture, frame.argb.data(), kWidth * 4);
        benchmark::DoNotOptimize(frame.argb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_ConvertYUVToARGB);

void BM_ConvertPerPixelReference(benchmark::State& state)
{
    Frame frame;
    for (auto _ : state)
    {
        ConvertPerPixel(frame, frame.argb.data());
        benchmark::DoNotOptimize(frame.argb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_ConvertPerPixelReference);
} // namespace
