#pragma once

#include "Runtime/Math/Vector3.h"

#include <type_traits>

// A point p is in front of (inside) the plane when normal·p + d >= 0.
struct Plane
{
    Vector3f normal;
    float d;

    bool operator==(const Plane&) const = default;

    // Signed distance scaled by the normal's length.
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + d; }

    // Scales normal and d by the reciprocal of the normal's length.
    void Normalize()
    {
        const float inverseLength = 1.0f / Magnitude(normal);
        normal *= inverseLength;
        d *= inverseLength;
    }
};

static_assert(std::is_trivially_copyable_v<Plane> && sizeof(Plane) == 16);
