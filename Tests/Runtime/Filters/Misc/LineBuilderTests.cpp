// The camera-facing band: vertex bytes of short lines from a fixed camera,
// the packed colour steps, and very long lines.
#include "Runtime/Filters/Misc/LineBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr ColorRGBA32 kRed{255, 0, 0, 255};
constexpr ColorRGBA32 kHalfBlue{0, 0, 255, 128};

// The camera 10 units behind the origin, looking down -z.
Matrix4x4f CameraMatrix()
{
    // This takes world points to view space: the origin lands at z = -10, which is why the
    // expected vertices carry z = -10 while the points have z = 0.
    Matrix4x4f m;
    m.SetTranslate({0.0f, 0.0f, -10.0f});
    return m;
}

struct Built
{
    std::vector<LineVertex> vertices;
    BoundsMinMax bounds = BoundsMinMax::Empty();
};

// Each point yields two vertices, one for each side of the band, so the output must hold twice the
// point count before the call. The parameters are taken by value, and the output pointers set here
// stay out of the caller's copy.
Built Build(LineParameters params, const std::vector<Vector3f>& points, bool swap = false)
{
    Built built;
    built.vertices.resize(points.size() * 2);
    params.outVertices = built.vertices.data();
    params.bounds = &built.bounds;
    params.cameraMatrix = CameraMatrix();
    BuildLineStrip(params, points.data(), static_cast<int>(points.size()), swap);
    return built;
}

// The width runs from 1 to 3, so a point halfway along is 2 wide and lies 1 from each edge.
LineParameters RedToHalfBlue()
{
    LineParameters params;
    params.startColor = kRed;
    params.endColor = kHalfBlue;
    params.startWidth = 1.0f;
    params.endWidth = 3.0f;
    return params;
}

// Byte for byte, so a stray bit in a colour or a float fails.
void ExpectSameBytes(const std::vector<LineVertex>& actual, const std::vector<LineVertex>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        SCOPED_TRACE(i);
        const LineVertex& a = actual[i];
        const LineVertex& e = expected[i];
        EXPECT_EQ(a.position, e.position);
        EXPECT_EQ(std::vector<uint8_t>({a.color.r, a.color.g, a.color.b, a.color.a}),
                  std::vector<uint8_t>({e.color.r, e.color.g, e.color.b, e.color.a}));
        EXPECT_EQ(a.u, e.u);
        EXPECT_EQ(a.v, e.v);
        // The comparisons above name the member that differs; this one also tells -0 from 0, which
        // compare equal as floats.
        EXPECT_EQ(std::memcmp(&a, &e, sizeof(LineVertex)), 0);
    }
}

ColorRGBA32 Swapped(ColorRGBA32 c)
{
    return {c.b, c.g, c.r, c.a};
}

TEST(LineBuilder, TwoAndThreePointLinesGiveTheseVertices)
{
    struct Case
    {
        const char* what;
        std::vector<Vector3f> points;
        std::vector<LineVertex> expected;
    };
    // The second point of two shows t = 255 of the way to the end colour
    // (G = 65532); the middle one of three G = 32764, t = 127.
    const ColorRGBA32 nearEnd{0, 0, 254, 128};
    const ColorRGBA32 middle{128, 0, 126, 191};
    // Half the width goes to each side: 0.5 at the start and 1.5 at the end. At the corner the
    // band takes the direction of the segment that follows, straight up, so it spreads along x by
    // 1 to each side, to 3 and 1. The first vertex of each pair has v = 1 and the second v = 0.
    const Case cases[] = {
        {"two points along x: the band spreads along y",
         {{0, 0, 0}, {2, 0, 0}},
         {{{0, -0.5f, -10}, kRed, 0, 1},
          {{0, 0.5f, -10}, kRed, 0, 0},
          {{2, -1.5f, -10}, nearEnd, 1, 1},
          {{2, 1.5f, -10}, nearEnd, 1, 0}}},
        {"three points turning up: the last keeps the direction before it",
         {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}},
         {{{0, -0.5f, -10}, kRed, 0, 1},
          {{0, 0.5f, -10}, kRed, 0, 0},
          {{3, 0, -10}, middle, 0.5f, 1},
          {{1, 0, -10}, middle, 0.5f, 0},
          {{3.5f, 2, -10}, nearEnd, 1, 1},
          {{0.5f, 2, -10}, nearEnd, 1, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Built built = Build(RedToHalfBlue(), c.points);
        ExpectSameBytes(built.vertices, c.expected);
        // The untransformed points, whatever the width.
        EXPECT_EQ(built.bounds.min, (Vector3f{0, 0, 0}));
        EXPECT_EQ(built.bounds.max, c.points.back());

        // The swap flag exchanges red and blue alone; positions, u, v and alpha have to stay the
        // same.
        std::vector<LineVertex> swapped = c.expected;
        for (LineVertex& vertex : swapped)
            vertex.color = Swapped(vertex.color);
        ExpectSameBytes(Build(RedToHalfBlue(), c.points, true).vertices, swapped);
    }
}

TEST(LineBuilder, AGradientRunsThroughItsFiveKeysWhileUStillRunsFromZeroToOne)
{
    const ColorRGBA32 keys[5] = {{255, 255, 255, 255}, kRed, {0, 255, 0, 255}, kHalfBlue, {0, 0, 0, 0}};
    LineParameters params;
    params.gradient = keys;
    // The increment is 87 378: the second point starts from key 1, 0.33 of
    // the way to key 2; the last stops t = 255 short of the last key.
    const Built built = Build(params, {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}});
    // The third point is at 2 x 87 378 = 174 756, which is key 2 and t = 170: green falls from 255
    // to 85 and blue rises to 169. The last is at 262 134, key 3 and t = 255; falling values round
    // down, so blue and alpha still reach 0.
    const ColorRGBA32 expected[4] = {{255, 255, 255, 255}, {170, 84, 0, 255}, {0, 85, 169, 170}, {0, 0, 0, 0}};
    const float u[4] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(built.vertices[2 * i].color, expected[i]);
        EXPECT_EQ(built.vertices[2 * i + 1].color, expected[i]);
        EXPECT_FLOAT_EQ(built.vertices[2 * i].u, u[i]);
    }
}

