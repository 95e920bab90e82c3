/*
 * Checks box, sphere, plane, ray and segment queries against results worked out by hand. Apart
 * from the box and sphere overlaps, the tests walk a local table of inputs and expected results.
 * Where a query writes output parameters, they are compared only after it reports success, so
 * their content after a miss is left open. Numbers are compared for exact equality, so even a
 * change in rounding can fail a test.
 */
#include "Runtime/Math/Intersection.h"

#include "Tests/Runtime/Math/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Centre and half extents, not two corners: the box spans -1 to 1 on each axis.
const AABB kUnitBox{{0, 0, 0}, {1, 1, 1}};

TEST(Intersection, ClosestPointAndDistance)
{
    const struct
    {
        Vector3f p, closest;
        // Squared distance. The point (-2, 3, 0.5) lies 1 outside in x and 2 outside in y, giving
        // 1 + 4 = 5.
        float sqrDistance;
    } cases[] = {
        {{0.3f, -0.2f, 0.9f}, {0.3f, -0.2f, 0.9f}, 0.0f},
        {{3, 0, 0}, {1, 0, 0}, 4.0f},
        {{-2, 3, 0.5f}, {-1, 1, 0.5f}, 5.0f},
        {{2, 2, -2}, {1, 1, -1}, 3.0f},
    };
    for (const auto& c : cases)
    {
        const ClosestPointResult result = ClosestPointOnAABB(c.p, kUnitBox);
        EXPECT_EQ(c.closest, result.point);
        EXPECT_EQ(c.sqrDistance, result.sqrDistance);
        EXPECT_EQ(c.sqrDistance, SqrDistancePointAABB(c.p, kUnitBox));
    }
}

TEST(Intersection, BoxesAndSpheresTouchingDoNotIntersect)
{
    // The centres are 2 apart and the half extents add up to 1 + 1 = 2, so the faces only touch.
    // Overlap needs a strictly smaller distance, such as 1.9 in the next case.
    EXPECT_FALSE(IntersectAABBAABB(kUnitBox, {{2, 0, 0}, {1, 1, 1}}));
    EXPECT_TRUE(IntersectAABBAABB(kUnitBox, {{1.9f, 0.5f, -0.5f}, {1, 1, 1}}));
    EXPECT_FALSE(IntersectAABBAABB(kUnitBox, {{0, 0, 3}, {1, 1, 1}}));

    // The nearest box point is (1, 0, 0), at distance 2 from the sphere's centre. A radius of
    // exactly 2 only touches.
    EXPECT_FALSE(IntersectAABBSphere(kUnitBox, {{3, 0, 0}, 2.0f}));
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, {{3, 0, 0}, 2.001f}));
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, {{0, 0, 0}, 0.1f}));
}

TEST(Intersection, PlaneMask)
{
    // A point's signed distance is dot(normal, point) + d, and this box reaches 1 to either side
    // of its centre. For the third plane the centre is at -3 and the nearest corner still at -2,
    // so the whole box is behind.
    const Plane planes[] = {
        {{1, 0, 0}, 5.0f},   // box wholly in front
        {{1, 0, 0}, 0.5f},   // straddles
        {{-1, 0, 0}, -3.0f}, // box wholly behind
    };
    const struct
    {
        // Bit i switches on planes[i]. Mask 3 leaves the rejecting third plane out, masks 4 and 7
        // include it, and mask 0 tests nothing and so accepts the box.
        uint32_t mask;
        bool expected;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, true}, {4, false}, {7, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, IntersectAABBPlaneMask(kUnitBox, planes, c.mask)) << c.mask;
}

