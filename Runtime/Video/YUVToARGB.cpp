#include "Runtime/Video/YUVToARGB.h"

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
        tables.redFromV[i] = int16_t((409 * i - 52224) >> 8);
        tables.greenFromV[i] = int16_t((208 * i - 26496) >> 8);
        tables.greenFromU[i] = int16_t((100 * i - 12672) >> 8);
        tables.blueFromU[i] = int16_t((516 * i - 65920) >> 8);
    }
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

// One picture row pair (or a single last row): top is picture row r, bottom
// picture row r + 1 when there is one. Destination rows run the other way.
void ConvertRows(const YUVTables& tables, const uint8_t* yTop, const uint8_t* yBottom, const uint8_t* u,
                 const uint8_t* v, int width, uint8_t* destinationTop, uint8_t* destinationBottom)
{
    const int pairs = width / 2;
    for (int block = 0; block < pairs; ++block)
    {
        const Chroma chroma = ChromaOf(tables, u[block], v[block]);
        const int x = block * 2;
        WritePixel(tables, chroma, yTop[x], destinationTop + x * 4);
        WritePixel(tables, chroma, yTop[x + 1], destinationTop + x * 4 + 4);
        if (yBottom != nullptr)
        {
            WritePixel(tables, chroma, yBottom[x], destinationBottom + x * 4);
            WritePixel(tables, chroma, yBottom[x + 1], destinationBottom + x * 4 + 4);
        }
    }
    if (width % 2 != 0)
    {
        const int x = width - 1;
        const Chroma chroma = ChromaOf(tables, u[pairs], v[pairs]);
        WritePixel(tables, chroma, yTop[x], destinationTop + x * 4);
        if (yBottom != nullptr)
            WritePixel(tables, chroma, yBottom[x], destinationBottom + x * 4);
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
    const auto destinationRow = [&](int pictureRow)
    { return destination + std::ptrdiff_t(picture.height - 1 - pictureRow) * destinationRowBytes; };
    for (int row = 0; row < picture.height; row += 2)
    {
        const bool pair = row + 1 < picture.height;
        const uint8_t* yTop = picture.y + std::ptrdiff_t(row) * picture.yStride;
        const uint8_t* yBottom = pair ? yTop + picture.yStride : nullptr;
        const std::ptrdiff_t chromaOffset = std::ptrdiff_t(row / 2) * picture.uvStride;
        ConvertRows(tables, yTop, yBottom, picture.u + chromaOffset, picture.v + chromaOffset, picture.width,
                    destinationRow(row), pair ? destinationRow(row + 1) : nullptr);
    }
}
