/*
 * Checks the planes and corners derived from a camera's view-projection matrix, and the planes of
 * a plain box. Planes come from the matrix itself and corners from its inverse, so the fixture
 * prepares both. A point is inside when its distance to all six planes is not negative.
 */
#include "Runtime/Math/Frustum.h"

#include "Runtime/Math/Quaternion.h"
#include "Tests/Runtime/Math/MathTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A camera at (1, 2, 3) looking down -z, 90 degrees, square, near 1, far 3.
struct CameraFixture
{
    Matrix4x4f projection, view, viewProjection, inverseViewProjection;

    CameraFixture()
    {
        projection.SetPerspective(90.0f, 1.0f, 1.0f, 3.0f);
        view.SetTRInverse({1, 2, 3}, kIdentityQuaternionf);
        // The view must act first, so it stands on the right of the product.
        viewProjection = MultiplyMatrices4x4(projection, view);
        InvertMatrix4x4(viewProjection, inverseViewProjection);
    }
};

TEST(Frustum, PlanesContainExactlyTheViewVolume)
{
    const CameraFixture camera;
    const FrustumPlanes planes = ExtractProjectionPlanes(camera.viewProjection);
    for (const Plane& plane : planes)
        EXPECT_NEAR(1.0f, Magnitude(plane.normal), 1e-6f);
    // The camera itself lies one unit in front of the near plane, outside.
    EXPECT_NEAR(-1.0f, planes[kFrustumPlaneNear].GetDistanceToPoint({1, 2, 3}), 1e-5f);
    // This point lies 4 units ahead of the camera, one beyond the far plane at 3.
    EXPECT_NEAR(-1.0f, planes[kFrustumPlaneFar].GetDistanceToPoint({1, 2, -1}), 1e-5f);

    const struct
    {
        Vector3f point;
        // At 90 degrees the half-width equals the depth: at z = 1 the depth is 2, so x runs from
        // -1 to 3 and 3.1 is outside.
        bool inside;
    } cases[] = {{{1, 2, 1}, true},     {{1, 2, 2.5f}, false},   {{1, 2, -0.5f}, false},
                 {{3.1f, 2, 1}, false}, {{1.9f, 2.9f, 1}, true}, {{1, 0.5f, 0.5f}, true}};
    for (const auto& c : cases)
    {
        bool inside = true;
        for (const Plane& plane : planes)
            inside = inside && plane.GetDistanceToPoint(c.point) >= 0.0f;
        EXPECT_EQ(c.inside, inside) << c.point.x << ", " << c.point.y << ", " << c.point.z;
    }
}

TEST(Frustum, CornersAndSlices)
{
    const CameraFixture camera;
    const FrustumCorners corners = GetFrustumCorners(camera.inverseViewProjection);
    // The first four corners are the near face, depth 1 and half-width 1, and the last four the
    // far face, depth 3 and half-width 3.
    const FrustumCorners expected = {
        {{0, 1, 2}, {2, 1, 2}, {2, 3, 2}, {0, 3, 2}, {-2, -1, 0}, {4, -1, 0}, {4, 5, 0}, {-2, 5, 0}}};
    for (int i = 0; i < 8; ++i)
        EXPECT_VECTOR_NEAR(expected[i], corners[i], 1e-5f);

    const FrustumCorners whole = LerpFrustumCorners(corners, 0.0f, 1.0f);
    EXPECT_EQ(corners, whole);
    const FrustumCorners middle = LerpFrustumCorners(corners, 0.5f, 0.5f);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Lerp(corners[i], corners[i + 4], 0.5f), middle[i]);
        // Equal start and end fractions give a slice of no thickness.
        EXPECT_EQ(middle[i], middle[i + 4]);
    }

    // w = x + 1: the corners with x = -1 have no projection and come out as zero.
    Matrix4x4f divideByX = kIdentityMatrix4x4f;
    divideByX.Get(3, 0) = 1.0f;
    const FrustumCorners projected = GetFrustumCorners(divideByX);
    for (int i : {0, 3, 4, 7})
        EXPECT_EQ(kZeroVector3f, projected[i]);
    // The corner (1, -1, -1) has w = 2, which halves it.
    EXPECT_EQ((Vector3f{0.5f, -0.5f, -0.5f}), projected[1]);
}

TEST(Frustum, BoxToPlanesFaceInwards)
{
    const BoundsMinMax box{{-1, 2, 3}, {4, 5, 6}};
    const FrustumPlanes planes = BoxToPlanes(box);
    // With inward normals each offset follows from normal * p + d >= 0: y >= 2 gives -2 and y <= 5
    // gives 5.
    const FrustumPlanes expected = {
        {{{0, 1, 0}, -2}, {{0, -1, 0}, 5}, {{1, 0, 0}, 1}, {{-1, 0, 0}, 4}, {{0, 0, 1}, -3}, {{0, 0, -1}, 6}}};
    EXPECT_EQ(expected, planes);
}
} // namespace
