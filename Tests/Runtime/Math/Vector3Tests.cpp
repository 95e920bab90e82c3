/*
 * Checks the vector helpers against hand-computed results. Exact comparison is used where a result
 * must be reproduced to the bit, and a tolerance where only a property such as unit length
 * matters.
 */
#include "Runtime/Math/Vector3.h"

#include "Tests/Runtime/Math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(Vector3, MoveTowards)
{
    const struct
    {
        Vector3f current, target;
        float maxDelta;
        Vector3f expected;
    } cases[] = {
        // Within reach: the target's exact components, not current + delta.
        {{0.1f, 0.2f, 0.3f}, {0.7f, -0.3f, 1.9f}, 5.0f, {0.7f, -0.3f, 1.9f}},
        // A negative step whose square reaches the distance also arrives.
        {{0, 0, 0}, {3, 0, 0}, -4.0f, {3, 0, 0}},
        {{0, 0, 0}, {10, 0, 0}, 3.0f, {3, 0, 0}},
        {{1, 1, 1}, {1, 1, 1}, 0.0f, {1, 1, 1}},
        // Beyond reach with a tiny distance: stays put.
        {{0, 0, 0}, {0.000005f, 0, 0}, 0.000001f, {0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Vector3MoveTowards(c.current, c.target, c.maxDelta));
}

TEST(Vector3, NormalizeSafeGivesZeroForTinyVectors)
{
    EXPECT_EQ(kZeroVector3f, NormalizeSafe(Vector3f{0, 0, 0}));
    // A length of 0.000001 already counts as zero for NormalizeSafe. Plain Normalize has no such
    // guard and divides zero by zero, giving NaN.
    EXPECT_EQ(kZeroVector3f, NormalizeSafe(Vector3f{0.000001f, 0, 0}));
    EXPECT_EQ((Vector3f{0, 1, 0}), NormalizeSafe(Vector3f{0, 4, 0}));
    EXPECT_TRUE(std::isnan(Normalize(kZeroVector3f).x));
}

TEST(Vector3, OrthoNormalVectorIsUnitAndPerpendicular)
{
    const Vector3f inputs[] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 2, 3}, {0.3f, -0.2f, -5.0f}, {0, 0.7f, 0.71f}};
    for (const Vector3f& n : inputs)
    {
        const Vector3f v = OrthoNormalVector(n);
        EXPECT_NEAR(1.0f, Magnitude(v), kTestEpsilon);
        EXPECT_NEAR(0.0f, Dot(v, n), kTestEpsilon);
    }
    // Many vectors are perpendicular to a given one, so the exact choice is pinned too: rotations
    // between opposite vectors turn about this axis, and another choice would change their path.
    EXPECT_EQ((Vector3f{0, -1, 0}), OrthoNormalVector({0, 0, 1}));
    EXPECT_EQ((Vector3f{0, 1, 0}), OrthoNormalVector({1, 0, 0}));
}

TEST(Vector3, LerpMinMaxCross)
{
    EXPECT_EQ((Vector3f{5, -5, 2}), Lerp(Vector3f{0, 0, 2}, Vector3f{10, -10, 2}, 0.5f));
    // The factor is not clamped: 2.0 goes as far beyond the second vector as that lies from the
    // first.
    EXPECT_EQ((Vector3f{20, -20, 2}), Lerp(Vector3f{0, 0, 2}, Vector3f{10, -10, 2}, 2.0f));
    EXPECT_EQ((Vector3f{1, -2, 3}), Min({1, 5, 3}, {4, -2, 3}));
    EXPECT_EQ((Vector3f{4, 5, 3}), Max({1, 5, 3}, {4, -2, 3}));
    EXPECT_EQ((Vector3f{0, 0, 1}), CrossProduct({1, 0, 0}, {0, 1, 0}));
}
} // namespace
