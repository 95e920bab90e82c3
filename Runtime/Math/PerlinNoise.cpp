/*
 * Evaluates plane gradient noise from a doubled permutation table built at compile time.
 * PerlinNoise splits each coordinate into a table cell and a fraction, hashes the four corners of
 * the surrounding square, takes each corner's contribution from PerlinGradient2D and blends the
 * four with faded weights. Nothing here is mutable, so a result depends on the two inputs alone.
 */
#include "Runtime/Math/PerlinNoise.h"

#include <array>
#include <cmath>
#include <limits>

namespace
{
// The reference permutation of the improved noise.
constexpr unsigned char kReferencePermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// Stored twice so that an index up to 511 needs no wrapping.
constexpr std::array<unsigned char, 512> MakeDoubledPermutation()
{
    // The mask repeats the 256 entries, so table[256] equals table[0] and the corner to the right
    // of cell 255 hashes like cell 0.
    std::array<unsigned char, 512> table{};
    for (int i = 0; i < 512; ++i)
        table[i] = kReferencePermutation[i & 255];
    return table;
}

constexpr std::array<unsigned char, 512> kPermutation = MakeDoubledPermutation();

float Fade(float f)
{
    // The polynomial 6f^5 - 15f^4 + 10f^3 has zero first and second derivatives at 0 and 1, so the
    // weights flatten out at cell borders; f = 0.5 gives 0.125 · 4 = 0.5.
    return f * f * f * (f * (f * 6.0f - 15.0f) + 10.0f);
}

float LerpNoise(float a, float b, float w)
{
    return a + (b - a) * w;
}

// Splits |value| into its integer cell (modulo 256) and the fraction; exact
// for every finite float, however large.
void SplitCoordinate(float value, int& outCell, float& outFraction)
{
    const float magnitude = std::fabs(value);
    const float whole = std::trunc(magnitude);
    outFraction = magnitude - whole;
    // The reduction comes before the cast because a large float does not fit an int; -257.25 gives
    // cell 1 and fraction 0.25.
    outCell = static_cast<int>(std::fmod(whole, 256.0f));
}
} // namespace

float PerlinGradient2D(int hash, float u, float v)
{
    const int h = hash & 15;
    const float a = h < 8 ? u : v;
    // The 0 stands for the z offset, which vanishes in this plane: hash 3 gives -u - v, while hash
    // 5 gives just -u.
    const float b = h < 4 ? v : (h == 12 || h == 14 ? u : 0.0f);
    return ((h & 1) ? -a : a) + ((h & 2) ? -b : b);
}

float PerlinNoise(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::numeric_limits<float>::quiet_NaN();

    int cellX, cellY;
    float fx, fy;
    SplitCoordinate(x, cellX, fx);
    SplitCoordinate(y, cellY, fy);

    const unsigned char* p = kPermutation.data();
    // An entry of 255 plus cell 255 is 510, so the a + 1 and b + 1 below reach at most 511, the
    // last slot.
    const int a = p[cellX] + cellY;
    const int b = p[cellX + 1] + cellY;
    const float g00 = PerlinGradient2D(p[p[a]], fx, fy);
    const float g01 = PerlinGradient2D(p[p[a + 1]], fx, fy - 1.0f);
    const float g10 = PerlinGradient2D(p[p[b]], fx - 1.0f, fy);
    const float g11 = PerlinGradient2D(p[p[b + 1]], fx - 1.0f, fy - 1.0f);

    const float s = Fade(fx);
    const float t = Fade(fy);
    return LerpNoise(LerpNoise(g00, g10, s), LerpNoise(g01, g11, s), t);
}
