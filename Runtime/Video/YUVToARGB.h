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

// One 4:2:0 picture. Each pointer is at the picture's top-left sample (the
// chroma planes at half resolution and half offset); strides may be negative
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
};

// Writes the picture as ARGB32 (bytes A, R, G, B; A left as it is) into the
// buffer whose row 0 is the bottom: picture row 0 goes to destination row
// height - 1. Each 2 x 2 block of luma samples shares the chroma sample at
// (x / 2, y / 2). Writes only width x height pixels.
void ConvertYUVToARGB(const YUVPicture& picture, uint8_t* destination, int destinationRowBytes);
