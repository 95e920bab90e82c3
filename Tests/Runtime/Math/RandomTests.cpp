/*
 * Pins the random number generator to exact results, so that a change to its sequence shows up at
 * once. Each step replaces the seed held in a RandomState with seed * 214013 + 2531011 modulo
 * 2^32, and the draws for ranges, spheres, circles and rotations take a fixed number of such
 * steps. Several tests run a second state from the same seed, replay the expected steps on it and
 * compare the seeds, which catches a draw that takes a step too many or too few.
 */
#include "Runtime/Math/Random.h"

#include "Tests/Runtime/Math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>

namespace
{
// The step from this seed lands on 0, whose draw value is 0 (unit draw 0).
constexpr int32_t kSeedBeforeZero = -1586432447;

TEST(Random, FirstValuesFromSeedZero)
{
    // From seed 0 the step gives 2531011. The draw value is bits 16 to 30 of the new seed: 2531011
    // / 65536 is 38.6, hence 38.
    RandomState state{0};
    EXPECT_EQ(38, RandomNextValue(state));
    EXPECT_EQ(2531011, state.seed);
    const int following[] = {7719, 21238, 2437, 8855, 11797};
    for (int expected : following)
        EXPECT_EQ(expected, RandomNextValue(state));

    RandomState unit{0};
    const float firstUnit = RandomUnitValue(unit);
    EXPECT_EQ(38 * 0.00003051851f, firstUnit);
    EXPECT_NEAR(0.0011597f, firstUnit, 1e-7f);

    // The step wraps around through the sign bit without trouble.
    RandomState wrapping{INT32_MIN};
    RandomNextValue(wrapping);
    // The expected seed is computed unsigned, where overflow wraps by definition; the same product
    // in int32_t would be undefined behaviour.
    EXPECT_EQ(static_cast<int32_t>(0x80000000u * 214013u + 2531011u), wrapping.seed);
}

TEST(Random, UnitDrawCoversBothEnds)
{
    RandomState zero{kSeedBeforeZero};
    EXPECT_EQ(0.0f, RandomUnitValue(zero));
    EXPECT_FLOAT_EQ(1.0f, 32767 * 0.00003051851f);
}

TEST(Random, RangeFloat)
{
    RandomState state{kSeedBeforeZero};
    EXPECT_EQ(9.0f, RandomRangeFloat(state, 2.0f, 9.0f)) << "u = 0 gives the upper bound";

    // Equal float bounds still advance the seed, while equal integer bounds return without a step.
    RandomState equal{123};
    EXPECT_EQ(4.5f, RandomRangeFloat(equal, 4.5f, 4.5f));
    EXPECT_NE(123, equal.seed);

    RandomState extreme{77};
    for (int i = 0; i < 100; ++i)
    {
        // The span is 6.8e38, twice what a float can hold, so a result computed through upper
        // minus lower would become infinite.
        const float value = RandomRangeFloat(extreme, -3.4e38f, 3.4e38f);
        ASSERT_TRUE(value >= -3.4e38f && value <= 3.4e38f) << value;
    }
}

TEST(Random, RangeInt)
{
    RandomState same{99};
    EXPECT_EQ(5, RandomRangeInt(same, 5, 5));
    EXPECT_EQ(99, same.seed);

    // The second bound is excluded whichever way the range runs: (0, 1) yields only 0, and (10, 0)
    // yields 1 to 10. A draw value is at most 32767, so wider ranges are reached only that far
    // from a.
    const struct
    {
        int a, b, lowest, highest;
    } cases[] = {
        {0, 1, 0, 0},
        {10, 0, 1, 10},
        {-3, 4, -3, 3},
        {INT_MIN, INT_MAX, INT_MIN, INT_MIN + 32767},
        {INT_MAX, INT_MIN, INT_MAX - 32767, INT_MAX},
        {INT_MAX - 2, INT_MAX, INT_MAX - 2, INT_MAX - 1},
    };
    for (const auto& c : cases)
    {
        RandomState state{42};
        int lowest = INT_MAX, highest = INT_MIN;
        for (int i = 0; i < 20000; ++i)
        {
            const int value = RandomRangeInt(state, c.a, c.b);
            lowest = value < lowest ? value : lowest;
            highest = value > highest ? value : highest;
        }
        // 20000 draws from the 32768 draw values reach both ends of short spans.
        if (c.highest - c.lowest < 100)
        {
            EXPECT_EQ(c.lowest, lowest) << c.a << ".." << c.b;
            EXPECT_EQ(c.highest, highest) << c.a << ".." << c.b;
        }
        else
        {
            EXPECT_LE(c.lowest, lowest) << c.a << ".." << c.b;
            EXPECT_GE(c.highest, highest) << c.a << ".." << c.b;
        }
    }
}

TEST(Random, PointOnUnitSphere)
{
    RandomState pole{kSeedBeforeZero};
    EXPECT_EQ((Vector3f{0, 0, 1}), RandomPointOnUnitSphere(pole));

    RandomState state{2024};
    for (int i = 0; i < 200; ++i)
    {
        // One multiply and add can stand for two steps: 214013 * 214013 is 2851891209 and 2531011
        // * 214014 is 505908858, both modulo 2^32.
        const uint32_t before = static_cast<uint32_t>(state.seed);
        const Vector3f p = RandomPointOnUnitSphere(state);
        ASSERT_NEAR(1.0f, Magnitude(p), 1e-6f);
        // Two steps in one.
        ASSERT_EQ(static_cast<int32_t>(before * 2851891209u + 505908858u), state.seed);
    }
}

TEST(Random, PointInsideUnitSphereTakesThreeSteps)
{
    RandomState state{5};
    RandomState reference{5};
    for (int i = 0; i < 200; ++i)
    {
        const Vector3f onSphere = RandomPointOnUnitSphere(reference);
        const float u = RandomUnitValue(reference);
        const Vector3f p = RandomPointInsideUnitSphere(state);
        ASSERT_EQ(reference.seed, state.seed);
        ASSERT_LE(Magnitude(p), 1.0f + 1e-6f);
        // The third draw sets the distance from the centre. Volume grows with the cube of the
        // radius, so the cube root spreads points evenly: u = 0.125 gives 0.5.
        ASSERT_NEAR(std::cbrt(u) * Magnitude(onSphere), Magnitude(p), 1e-5f);
    }
}
} // namespace

