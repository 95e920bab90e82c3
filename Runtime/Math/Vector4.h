#pragma once

#include <type_traits>

// Four floats: shader vector and colour property values.
struct Vector4f
{
    float x, y, z, w;

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    const float* GetPtr() const { return &x; }
    bool operator==(const Vector4f&) const = default;
};

static_assert(std::is_trivially_copyable_v<Vector4f> && sizeof(Vector4f) == 16);
