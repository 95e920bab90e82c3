#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Sphere.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// Distance and intersection tests between points, boxes, spheres, rays and
// planes. Boxes touching only at their borders do not intersect; points on a
// border are inside.

struct ClosestPointResult
{
    Vector3f point;
    float sqrDistance;
};

// The nearest point of the box and its squared distance; a point inside the
// box is returned unchanged with distance 0.
ClosestPointResult ClosestPointOnAABB(const Vector3f& p, const AABB& box);
// 0 inside the box.
float SqrDistancePointAABB(const Vector3f& p, const AABB& box);

// The distance of the centers is strictly below the sum of the extents on
// every axis.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// A sphere that only touches the box does not intersect it.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);

// False as soon as the box lies wholly behind one of the planes selected by
// planeMask (bit i selects planes[i]); true otherwise, also for mask 0.
// planes must hold an entry for the highest bit set. Frustum tests pass 63
// for all six planes and 15 for the four sides. Inline: culling calls it for
// every box, and with the mask known the plane loop unrolls.
inline bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, uint32_t planeMask)
{
    for (uint32_t index = 0; planeMask != 0; ++index, planeMask >>= 1)
    {
        if ((planeMask & 1u) == 0)
            continue;
        const Plane& plane = planes[index];
        const float distance = plane.GetDistanceToPoint(box.m_Center);
        const float reach = Dot(box.m_Extent, Abs(plane.normal));
        if (distance + reach < 0.0f)
            return false;
    }
    return true;
}

// Slab test. On a hit stores the ray parameters where the ray enters and
// leaves the box; outNear is negative when the origin lies inside. A ray
// parallel to a slab hits only when its origin lies within that slab (borders
// included). NaN inputs miss.
bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outNear, float& outFar);
bool IntersectRayAABBNear(const Ray& ray, const AABB& box, float& outNear);

// The point where the segment p0..p1 crosses the plane, ends included; false
// when the segment is (nearly) parallel to the plane or does not reach it.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint);

// One step of parametric line clipping against the half space
// denominator·t <= numerator: narrows [tNear, tFar] and returns false when it
// becomes empty.
bool ClipRayParameterRange(double& tNear, double& tFar, double denominator, double numerator);

// The point where the ray from origin along direction leaves the box; false
// when the ray misses it.
bool IntersectSegmentAABBClip(const Vector3f& origin, const Vector3f& direction, const BoundsMinMax& box,
                              Vector3f& outPoint);
