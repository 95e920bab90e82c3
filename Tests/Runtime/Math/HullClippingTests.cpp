#include "Runtime/Math/HullClipping.h"

#include "Tests/Runtime/Math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <vector>

namespace
{
const Plane kFrontOfX{{1, 0, 0}, 0.0f}; // x >= 0 is kept

const BoundsMinMax kCube{{-1, -1, -1}, {1, 1, 1}};

using Points = std::vector<Vector3f>;

Hull MakeHull(std::initializer_list<Points> polygons)
{
    Hull hull;
    for (const Points& polygon : polygons)
        hull.AddPolygon(polygon);
    return hull;
}

Hull MakeCubeHull(const BoundsMinMax& box)
{
    Hull hull;
    BuildFrustumHull(box.GetCorners(), hull);
    return hull;
}

bool HullInsideBox(const Hull& hull, const BoundsMinMax& box, float tolerance)
{
    for (const Vector3f& p : hull.points)
        if (p.x < box.min.x - tolerance || p.x > box.max.x + tolerance || p.y < box.min.y - tolerance ||
            p.y > box.max.y + tolerance || p.z < box.min.z - tolerance || p.z > box.max.z + tolerance)
            return false;
    return true;
}

TEST(HullClipping, FrustumHullFaces)
{
    FrustumCorners c;
    for (int i = 0; i < 8; ++i)
        c[i] = {float(i), 0, 0};
    Hull hull = MakeHull({{{9, 9, 9}}});
    BuildFrustumHull(c, hull);
    const int expected[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    ASSERT_EQ(6u, hull.GetPolygonCount());
    for (int face = 0; face < 6; ++face)
    {
        ASSERT_EQ(4u, hull.GetPolygon(face).size());
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_EQ(float(expected[face][corner]), hull.GetPolygon(face)[corner].x);
    }
}

TEST(HullClipping, ClipPolygonByPlane)
{
    const Points triangle = {{1, 0, 0}, {2, 1, 0}, {3, 0, 1}};
    const Points behind = {{-1, 0, 0}, {-2, 1, 0}, {-3, 0, 1}};
    const Points crossing = {{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0}};
    const struct
    {
        const char* name;
        Points polygon;
        Points expectedPolygon;
        std::vector<Vector3f> expectedCuts;
    } cases[] = {
        {"in front", triangle, {{2, 1, 0}, {3, 0, 1}, {1, 0, 0}}, {}},
        {"behind", behind, {}, {}},
        {"crossing", crossing, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}}, {{0, 0, 0}, {0, 2, 0}}},
        {"degenerate", {{1, 0, 0}, {2, 0, 0}}, {}, {}},
        // A corner on the plane counts as in front and is not a cut.
        {"touching", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, {}},
    };
    for (const auto& c : cases)
    {
        Points clipped;
        std::vector<Vector3f> cuts;
        ClipPolygonByPlane(c.polygon, kFrontOfX, clipped, cuts);
        EXPECT_EQ(c.expectedPolygon, clipped) << c.name;
        EXPECT_EQ(c.expectedCuts, cuts) << c.name;
    }
}

TEST(HullClipping, ClippingACubeThroughTheMiddleCapsIt)
{
    Hull hull = MakeCubeHull(kCube);
    HullClipBuffers buffers;
    ClipHullByPlanes(hull, kFrontOfX, buffers);
    // The x = -1 face vanishes, four faces are halved, and one cap closes the cut.
    ASSERT_EQ(6u, hull.GetPolygonCount());
    const std::span<const Vector3f> cap = hull.GetPolygon(5);
    ASSERT_EQ(4u, cap.size());
    for (const Vector3f& p : cap)
    {
        EXPECT_EQ(0.0f, p.x);
        EXPECT_EQ(1.0f, std::fabs(p.y));
        EXPECT_EQ(1.0f, std::fabs(p.z));
    }
    // Consecutive cap corners share an edge of the cube's face: they differ in one axis.
    for (size_t i = 0; i < cap.size(); ++i)
    {
        const Vector3f& a = cap[i];
        const Vector3f& b = cap[(i + 1) % cap.size()];
        EXPECT_EQ(1, (a.y != b.y) + (a.z != b.z)) << i;
    }
    EXPECT_TRUE(HullInsideBox(hull, {{0, -1, -1}, {1, 1, 1}}, 0.0f));

    Hull empty;
    ClipHullByPlanes(empty, kFrontOfX, buffers);
    EXPECT_EQ(0u, empty.GetPolygonCount());
}

