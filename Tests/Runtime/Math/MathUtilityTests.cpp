/*
 * Pins the scalar helpers at the inputs where rounding, clamping and comparison are easiest to get
 * wrong: halves, signed zeros, denormals, range limits and NaN. The tests are independent of each
 * other, and the two integer conversion tables share one record type.
 */
#include "Runtime/Math/MathUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct FloatToIntCase
{
    float input;
    int expected;
};

TEST(MathUtility, RoundToIntRoundsHalvesAwayFromZero)
{
    const FloatToIntCase cases[] = {{2.5f, 3}, {-2.5f, -3}, {-0.4f, 0},     {0.0f, 0},
                                    {1.4f, 1}, {-1.6f, -2}, {1e6f, 1000000}};
    for (const FloatToIntCase& c : cases)
        EXPECT_EQ(c.expected, RoundToInt(c.input)) << c.input;
    // 2.5 * 3 = 7.5, a half that rounds up to 8.
    EXPECT_EQ(8, RoundProductToInt(2.5f, 3.0f));
}

TEST(MathUtility, FloorfToIntEdgeCases)
{
    // Truncation is wrong for negative fractions, even for the denormal -1e-40, whose floor is -1.
    // 8388607.5 is the largest float that still has a fraction, and 2147483520 is the largest
    // float below 2^31.
    const FloatToIntCase cases[] = {
        {-0.5f, -1},
        {-1.0f, -1},
        {-1.5f, -2},
        {2.999f, 2},
        {-0.25f, -1},
        {0.0f, 0},
        {-0.0f, 0},
        {1e-40f, 0},
        {-1e-40f, -1},
        {8388607.5f, 8388607},
        {16777216.0f, 16777216},
        {-16777218.0f, -16777218},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, std::numeric_limits<int>::min()},
    };
    for (const FloatToIntCase& c : cases)
        EXPECT_EQ(c.expected, FloorfToInt(c.input)) << c.input;
}

TEST(MathUtility, FloorfToIntAgreesWithFloorAcrossMagnitudes)
{
    // The bound of 1e9 keeps the reference cast to int within range, where its result is defined.
    for (float magnitude = 1e-6f; magnitude < 1e9f; magnitude *= 1.37f)
        for (float sign : {1.0f, -1.0f})
        {
            const float x = sign * magnitude;
            ASSERT_EQ(static_cast<int>(std::floor(x)), FloorfToInt(x)) << x;
        }
}

TEST(MathUtility, NormalizedFloatToByteClampsAndRoundsHalvesToEven)
{
    const struct
    {
        float input;
        // 0.5 * 255 = 127.5 is a tie and goes to the even neighbour 128. NaN has to come out as 0.
        int expected;
    } cases[] = {{-1.0f, 0}, {0.5f, 128}, {1.0f, 255}, {2.0f, 255}, {0.0f, 0}, {std::nanf(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, NormalizedFloatToByte(c.input)) << c.input;
}

TEST(MathUtility, MoveTowardsValue)
{
    const struct
    {
        // A step never passes the target: from 0 towards 2 with a delta of 3 gives 2. A negative
        // delta moves away from the target instead, without a limit at it.
        float current, target, maxDelta, expected;
    } cases[] = {{0, 10, 3, 3}, {0, -10, 3, -3}, {0, 2, 3, 2}, {5, 5, 1, 5}, {0, 10, -3, -3}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, MoveTowardsValue(c.current, c.target, c.maxDelta));
}

TEST(MathUtility, ClampAndMinMax)
{
    EXPECT_EQ(1.0f, Clamp(5.0f, 0.0f, 1.0f));
    EXPECT_EQ(0.0f, Clamp(-5.0f, 0.0f, 1.0f));
    EXPECT_EQ(0.5f, Clamp(0.5f, 0.0f, 1.0f));
    // NaN passes through the clamp instead of turning into a bound.
    EXPECT_TRUE(std::isnan(Clamp01(std::nanf(""))));
    EXPECT_EQ(1.0f, Clamp01(3.0f));
    EXPECT_EQ(0.0f, Clamp01(-3.0f));
    // On equality the first operand is returned: visible through the sign of zero.
    EXPECT_TRUE(std::signbit(MinOf(-0.0f, 0.0f)));
    EXPECT_FALSE(std::signbit(MaxOf(0.0f, -0.0f)));
}

TEST(MathUtility, ApproximatelyEqualIsStrict)
{
    // These values and their differences, 0.25 and 0.5, are exact in binary, so the second check
    // sits precisely on the tolerance and must fail.
    EXPECT_TRUE(ApproximatelyEqual(1.0f, 1.25f, 0.5f));
    EXPECT_FALSE(ApproximatelyEqual(1.0f, 1.5f, 0.5f));
    EXPECT_FALSE(ApproximatelyEqual(std::nanf(""), 0.0f, 1.0f));
}
} // namespace
