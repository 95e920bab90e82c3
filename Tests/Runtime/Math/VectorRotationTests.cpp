#include "Runtime/Math/VectorRotation.h"

#include "Tests/Runtime/Math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(VectorRotation, RotateTowards)
{
    const struct
    {
        Vector3f current, target;
        float maxRadians, maxMagnitude;
        Vector3f expected;
    } cases[] = {
        {{1, 0, 0}, {0, 1, 0}, 0.1f, 0.0f, {std::cos(0.1f), std::sin(0.1f), 0}},
        {{1, 0, 0}, {0, 1, 0}, 10.0f, 0.0f, {0, 1, 0}},
        // Opposite: turns about OrthoNormalVector((1, 0, 0)) = (0, 1, 0), whatever the step.
        {{1, 0, 0}, {-2, 0, 0}, 0.5f, 0.25f, Vector3f{std::cos(0.5f), 0, -std::sin(0.5f)} * 1.25f},
        {{1, 0, 0}, {-2, 0, 0}, 4.0f, 5.0f, Vector3f{std::cos(4.0f), 0, -std::sin(4.0f)} * 2.0f},
        // A negative step turns away.
        {{1, 0, 0}, {0, 1, 0}, -0.1f, 0.0f, {std::cos(0.1f), -std::sin(0.1f), 0}},
        // Parallel or too short: moves like Vector3MoveTowards.
        {{1, 0, 0}, {3, 0, 0}, 1.0f, 1.0f, {2, 0, 0}},
        {{0, 0, 0}, {0, 3, 0}, 1.0f, 1.0f, {0, 1, 0}},
    };
    for (const auto& c : cases)
        EXPECT_VECTOR_NEAR(c.expected, RotateTowards(c.current, c.target, c.maxRadians, c.maxMagnitude), 1e-6f);
}

TEST(VectorRotation, Slerp)
{
    const Vector3f half = Vector3Slerp({1, 0, 0}, {0, 2, 0}, 0.5f);
    EXPECT_NEAR(1.5f, Magnitude(half), 1e-6f);
    EXPECT_VECTOR_NEAR(Normalize(Vector3f{1, 1, 0}), Normalize(half), 1e-6f);

    // Opposite directions turn about OrthoNormalVector(a) = (0, 1, 0) for a = x.
    EXPECT_VECTOR_NEAR((Vector3f{0, 0, -1}), Vector3Slerp({1, 0, 0}, {-1, 0, 0}, 0.5f), 1e-6f);
    // Parallel and too short inputs interpolate linearly.
    EXPECT_EQ((Vector3f{2, 0, 0}), Vector3Slerp({1, 0, 0}, {3, 0, 0}, 0.5f));
    EXPECT_EQ((Vector3f{0, 1, 0}), Vector3Slerp({0, 0, 0}, {0, 2, 0}, 0.5f));
}

TEST(VectorRotation, OrthoNormalize)
{
    Vector3f a{0, 0, 0}, b{0, 3, 0};
    OrthoNormalize2(a, b);
    EXPECT_EQ((Vector3f{1, 0, 0}), a);
    EXPECT_EQ((Vector3f{0, 1, 0}), b);

    // b parallel to a is replaced by OrthoNormalVector(a).
    a = {0, 0, 2};
    b = {0, 0, 5};
    OrthoNormalize2(a, b);
    EXPECT_EQ((Vector3f{0, -1, 0}), b);

    a = {1, 1, 0};
    b = {0, 1, 0};
    Vector3f c{3, 3, 3};
    OrthoNormalize3(a, b, c);
    for (const Vector3f& v : {a, b, c})
        EXPECT_NEAR(1.0f, Magnitude(v), 1e-6f);
    EXPECT_NEAR(0.0f, Dot(a, b), 1e-6f);
    EXPECT_NEAR(0.0f, Dot(a, c), 1e-6f);
    EXPECT_NEAR(0.0f, Dot(b, c), 1e-6f);
    EXPECT_VECTOR_NEAR((Vector3f{0, 0, 1}), c, 1e-6f);

    // c in the plane of a and b becomes a x b.
    a = {1, 0, 0};
    b = {0, 1, 0};
    c = {2, 2, 0};
    OrthoNormalize3(a, b, c);
    EXPECT_EQ((Vector3f{0, 0, 1}), c);
}
} // namespace
