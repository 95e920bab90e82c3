/*
 * A pair of floats packed into 8 bytes, with component-wise sum, difference and scaling that
 * return new values and leave their operands unchanged.
 */
#pragma once

#include <type_traits>

struct Vector2f
{
    float x, y;

    bool operator==(const Vector2f&) const = default;
};

static_assert(std::is_trivially_copyable_v<Vector2f> && sizeof(Vector2f) == 8);

inline Vector2f operator+(const Vector2f& a, const Vector2f& b)
{
    return {a.x + b.x, a.y + b.y};
}
inline Vector2f operator-(const Vector2f& a, const Vector2f& b)
{
    return {a.x - b.x, a.y - b.y};
}
inline Vector2f operator*(const Vector2f& v, float s)
{
    return {v.x * s, v.y * s};
}
