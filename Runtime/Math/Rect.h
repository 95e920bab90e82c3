#pragma once

#include "Runtime/Math/MathUtility.h"

#include <type_traits>

// x and y are the minimum corner.
struct Rectf
{
    float x, y, width, height;

    bool operator==(const Rectf&) const = default;

    void Reset() { x = y = width = height = 0.0f; }

    // Intersects in place. An empty intersection keeps its clipped corner with
    // zero width or height.
    void Clip(const Rectf& other)
    {
        const float right = MinOf(x + width, other.x + other.width);
        const float top = MinOf(y + height, other.y + other.height);
        x = MaxOf(x, other.x);
        y = MaxOf(y, other.y);
        width = MaxOf(right - x, 0.0f);
        height = MaxOf(top - y, 0.0f);
    }
};

static_assert(std::is_trivially_copyable_v<Rectf> && sizeof(Rectf) == 16);
