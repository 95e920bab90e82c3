#pragma once

#include <cstdint>

// Studio-range (16-235) BT.601 Y'CbCr to 8-bit RGB in 8.8 fixed point, by
// table: red = Y + R(V), green = Y - G(U) - G(V), blue = Y + B(U), each
// clamped to 0-255. The tables are built once per process, on first use.
struct YUVTables
{
    int16_t y[256];
    int16_t redFromV[256];
    int16_t greenFromV[256];
    int16_t greenFromU[256];
    int16_t blueFromU[256];
    // Indexed from -384 to 639 (clampBase points at index 0).
    uint8_t clamp[1024];
    const uint8_t* clampBase() const { return clamp + 384; }
};

// Thread-safe; built on the first call.
const YUVTables& GetYUVTables();

// One picture with chroma at full or half resolution in each direction
// (4:4:4, 4:2:2 and 4:2:0). Each pointer is at the picture's top-left sample:
// for chroma, the sample whose block covers the top-left pixel. Chroma
// blocks lie on the coded frame's grid, so a picture at an odd offset starts
// in the middle of a block: phase is that pixel's position in its block (0
// or 1, and 0 where chroma is at full resolution). Strides may be negative
// (rows are always top to bottom in picture order).
struct YUVPicture
{
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int yStride = 0;
    int uvStride = 0;
    int width = 0;
    int height = 0;
    // 1 where chroma has half the luma's resolution, 0 where it has all.
    int chromaShiftX = 1;
    int chromaShiftY = 1;
    int chromaPhaseX = 0;
    int chromaPhaseY = 0;
};

// Writes the picture as ARGB32 (bytes A, R, G, B; A left as it is) into the
// buffer whose row 0 is the bottom: picture row 0 goes to destination row
// height - 1. Pixel (x, y) takes the chroma sample at
// ((x + phaseX) >> shiftX, (y + phaseY) >> shiftY) from the chroma pointers.
// Writes only width x height pixels.
void ConvertYUVToARGB(const YUVPicture& picture, uint8_t* destination, int destinationRowBytes);
