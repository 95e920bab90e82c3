/*
 * Closest-point, overlap and line-hit queries. Clamping a point to the box yields the squared
 * distance, which in turn decides the sphere test without a square root. Both ray tests narrow a
 * parameter interval until it is empty or the whole box is processed: one goes slab by slab in
 * float, the other face by face in double through ClipRayParameterRange. Ray parameters count in
 * multiples of the direction vector, which need not have unit length.
 */
#include "Runtime/Math/Intersection.h"

#include <cmath>
#include <limits>
#include <utility>

ClosestPointResult ClosestPointOnAABB(const Vector3f& p, const AABB& box)
{
    const float point[3] = {p.x, p.y, p.z};
    const float center[3] = {box.m_Center.x, box.m_Center.y, box.m_Center.z};
    const float extent[3] = {box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    float offset[3];
    float sqrDistance = 0.0f;
    // Clamps the offset from the center on each axis and sums the squared overshoot. With center
    // 0, extent 1 and p = (3, 0, -2) the overshoots are 2 and -1, giving the point (1, 0, -1) and
    // a squared distance of 5.
    for (int axis = 0; axis < 3; ++axis)
    {
        float r = point[axis] - center[axis];
        if (r < -extent[axis])
        {
            const float excess = r + extent[axis];
            sqrDistance += excess * excess;
            r = -extent[axis];
        }
        else if (r > extent[axis])
        {
            const float excess = r - extent[axis];
            sqrDistance += excess * excess;
            r = extent[axis];
        }
        offset[axis] = r;
    }
    // Returning p itself avoids the rounding that center + (p - center) could introduce.
    if (sqrDistance == 0.0f)
        return {p, 0.0f};
    return {box.m_Center + Vector3f{offset[0], offset[1], offset[2]}, sqrDistance};
}

float SqrDistancePointAABB(const Vector3f& p, const AABB& box)
{
    return ClosestPointOnAABB(p, box).sqrDistance;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    const Vector3f distance = Abs(a.m_Center - b.m_Center);
    const Vector3f reach = a.m_Extent + b.m_Extent;
    return distance.x < reach.x && distance.y < reach.y && distance.z < reach.z;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return SqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

bool IntersectRayAABB(const Ray& ray, const AABB& box, float& outNear, float& outFar)
{
    const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    const float center[3] = {box.m_Center.x, box.m_Center.y, box.m_Center.z};
    const float extent[3] = {box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};

    float tNear = -std::numeric_limits<float>::infinity();
    float tFar = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis)
    {
        const float c = center[axis] - origin[axis];
        if (direction[axis] == 0.0f)
        {
            // Parallel to the slab: 1/0 would give inf·0 = NaN for an origin on
            // a face, and the sign of a zero would decide the result.
            if (!(c - extent[axis] <= 0.0f && c + extent[axis] >= 0.0f))
                return false;
            continue;
        }
        const float inverse = 1.0f / direction[axis];
        // For origin -5, direction 2 and a box from -1 to 1, c is 5, so t1 = 0.5 * 4 = 2 and t2 =
        // 0.5 * 6 = 3.
        float t1 = inverse * (c - extent[axis]);
        float t2 = inverse * (c + extent[axis]);
        // Must come before MaxOf and MinOf, which would drop a NaN in the second argument and
        // carry on as if this slab set no limit.
        if (std::isnan(t1) || std::isnan(t2))
            return false;
        if (t1 > t2)
            std::swap(t1, t2);
        tNear = MaxOf(tNear, t1);
        tFar = MinOf(tFar, t2);
        if (tFar < tNear || tFar < 0.0f)
            return false;
    }
    outNear = tNear;
    outFar = tFar;
    return true;
}

bool IntersectRayAABBNear(const Ray& ray, const AABB& box, float& outNear)
{
    float tFar;
    return IntersectRayAABB(ray, box, outNear, tFar);
}

bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f delta = p1 - p0;
    const float denominator = Dot(plane.normal, delta);
    // The negated comparisons here and below also reject NaN. The limit applies to the
    // unnormalized delta, so a very short segment fails as well.
    if (!(std::fabs(denominator) >= 0.000001f))
        return false;
    const float t = (-Dot(plane.normal, p0) - plane.d) / denominator;
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    outPoint = p0 + delta * t;
    return true;
}

bool ClipRayParameterRange(double& tNear, double& tFar, double denominator, double numerator)
{
    // Dividing by a negative denominator reverses the inequality, so t is a lower bound; a
    // positive one gives an upper bound. A range shrunk to a single point still counts.
    if (denominator < -1e-10)
    {
        const double t = numerator / denominator;
        if (t > tFar)
            return false;
        if (t > tNear)
            tNear = t;
        return true;
    }
    if (denominator > 1e-10)
    {
        const double t = numerator / denominator;
        if (t < tNear)
            return false;
        if (t < tFar)
            tFar = t;
        return true;
    }
    // With a denominator this close to zero the condition no longer depends on t.
    return numerator >= 0.0;
}

bool IntersectSegmentAABBClip(const Vector3f& origin, const Vector3f& direction, const BoundsMinMax& box,
                              Vector3f& outPoint)
{
    const Vector3f& o = origin;
    const Vector3f& v = direction;
    // Each row is one face of the box as (denominator, numerator).
    const double faces[6][2] = {
        {-v.z, double(o.z) - box.min.z}, {v.z, double(box.max.z) - o.z},  {-v.y, double(o.y) - box.min.y},
        {v.y, double(box.max.y) - o.y},  {-v.x, double(o.x) - box.min.x}, {v.x, double(box.max.x) - o.x},
    };
    // Starting at 0 excludes what lies behind the origin. Going from 0 along direction 1 through a
    // box from 2 to 5, the min face gives -2 / -1 = 2 and the max face 5 / 1 = 5, so the exit is
    // at 5.
    double tNear = 0.0;
    double tFar = 1e30;
    for (const auto& face : faces)
        if (!ClipRayParameterRange(tNear, tFar, face[0], face[1]))
            return false;
    outPoint = o + v * static_cast<float>(tFar);
    return true;
}
