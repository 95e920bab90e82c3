/*
 * A centre and radius packed into 16 contiguous bytes and compared exactly, without tolerance.
 */
#pragma once

#include "Runtime/Math/Vector3.h"

#include <type_traits>

struct Sphere
{
    Vector3f center;
    float radius;

    bool operator==(const Sphere&) const = default;
};

static_assert(std::is_trivially_copyable_v<Sphere> && sizeof(Sphere) == 16);