TEST(Intersection, RayAABB)
{
    const struct
    {
        Ray ray;
        bool hit;
        // Measured in multiples of the direction, which need not have unit length: direction (2,
        // 0, 0) from x = -5 gives (-1 + 5) / 2 = 2 and (1 + 5) / 2 = 3. An origin inside the box
        // gives a negative tNear.
        float tNear, tFar;
    } cases[] = {
        {{{-5, 0, 0}, {1, 0, 0}}, true, 4.0f, 6.0f},
        {{{-5, 0, 0}, {2, 0, 0}}, true, 2.0f, 3.0f},
        {{{0, 0, 0}, {0, 0, 1}}, true, -1.0f, 1.0f},
        {{{-5, 0, 0}, {-1, 0, 0}}, false, 0, 0},
        // Parallel to the y and z slabs and outside the y slab.
        {{{-5, 2, 0}, {1, 0, 0}}, false, 0, 0},
        // Parallel and exactly on a face, with either sign of zero.
        {{{-5, 1, 0}, {1, 0, 0}}, true, 4.0f, 6.0f},
        {{{-5, -1, 0}, {1, -0.0f, 0}}, true, 4.0f, 6.0f},
        {{{-5, -4, 0}, {1, 1, 0}}, true, 4.0f, 5.0f},
        {{{-5, 0, 0}, {1, std::nanf(""), 0}}, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        float tNear = -99.0f, tFar = -99.0f;
        ASSERT_EQ(c.hit, IntersectRayAABB(c.ray, kUnitBox, tNear, tFar)) << c.ray.origin.y << " " << c.ray.direction.y;
        if (c.hit)
        {
            EXPECT_EQ(c.tNear, tNear);
            EXPECT_EQ(c.tFar, tFar);
            float nearOnly = 0.0f;
            EXPECT_TRUE(IntersectRayAABBNear(c.ray, kUnitBox, nearOnly));
            EXPECT_EQ(c.tNear, nearOnly);
        }
    }
}

TEST(Intersection, SegmentPlane)
{
    const Plane plane{{0, 1, 0}, -1.0f}; // y = 1
    const struct
    {
        Vector3f p0, p1;
        bool hit;
        Vector3f point;
    } cases[] = {
        {{0, 0, 0}, {0, 2, 0}, true, {0, 1, 0}}, {{3, 0, 0}, {3, 1, 0}, true, {3, 1, 0}}, // t = 1 exactly
        {{0, 1, 0}, {5, 1, 0}, false, {}},                                                // in the plane
        {{0, 0, 0}, {0, 0.5f, 0}, false, {}},                                             // does not reach it
        {{0, 2, 0}, {0, 3, 0}, false, {}},                                                // behind the start
    };
    for (const auto& c : cases)
    {
        // The point is compared only on a hit, so what a miss leaves in it is not pinned.
        Vector3f point{9, 9, 9};
        ASSERT_EQ(c.hit, IntersectSegmentPlane(c.p0, c.p1, plane, point));
        if (c.hit)
        {
            EXPECT_EQ(c.point, point);
        }
    }
}

TEST(Intersection, ClipRayParameterRange)
{
    const struct
    {
        // Each row stands for the constraint denominator * t <= numerator. A negative denominator
        // can raise tNear, a positive one can lower tFar: -2t <= -4 means t >= 2, and 2t <= 8
        // means t <= 4.
        double tNear, tFar, denominator, numerator;
        bool result;
        double expectedNear, expectedFar;
    } cases[] = {
        {0, 10, -2, -4, true, 2, 10},     // entering at t = 2
        {0, 10, -2, 4, true, 0, 10},      // entering behind tNear
        {0, 1, -1, -5, false, 0, 1},      // enters after tFar
        {0, 10, 2, 8, true, 0, 4},        // leaving at t = 4
        {5, 10, 2, 8, false, 5, 10},      // leaves before tNear
        {0, 10, 0, 1, true, 0, 10},       // parallel, inside
        {0, 10, 1e-12, -1, false, 0, 10}, // parallel, outside
    };
    for (const auto& c : cases)
    {
        double tNear = c.tNear, tFar = c.tFar;
        EXPECT_EQ(c.result, ClipRayParameterRange(tNear, tFar, c.denominator, c.numerator));
        if (c.result)
        {
            EXPECT_EQ(c.expectedNear, tNear);
            EXPECT_EQ(c.expectedFar, tFar);
        }
    }
}

TEST(Intersection, SegmentAABBClipFindsTheExit)
{
    // Given by its corners, this is the same cube as kUnitBox.
    const BoundsMinMax box{{-1, -1, -1}, {1, 1, 1}};
    const struct
    {
        // The direction's length does not limit the exit: from (-5, 0, 0) along (1, 0, 0) the far
        // face is reached at t = 6 and still counts. A box behind the origin is a miss.
        Vector3f origin, direction;
        bool hit;
        Vector3f exit;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, true, {0, 0, 1}},       {{0.5f, 0, 0}, {-2, 0, 0}, true, {-1, 0, 0}},
        {{0, 0.5f, 0}, {1, 1, 0}, true, {0.5f, 1, 0}}, {{-5, 0, 0}, {1, 0, 0}, true, {1, 0, 0}},
        {{-5, 0, 0}, {-1, 0, 0}, false, {}},           {{0, 5, 0}, {1, 0, 0}, false, {}},
    };
    for (const auto& c : cases)
    {
        Vector3f exit{9, 9, 9};
        ASSERT_EQ(c.hit, IntersectSegmentAABBClip(c.origin, c.direction, box, exit));
        if (c.hit)
        {
            EXPECT_EQ(c.exit, exit);
        }
    }
}
} // namespace