namespace
{
TEST(Random, CircleAndRotationDrawsTakeTheirStepsAndStayInShape)
{
    RandomState state{77};
    RandomState reference{77};
    for (int i = 0; i < 200; ++i)
    {
        const Vector2f onCircle = RandomPointOnUnitCircle(state);
        const float angle = kTwoPi * (1.0f - RandomUnitValue(reference));
        ASSERT_EQ(reference.seed, state.seed);
        ASSERT_NEAR(std::cos(angle), onCircle.x, 1e-6f);
        ASSERT_NEAR(std::sin(angle), onCircle.y, 1e-6f);

        // The copy replays both steps of the next draw: the first value is dropped, the second
        // gives the radius, so u = 0.75 means sqrt(0.25) = 0.5.
        RandomState copy = reference;
        const Vector2f inside = RandomPointInsideUnitCircle(state);
        RandomUnitValue(copy);
        const float u = RandomUnitValue(copy);
        ASSERT_EQ(copy.seed, state.seed);
        ASSERT_NEAR(std::sqrt(1.0f - u), std::sqrt(inside.x * inside.x + inside.y * inside.y), 1e-5f);
        reference = copy;

        const Quaternionf rotation = RandomRotation(state);
        for (int step = 0; step < 4; ++step)
            RandomNextValue(reference);
        ASSERT_EQ(reference.seed, state.seed);
        ASSERT_NEAR(1.0f, Magnitude(rotation), 1e-5f);
        // q and -q describe the same rotation; the draw settles on the one whose w is not
        // negative.
        ASSERT_GE(rotation.w, 0.0f);
    }
}
} // namespace
