#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector3.h"

#include <array>

// The planes of a view frustum, in the order ExtractProjectionPlanes returns them.
enum FrustumPlane
{
    kFrustumPlaneLeft = 0,
    kFrustumPlaneRight = 1,
    kFrustumPlaneBottom = 2,
    kFrustumPlaneTop = 3,
    kFrustumPlaneNear = 4,
    kFrustumPlaneFar = 5,
    kFrustumPlaneCount = 6
};

using FrustumPlanes = std::array<Plane, kFrustumPlaneCount>;
// Corner order: the near face (-1, -1), (1, -1), (1, 1), (-1, 1) in x and y,
// then the far face in the same order; the same walk as
// BoundsMinMax::GetCorners.
using FrustumCorners = std::array<Vector3f, 8>;

// The six normalised planes of the view volume of m. With m a
// view-projection matrix, a world point is inside the frustum when it is in
// front of all six.
FrustumPlanes ExtractProjectionPlanes(const Matrix4x4f& m);

// The corners (±1, ±1, ±1) of the canonical view volume projected through m;
// callers pass the inverse of a view-projection matrix. A corner with w = 0
// comes out as (0, 0, 0).
FrustumCorners GetFrustumCorners(const Matrix4x4f& m);

// The slice between the fractions t0 and t1 of every near-far edge.
FrustumCorners LerpFrustumCorners(const FrustumCorners& corners, float t0, float t1);

// The six inward-facing planes of a box, in the order bottom (+y), top (-y),
// left (+x), right (-x), back (+z), front (-z).
FrustumPlanes BoxToPlanes(const BoundsMinMax& box);
