#pragma once

#include "Runtime/Math/Vector3.h"

#include <type_traits>

// The direction need not be of unit length.
struct Ray
{
    Vector3f origin;
    Vector3f direction;

    bool operator==(const Ray&) const = default;
};

static_assert(std::is_trivially_copyable_v<Ray> && sizeof(Ray) == 24);