TEST(HullClipping, ClipHullByBox)
{
    // Wholly inside the box: the same six polygons, each clip starting them
    // from their second corner (six clips turn a quadrilateral by two).
    const BoundsMinMax small{{-0.5f, -0.5f, -0.5f}, {0.5f, 0.25f, 0.5f}};
    Hull inside = MakeCubeHull(small);
    Hull expected;
    for (size_t i = 0; i < inside.GetPolygonCount(); ++i)
    {
        Points polygon(inside.GetPolygon(i).begin(), inside.GetPolygon(i).end());
        std::rotate(polygon.begin(), polygon.begin() + 2, polygon.end());
        expected.AddPolygon(polygon);
    }
    HullClipBuffers buffers;
    ClipHullByBox(inside, kCube, buffers);
    EXPECT_EQ(expected, inside);

    // Larger than the box on every side: the result is the box itself.
    Hull large = MakeCubeHull({{-3, -2, -4}, {2, 5, 3}});
    ClipHullByBox(large, kCube, buffers);
    EXPECT_EQ(6u, large.GetPolygonCount());
    EXPECT_TRUE(HullInsideBox(large, kCube, 1e-6f));

    // Wholly outside: everything is clipped away.
    Hull outside = MakeCubeHull({{3, 3, 3}, {4, 4, 4}});
    ClipHullByBox(outside, kCube, buffers);
    EXPECT_EQ(0u, outside.GetPolygonCount());
}

TEST(HullClipping, ExtrudeTowardsTheLight)
{
    const BoundsMinMax box{{-10, -10, -10}, {10, 10, 10}};
    const Hull hull = MakeHull({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{1, 1, 0}, {0, 1, 5}}});
    std::vector<Vector3f> points{{7, 7, 7}};
    // Light shining down -y: every point is extended up to y = 10.
    ExtrudeHullPointsToBox(points, hull, {0, -1, 0}, box);
    const std::vector<Vector3f> expected = {{0, 0, 0},  {1, 0, 0},  {1, 1, 0},  {1, 1, 0},  {0, 1, 5},
                                            {0, 10, 0}, {1, 10, 0}, {1, 10, 0}, {1, 10, 0}, {0, 10, 5}};
    EXPECT_EQ(expected, points);

    // Corners outside the box, on the far side from the light, get no exit point.
    const Hull away = MakeHull({{{0, -20, 0}}});
    ExtrudeHullPointsToBox(points, away, {0, 1, 0}, box);
    EXPECT_EQ(1u, points.size());
}

TEST(HullClipping, BuildClippedFrustumHull)
{
    const BoundsMinMax big{{-3, -3, -3}, {3, 3, 3}};
    std::vector<Vector3f> points;
    Hull hull;
    HullClipBuffers buffers;
    BuildClippedFrustumHull(big.GetCorners(), {0, 0, 1}, kCube, points, hull, buffers);
    ASSERT_EQ(6u, hull.GetPolygonCount());
    EXPECT_TRUE(HullInsideBox(hull, kCube, 1e-6f));
    const size_t cornerCount = hull.points.size();
    // Each corner plus where it leaves the box towards -z.
    ASSERT_EQ(2 * cornerCount, points.size());
    for (size_t i = cornerCount; i < points.size(); ++i)
        EXPECT_NEAR(-1.0f, points[i].z, 1e-6f);

    // The hull, the points and the buffers of the last frame are reused as
    // they are: the next build starts afresh.
    const Hull first = hull;
    const std::vector<Vector3f> firstPoints = points;
    BuildClippedFrustumHull(big.GetCorners(), {0, 0, 1}, kCube, points, hull, buffers);
    EXPECT_EQ(first, hull);
    EXPECT_EQ(firstPoints, points);
}

TEST(HullClipping, NearlyEqualPoints)
{
    const struct
    {
        double a, b;
        bool equal;
    } cases[] = {{5, 5, true},      {1000, 1000.9, true}, {1000, 1001.1, false},
                 {0, 0.0009, true}, {0, 0.0011, false},   {-1000, -1000.9, true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.equal, NearlyEqualRelative(c.a, c.b, 0.001)) << c.a << " " << c.b;

    const std::vector<Vector3f> points = {{1, 2, 3}, {4, 5, 6}, {4, 5, 6.0001f}};
    EXPECT_EQ(1, FindNearlyEqualPoint(points, {4.0001f, 5, 6}));
    EXPECT_EQ(-1, FindNearlyEqualPoint(points, {4, 5, 7}));

    std::vector<HullCut> cuts = {{{{{0, 0, 0}, {1, 0, 0}}}, 2}, {{{{1, 0, 0}, {1, 1, 0}}}, 2}, {{{{5, 5, 5}}}, 1}};
    EXPECT_EQ(1, FindEdgeWithPoint(cuts, {1, 1, 0}));
    EXPECT_EQ((std::array<Vector3f, 2>{{{1, 0, 0}, {1, 1, 0}}}), cuts.back().points);
    EXPECT_EQ(-1, FindEdgeWithPoint(cuts, {5, 5, 5})) << "cuts that are not edges are skipped";
}
} // namespace
