/*
 * Pins the 2D noise function by its properties and by a few stored values. It must vanish on the
 * integer lattice, mirror and repeat exactly, stay strictly between -1 and 1 over a sampled area,
 * and turn non-finite input into NaN. The gradient function beneath it is checked directly.
 */
#include "Runtime/Math/PerlinNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST(PerlinNoise, ZeroAtIntegerPoints)
{
    // Includes negative points and points past the period of 256. Floats as large as 1e20 have no
    // fraction, so they are lattice points too.
    const float points[][2] = {{3, 7}, {0, 0}, {255, 1}, {-4, 9}, {256, 300}, {1e20f, -1e20f}};
    for (const auto& p : points)
        EXPECT_EQ(0.0f, PerlinNoise(p[0], p[1])) << p[0] << ", " << p[1];
}

TEST(PerlinNoise, PinnedValues)
{
    // Values of the reference permutation; any change to the table or the
    // gradients moves them.
    const struct
    {
        float x, y, expected;
    } cases[] = {{0.5f, 0.5f, -0.25f},
                 {2.5f, 1.25f, -0.0517578125f},
                 {10.3f, 7.9f, -0.15533758f},
                 {123.456f, 78.9f, -0.21301695f}};
    for (const auto& c : cases)
        EXPECT_NEAR(c.expected, PerlinNoise(c.x, c.y), 2e-6f) << c.x << ", " << c.y;
}

TEST(PerlinNoise, MirroredAndPeriodic)
{
    // Both values are short binary fractions, so adding 256 or 512 is exact and the results can be
    // compared without a tolerance.
    const float x = 2.5f, y = 1.25f;
    const float value = PerlinNoise(x, y);
    EXPECT_EQ(value, PerlinNoise(-x, y));
    EXPECT_EQ(value, PerlinNoise(x, -y));
    EXPECT_EQ(value, PerlinNoise(x + 256.0f, y));
    EXPECT_EQ(value, PerlinNoise(x, y + 512.0f));
}

TEST(PerlinNoise, StaysWithinRange)
{
    for (int i = 0; i < 300; ++i)
        for (int j = 0; j < 300; ++j)
        {
            // The samples cover about 11 by 12 lattice cells.
            const float n = PerlinNoise(i * 0.037f, j * 0.041f);
            ASSERT_TRUE(n > -1.0f && n < 1.0f) << i << ", " << j;
        }
}

TEST(PerlinNoise, NonFiniteInputsGiveNaN)
{
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(PerlinNoise(infinity, 0.5f)));
    EXPECT_TRUE(std::isnan(PerlinNoise(0.5f, std::nanf(""))));
}

TEST(PerlinNoise, Gradients)
{
    const struct
    {
        // Only the low four bits matter in these rows: 16 gives the same 5 as 0. With x = 3 and y
        // = 2, hash 0 yields x + y = 5 and hash 1 yields -x + y = -1.
        int hash;
        float expected;
    } cases[] = {{0, 5},   {1, -1}, {2, 1},   {3, -5},  {4, 3},   {7, -3}, {8, 2},
                 {11, -2}, {12, 5}, {13, -2}, {14, -1}, {15, -2}, {16, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, PerlinGradient2D(c.hash, 3.0f, 2.0f)) << c.hash;
}
} // namespace
