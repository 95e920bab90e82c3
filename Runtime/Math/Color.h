#pragma once

#include <cstdint>
#include <type_traits>

// Four float channels, nominally 0 to 1 and never clamped.
struct ColorRGBA
{
    float r, g, b, a;

    bool operator==(const ColorRGBA&) const = default;
};

// Four byte channels, r, g, b, a in this order in memory.
struct ColorRGBA32
{
    uint8_t r, g, b, a;

    bool operator==(const ColorRGBA32&) const = default;

    // Blue byte first: the vertex colour order of devices that set
    // GraphicsCaps::swapVertexColorBytes.
    ColorRGBA32 RedBlueSwapped() const { return {b, g, r, a}; }

    // Each byte divided by 255.
    ColorRGBA ToColorRGBA() const;
    // Each channel clamped to 0..1 and rounded to the nearest byte, halves to even.
    static ColorRGBA32 FromColorRGBA(const ColorRGBA& color);
};

static_assert(std::is_trivially_copyable_v<ColorRGBA> && sizeof(ColorRGBA) == 16);
static_assert(std::is_trivially_copyable_v<ColorRGBA32> && sizeof(ColorRGBA32) == 4);

// t·b + (1 - t)·a per channel; t is not clamped.
inline ColorRGBA Lerp(const ColorRGBA& a, const ColorRGBA& b, float t)
{
    const float s = 1.0f - t;
    return {t * b.r + s * a.r, t * b.g + s * a.g, t * b.b + s * a.b, t * b.a + s * a.a};
}
