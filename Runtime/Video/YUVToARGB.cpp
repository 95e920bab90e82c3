/*
 * Turns planar video pictures into ARGB pixels with table lookups and additions. ConvertYUVToARGB
 * walks the rows and finds each one's chroma and destination, ConvertRow splits a row into runs
 * under one chroma sample, and WritePixel adds luma to that run's offsets and clamps the sums by
 * lookup.
 */
#include "Runtime/Video/YUVToARGB.h"

#include <algorithm>
#include <cstddef>

namespace
{
// The shifts are arithmetic: negative products round towards minus infinity,
// which the table values depend on.
YUVTables BuildYUVTables()
{
    YUVTables tables{};
    for (int i = 0; i < 256; ++i)
    {
        tables.y[i] = int16_t((298 * (i - 16)) >> 8);
        // The chroma offsets carry half a unit (128), so the shift rounds to nearest: 52224 is 409
        // * 128 - 128, and V = 128 gives 128 >> 8 = 0.
        tables.redFromV[i] = int16_t((409 * i - 52224) >> 8);
        tables.greenFromV[i] = int16_t((208 * i - 26496) >> 8);
        tables.greenFromU[i] = int16_t((100 * i - 12672) >> 8);
        tables.blueFromU[i] = int16_t((516 * i - 65920) >> 8);
    }
    // The sums run from -19 - 258 = -277 (blue at Y 0, U 0) to 278 + 256 = 534, inside this range.
    for (int i = -384; i < 640; ++i)
        tables.clamp[i + 384] = uint8_t(i < 0 ? 0 : (i > 255 ? 255 : i));
    return tables;
}

struct Chroma
{
    int red;
    int green;
    int blue;
};

inline Chroma ChromaOf(const YUVTables& tables, uint8_t u, uint8_t v)
{
    return {tables.redFromV[v], -tables.greenFromU[u] - tables.greenFromV[v], tables.blueFromU[u]};
}

inline void WritePixel(const YUVTables& tables, const Chroma& chroma, uint8_t luma, uint8_t* pixel)
{
    const uint8_t* clamp = tables.clampBase();
    const int y = tables.y[luma];
    pixel[1] = clamp[y + chroma.red];
    pixel[2] = clamp[y + chroma.green];
    pixel[3] = clamp[y + chroma.blue];
}

// One picture row: runs of pixels that share a chroma sample.
void ConvertRow(const YUVTables& tables, const uint8_t* y, const uint8_t* u, const uint8_t* v, int width, int shift,
                int phase, uint8_t* destination)
{
    int x = 0;
    while (x < width)
    {
        const int sample = (x + phase) >> shift;
        const Chroma chroma = ChromaOf(tables, u[sample], v[sample]);
        // With shift 1 and phase 1, a width of 5 gives runs that end at 1, 3 and 5; the min keeps
        // the last one inside the row.
        const int end = std::min(width, ((sample + 1) << shift) - phase);
        for (; x < end; ++x)
            WritePixel(tables, chroma, y[x], destination + std::ptrdiff_t(x) * 4);
    }
}
} // namespace

const YUVTables& GetYUVTables()
{
    static const YUVTables tables = BuildYUVTables();
    return tables;
}

void ConvertYUVToARGB(const YUVPicture& picture, uint8_t* destination, int destinationRowBytes)
{
    const YUVTables& tables = GetYUVTables();
    for (int row = 0; row < picture.height; ++row)
    {
        const std::ptrdiff_t chromaRow =
            std::ptrdiff_t((row + picture.chromaPhaseY) >> picture.chromaShiftY) * picture.uvStride;
        ConvertRow(tables, picture.y + std::ptrdiff_t(row) * picture.yStride, picture.u + chromaRow,
                   picture.v + chromaRow, picture.width, picture.chromaShiftX, picture.chromaPhaseX,
                   destination + std::ptrdiff_t(picture.height - 1 - row) * destinationRowBytes);
    }
}
