/*
 * Derives frustum planes and corners from a matrix, slices the corners and turns a box into
 * planes. Plane normals point inward throughout, but ExtractProjectionPlanes follows FrustumPlane
 * while BoxToPlanes has its own order, so a plane index is valid for one of them only.
 */
#include "Runtime/Math/Frustum.h"

namespace
{
Plane MakeNormalizedPlane(float nx, float ny, float nz, float d)
{
    Plane plane{{nx, ny, nz}, d};
    plane.Normalize();
    return plane;
}
} // namespace

FrustumPlanes ExtractProjectionPlanes(const Matrix4x4f& m)
{
    FrustumPlanes planes;
    const int r3 = 3;
    // Inside means -w <= x <= w, and likewise for y and z: row 3 plus row 0 gives w + x >= 0, the
    // difference w - x >= 0.
    for (int axis = 0; axis < 3; ++axis)
    {
        // Planes 2·axis and 2·axis + 1 are row 3 plus and minus row axis.
        planes[2 * axis] = MakeNormalizedPlane(m.Get(r3, 0) + m.Get(axis, 0), m.Get(r3, 1) + m.Get(axis, 1),
                                               m.Get(r3, 2) + m.Get(axis, 2), m.Get(r3, 3) + m.Get(axis, 3));
        planes[2 * axis + 1] = MakeNormalizedPlane(m.Get(r3, 0) - m.Get(axis, 0), m.Get(r3, 1) - m.Get(axis, 1),
                                                   m.Get(r3, 2) - m.Get(axis, 2), m.Get(r3, 3) - m.Get(axis, 3));
    }
    return planes;
}

FrustumCorners GetFrustumCorners(const Matrix4x4f& m)
{
    const BoundsMinMax canonical{{-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}};
    FrustumCorners corners = canonical.GetCorners();
    for (Vector3f& corner : corners)
    {
        // Copied so that the projection does not read its input from the corner it is writing.
        const Vector3f canonicalCorner = corner;
        m.ProjectPointPerspective(canonicalCorner, corner);
    }
    return corners;
}

FrustumCorners LerpFrustumCorners(const FrustumCorners& corners, float t0, float t1)
{
    FrustumCorners out;
    for (int i = 0; i < 4; ++i)
    {
        // Corner i + 4 is the far end of near corner i's edge: with t0 = 0.25 and t1 = 0.5, an
        // edge from z = 0 to z = 8 is cut to 2..4.
        out[i] = Lerp(corners[i], corners[i + 4], t0);
        out[i + 4] = Lerp(corners[i], corners[i + 4], t1);
    }
    return out;
}

FrustumPlanes BoxToPlanes(const BoundsMinMax& box)
{
    // Each offset puts zero on its face: min.y = 2 gives y - 2, and max.y = 5 gives 5 - y.
    return {{MakeNormalizedPlane(0.0f, 1.0f, 0.0f, -box.min.y), MakeNormalizedPlane(0.0f, -1.0f, 0.0f, box.max.y),
             MakeNormalizedPlane(1.0f, 0.0f, 0.0f, -box.min.x), MakeNormalizedPlane(-1.0f, 0.0f, 0.0f, box.max.x),
             MakeNormalizedPlane(0.0f, 0.0f, 1.0f, -box.min.z), MakeNormalizedPlane(0.0f, 0.0f, -1.0f, box.max.z)}};
}
