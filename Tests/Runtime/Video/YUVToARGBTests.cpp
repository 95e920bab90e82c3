#include "Runtime/Video/YUVToARGB.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace
{
struct ColourCase
{
    uint8_t y, u, v;
    uint8_t red, green, blue;
};

// Studio range: 16 is black, 235 the brightest grey below white, 236 and
// above clamp to white; saturated chroma clamps per channel.
const ColourCase kColourCases[] = {
    {16, 128, 128, 0, 0, 0},        {235, 128, 128, 254, 254, 254}, {236, 128, 128, 255, 255, 255},
    {255, 128, 128, 255, 255, 255}, {0, 128, 128, 0, 0, 0},         {81, 90, 240, 254, 0, 0},
    {145, 54, 34, 0, 255, 1},       {41, 240, 110, 0, 0, 255},      {126, 128, 128, 128, 128, 128},
};

TEST(YUVToARGB, ConvertsStudioRangeColours)
{
    for (const ColourCase& c : kColourCases)
    {
        const uint8_t y[4] = {c.y, c.y, c.y, c.y};
        const uint8_t u = c.u;
        const uint8_t v = c.v;
        YUVPicture picture{y, &u, &v, 2, 1, 2, 2};
        std::array<uint8_t, 16> out{};
        out.fill(7);
        ConvertYUVToARGB(picture, out.data(), 8);
        for (int pixel = 0; pixel < 4; ++pixel)
        {
            SCOPED_TRACE(testing::Message() << "Y " << int(c.y) << " U " << int(c.u) << " V " << int(c.v));
            EXPECT_EQ(out[pixel * 4 + 0], 7) << "alpha is left alone";
            EXPECT_EQ(out[pixel * 4 + 1], c.red);
            EXPECT_EQ(out[pixel * 4 + 2], c.green);
            EXPECT_EQ(out[pixel * 4 + 3], c.blue);
        }
    }
}

// Picture row 0 lands in the last destination row; pixels share the chroma
// sample of their block, which starts mid-block at an odd phase; odd sizes
// write exactly the picture and nothing past it.
TEST(YUVToARGB, StoresThePictureBottomUpWithChromaFromItsBlock)
{
    struct Case
    {
        int width, height, shiftX, shiftY, phaseX, phaseY;
    };
    const Case cases[] = {
        {4, 4, 1, 1, 0, 0}, {3, 3, 1, 1, 0, 0}, {1, 1, 1, 1, 0, 0}, {5, 2, 1, 1, 0, 0}, {2, 5, 1, 1, 0, 0},
        {5, 4, 1, 1, 1, 1}, {4, 3, 1, 1, 1, 0}, {5, 3, 1, 0, 0, 0}, {4, 3, 1, 0, 1, 0}, {3, 3, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " shift " << c.shiftX << c.shiftY << " phase "
                                        << c.phaseX << c.phaseY);
        const int chromaWidth = ((c.width - 1 + c.phaseX) >> c.shiftX) + 1;
        const int chromaHeight = ((c.height - 1 + c.phaseY) >> c.shiftY) + 1;
        // Luma counts up row by row; chroma U marks the block column, V the
        // block row (U = V = 128 plus a small step keeps the colour near grey).
        std::vector<uint8_t> y(size_t(c.width) * c.height);
        for (int row = 0; row < c.height; ++row)
            for (int column = 0; column < c.width; ++column)
                y[size_t(row) * c.width + column] = uint8_t(40 + 10 * row + column);
        std::vector<uint8_t> u(size_t(chromaWidth) * chromaHeight), v(u.size());
        for (int row = 0; row < chromaHeight; ++row)
            for (int column = 0; column < chromaWidth; ++column)
            {
                u[size_t(row) * chromaWidth + column] = uint8_t(128 + 16 * column);
                v[size_t(row) * chromaWidth + column] = uint8_t(128 + 16 * row);
            }
        YUVPicture picture{y.data(), u.data(), v.data(), c.width,  chromaWidth, c.width,
                           c.height, c.shiftX, c.shiftY, c.phaseX, c.phaseY};
        // One guard row above and below the destination, one guard column.
        const int rowPixels = c.width + 1;
        std::vector<uint32_t> out(size_t(rowPixels) * (c.height + 2), 0xA5A5A5A5u);
        uint8_t* destination = reinterpret_cast<uint8_t*>(out.data() + rowPixels);
        ConvertYUVToARGB(picture, destination, rowPixels * 4);

        const YUVTables& tables = GetYUVTables();
        for (int row = 0; row < c.height; ++row)
            for (int column = 0; column < c.width; ++column)
            {
                const uint8_t* pixel = destination + (size_t(c.height - 1 - row) * rowPixels + column) * 4;
                const int luma = tables.y[y[size_t(row) * c.width + column]];
                const size_t sample =
                    size_t((row + c.phaseY) >> c.shiftY) * chromaWidth + ((column + c.phaseX) >> c.shiftX);
                EXPECT_EQ(pixel[1], tables.clampBase()[luma + tables.redFromV[v[sample]]]) << row << "," << column;
                EXPECT_EQ(pixel[3], tables.clampBase()[luma + tables.blueFromU[u[sample]]]) << row << "," << column;
            }
        for (int row = 0; row < c.height + 2; ++row)
            EXPECT_EQ(out[size_t(row) * rowPixels + c.width], 0xA5A5A5A5u) << "guard column, row " << row;
        for (int column = 0; column < rowPixels; ++column)
        {
            EXPECT_EQ(out[size_t(column)], 0xA5A5A5A5u) << "guard row before";
            EXPECT_EQ(out[size_t(c.height + 1) * rowPixels + column], 0xA5A5A5A5u) << "guard row after";
        }
    }
}

TEST(YUVToARGB, NegativeStridesReadRowsTopToBottom)
{
    // Memory holds the rows bottom-up; the picture pointer is at the top row.
    const uint8_t y[4] = {200, 200, 16, 16};
    const uint8_t u = 128, v = 128;
    YUVPicture picture{y + 2, &u, &v, -2, 0, 2, 2};
    std::array<uint8_t, 16> out{};
    ConvertYUVToARGB(picture, out.data(), 8);
    // Top picture row (Y = 16, black) is the last destination row.
    EXPECT_EQ(out[8 + 1], 0);
    EXPECT_EQ(out[0 + 1], GetYUVTables().clampBase()[GetYUVTables().y[200]]);
}
} // namespace
