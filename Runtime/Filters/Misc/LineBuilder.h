#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>
#include <type_traits>

// What a polyline band is built from: where it goes, its camera, widths and
// colours. Lines and trails each keep one and fill the pointers and the
// camera matrix before every build; only the widths and the two colours are
// stored (by the line renderer, as "LineParameters").
struct LineParameters
{
    static constexpr int kGradientKeyCount = 5;

    // 2n strip vertices are written here; borrowed for the build.
    void* outVertices = nullptr;
    // Grown with every input point; borrowed for the build.
    BoundsMinMax* bounds = nullptr;
    // kGradientKeyCount colours from the first point to the last, or null
    // for the two colours below. Borrowed for the build.
    const ColorRGBA32* gradient = nullptr;
    ColorRGBA32 startColor{255, 255, 255, 255};
    ColorRGBA32 endColor{255, 255, 255, 255};
    // World to camera of the camera drawing the band.
    Matrix4x4f cameraMatrix = kIdentityMatrix4x4f;
    float startWidth = 1.0f;
    float endWidth = 1.0f;

    static const char* GetTypeString() { return "LineParameters"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(startWidth, "startWidth", kFieldFlagSetting);
        transfer.Transfer(endWidth, "endWidth", kFieldFlagSetting);
        transfer.Transfer(startColor, "m_StartColor", kFieldFlagSetting);
        transfer.Transfer(endColor, "m_EndColor", kFieldFlagSetting);
    }
};

// One vertex of the band as the dynamic vertex buffer takes it (position,
// colour and uv): u runs along the line, v across it.
struct LineVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(std::is_trivially_copyable_v<LineVertex> && sizeof(LineVertex) == 24);

// The vector over its length; the zero vector stays zero.
Vector2f Normalize2D(const Vector2f& v);
// The x and y of a x b, normalised in 2D and scaled to length: the offset
// across a line seen from the camera at the origin.
Vector2f CalcLinePerpendicular(const Vector3f& a, const Vector3f& b, float length);

// Writes the camera-facing band through count points (count >= 2) as a
// triangle strip of 2·count LineVertex records at params.outVertices, already
// in camera space, and grows *params.bounds with the untransformed points.
// Fewer than two points write nothing and leave the bounds as they were.
// Widths are interpolated in float, colours in 8-bit fixed point; red and
// blue are exchanged when swapColorBytes says the device wants them so.
void BuildLineStrip(const LineParameters& params, const Vector3f* points, int count, bool swapColorBytes);

// Two packed colours taken apart for the lerp below: the terms that depend
// on the colours alone, so a run of points between the same two keys works
// them out once.
struct PackedColorPair
{
    uint32_t high;
    uint32_t highDelta;
    uint32_t low;
    uint32_t lowDelta;
};

inline PackedColorPair SplitPackedColors(uint32_t c0, uint32_t c1)
{
    const uint32_t high = c0 & 0xFF00FF00u;
    const uint32_t low = c0 & 0x00FF00FFu;
    return {high, ((c1 >> 8) & 0x00FF00FFu) - (high >> 8), low, (c1 & 0x00FF00FFu) - low};
}

// LerpPackedColor(c0, c1, t) for the pair of c0 and c1.
inline uint32_t LerpPackedPair(const PackedColorPair& pair, uint32_t t)
{
    const uint32_t hi = (pair.high + pair.highDelta * t) & 0xFF00FF00u;
    const uint32_t lo = (pair.low + ((pair.lowDelta * t) >> 8)) & 0x00FF00FFu;
    return hi | lo;
}

// The packed colour a fraction t/256 of the way from c0 to c1, two bytes
// per integer operation, wrapping as unsigned 32-bit arithmetic does.
inline uint32_t LerpPackedColor(uint32_t c0, uint32_t c1, uint32_t t)
{
    return LerpPackedPair(SplitPackedColors(c0, c1), t);
}