TEST(LineBuilder, PointsThatGiveNoDirectionAcrossTheViewGiveABandWithoutWidth)
{
    struct Case
    {
        const char* what;
        std::vector<Vector3f> points;
    };
    const Case cases[] = {
        {"two equal points", {{1, 1, 0}, {1, 1, 0}}},
        // The camera sits at (0, 0, 10): the line runs along its view.
        {"a line straight away from the camera", {{0, 0, 0}, {0, 0, -5}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Built built = Build(RedToHalfBlue(), c.points);
        // Both sides have to meet in one point. The comparison also fails on NaN, which is what
        // dividing a zero direction by its length would leave.
        for (size_t i = 0; i < built.vertices.size(); i += 2)
            EXPECT_EQ(built.vertices[i].position, built.vertices[i + 1].position);
    }
}

TEST(LineBuilder, LinesOfFewerThanTwoPointsWriteNothingAndLeaveTheBoundsAlone)
{
    const Vector3f one{4, 5, 6};
    struct Case
    {
        const char* what;
        const Vector3f* points;
        int count;
    };
    const Case cases[] = {{"no points", nullptr, 0}, {"one point", &one, 1}, {"a negative count", &one, -3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<LineVertex> vertices(4);
        // The fill pattern makes a stray write visible, since the buffer is compared byte for byte
        // with a copy taken before the call.
        std::memset(vertices.data(), 0xAB, vertices.size() * sizeof(LineVertex));
        const std::vector<LineVertex> untouched = vertices;
        BoundsMinMax bounds{{-1, -1, -1}, {1, 1, 1}};
        LineParameters params = RedToHalfBlue();
        params.outVertices = vertices.data();
        params.bounds = &bounds;
        BuildLineStrip(params, c.points, c.count, false);
        EXPECT_EQ(std::memcmp(vertices.data(), untouched.data(), vertices.size() * sizeof(LineVertex)), 0);
        EXPECT_EQ(bounds.min, (Vector3f{-1, -1, -1}));
        EXPECT_EQ(bounds.max, (Vector3f{1, 1, 1}));
    }
}

// The box grows with every point, first, middle and last, from whatever it
// held before; coincident points still give a finite band.
TEST(LineBuilder, TheBoundsTakeEveryPointIntoWhatTheyHeldBefore)
{
    struct Case
    {
        const char* what;
        std::vector<Vector3f> points;
        BoundsMinMax before;
        BoundsMinMax after;
    };
    // The boxes hold the points as passed in, not in view space: the first case ends at z from -4
    // to 1, not from -14 to -9. An empty box takes its extent from the points alone, while a
    // filled one can only grow.
    const Case cases[] = {
        {"the extremes in the middle",
         {{0, 0, 0}, {-3, 7, 1}, {5, -2, -4}, {1, 1, 1}},
         BoundsMinMax::Empty(),
         {{-3, -2, -4}, {5, 7, 1}}},
        {"the box already larger on some axes",
         {{0, 0, 0}, {2, 0, 0}},
         {{-1, -1, -1}, {1, 1, 1}},
         {{-1, -1, -1}, {2, 1, 1}}},
        {"three coincident points", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, BoundsMinMax::Empty(), {{1, 2, 3}, {1, 2, 3}}},
        {"the last two coincident", {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}}, BoundsMinMax::Empty(), {{0, 0, 0}, {2, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Built built;
        built.bounds = c.before;
        built.vertices.resize(c.points.size() * 2);
        LineParameters params = RedToHalfBlue();
        params.outVertices = built.vertices.data();
        params.bounds = &built.bounds;
        params.cameraMatrix = CameraMatrix();
        BuildLineStrip(params, c.points.data(), static_cast<int>(c.points.size()), false);
        EXPECT_EQ(built.bounds.min, c.after.min);
        EXPECT_EQ(built.bounds.max, c.after.max);
        for (size_t i = 0; i < built.vertices.size(); ++i)
        {
            SCOPED_TRACE(i);
            const Vector3f& position = built.vertices[i].position;
            EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y));
            // Vertices 2i and 2i + 1 belong to point i. The band spreads in x and y of view space
            // alone, so its depth is that of the point, moved by 10.
            EXPECT_EQ(position.z, c.points[i / 2].z - 10.0f);
        }
    }
}

TEST(LineBuilder, NegativeWidthsFlipTheSidesButNotV)
{
    LineParameters params = RedToHalfBlue();
    params.startWidth = -1.0f;
    params.endWidth = -1.0f;
    const Built built = Build(params, {{0, 0, 0}, {2, 0, 0}});
    // With a positive width the first vertex would lie at y = -0.5. The negative half width moves
    // it to 0.5, while v stays tied to the place in the pair.
    EXPECT_EQ(built.vertices[0].position, (Vector3f{0, 0.5f, -10}));
    EXPECT_EQ(built.vertices[0].v, 1.0f);
    EXPECT_EQ(built.vertices[1].position, (Vector3f{0, -0.5f, -10}));
    EXPECT_EQ(built.vertices[1].v, 0.0f);
}

// Past 21 846 points with two colours, or 87 382 with a gradient, the
// margin of three units would make the colour step negative: such lines
// still end on their last key and never read past it.
TEST(LineBuilder, VeryLongLinesStillEndWithinOneStepOfTheirLastKey)
{
    const ColorRGBA32 keys[5] = {{255, 255, 255, 255}, kRed, {0, 255, 0, 255}, kHalfBlue, {10, 20, 30, 40}};
    struct Case
    {
        const char* what;
        const ColorRGBA32* gradient;
        int count;
        ColorRGBA32 last;
    };
    // At 21 846 points the step is exactly 65 535 / 21 845 - 3 = 0, so adding steps alone would
    // leave the line on its first colour. At 30 000 points 65 535 / 29 999 is 2, and the margin
    // would take it to -1.
    const Case cases[] = {
        {"a gradient over 100 000 points", keys, 100000, keys[4]},
        {"two colours over 30 000 points", nullptr, 30000, kHalfBlue},
        {"two colours over 21 846 points", nullptr, 21846, kHalfBlue},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LineParameters params = RedToHalfBlue();
        params.gradient = c.gradient;
        std::vector<Vector3f> points(static_cast<size_t>(c.count));
        for (size_t i = 0; i < points.size(); ++i)
            points[i] = {static_cast<float>(i) * 0.01f, 0.0f, 0.0f};
        const Built built = Build(params, points);
        const ColorRGBA32 last = built.vertices.back().color;
        // One level of tolerance is needed because a line may stop at t = 255 of 256, where a blue
        // going from 0 to 255 reaches 254. The bytes are promoted to int before the subtraction,
        // so a difference below zero does not wrap.
        EXPECT_LE(std::abs(last.r - c.last.r), 1);
        EXPECT_LE(std::abs(last.g - c.last.g), 1);
        EXPECT_LE(std::abs(last.b - c.last.b), 1);
        EXPECT_LE(std::abs(last.a - c.last.a), 1);
        EXPECT_EQ(built.vertices[0].color, c.gradient != nullptr ? keys[0] : kRed);
    }
}

// Each byte moves by its difference times t / 256, rounded down. At t = 128 a rise from 0 gives
// 127, and a fall from 255 is 127.5, rounded to 127 as well, so both directions give 0x7F.
TEST(LineBuilder, ThePackedLerpMovesEveryByteByTOver256)
{
    // Little-endian words: red in the low byte.
    EXPECT_EQ(LerpPackedColor(0x00000000u, 0xFFFFFFFFu, 128), 0x7F7F7F7Fu);
    EXPECT_EQ(LerpPackedColor(0xFFFFFFFFu, 0x00000000u, 128), 0x7F7F7F7Fu);
    EXPECT_EQ(LerpPackedColor(0x11223344u, 0x55667788u, 0), 0x11223344u);
    // The length of (3, 4) is 5, which gives 0.6 and 0.8. A zero vector stays zero, and a line
    // without direction then gets a band without width.
    EXPECT_EQ(Normalize2D({3.0f, 4.0f}), (Vector2f{0.6f, 0.8f}));
    EXPECT_EQ(Normalize2D({0.0f, 0.0f}), (Vector2f{0.0f, 0.0f}));
    // The x and y of the cross product of (0, 0, -10) and (-2, 0, 0) are 0 and 20; brought to
    // length 1 and multiplied by 2 they give (0, 2).
    EXPECT_EQ(CalcLinePerpendicular({0, 0, -10}, {-2, 0, 0}, 2.0f), (Vector2f{0.0f, 2.0f}));
}
} // namespace
