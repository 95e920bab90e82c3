/*
 * Checks conversion between byte and float colors, and blending that runs on past its end points.
 */
#include "Runtime/Math/Color.h"

#include <gtest/gtest.h>

namespace
{
TEST(Color, ByteConversionsRoundTrip)
{
    const ColorRGBA32 bytes{0, 128, 255, 7};
    const ColorRGBA floats = bytes.ToColorRGBA();
    EXPECT_EQ(0.0f, floats.r);
    EXPECT_EQ(128 / 255.0f, floats.g);
    EXPECT_EQ(1.0f, floats.b);
    EXPECT_EQ(bytes, ColorRGBA32::FromColorRGBA(floats));
}

TEST(Color, FromColorRGBAClampsAndRoundsHalvesToEven)
{
    const ColorRGBA32 expected{0, 128, 255, 255};
    // 0.5 * 255 is 127.5 and becomes 128, while -1 and 2 are clamped to 0 and 255.
    EXPECT_EQ(expected, ColorRGBA32::FromColorRGBA({-1.0f, 0.5f, 1.0f, 2.0f}));
}

TEST(Color, LerpIsNotClamped)
{
    const ColorRGBA a{0, 0, 0, 1}, b{1, 0.5f, 0, 1};
    EXPECT_EQ((ColorRGBA{0.5f, 0.25f, 0, 1}), Lerp(a, b, 0.5f));
    EXPECT_EQ((ColorRGBA{2, 1, 0, 1}), Lerp(a, b, 2.0f));
}
} // namespace
