#include "Runtime/Filters/Misc/LineBuilder.h"

#include <cmath>
#include <cstring>

namespace
{
// The colour position G: bits 16 and up index the key a point starts from,
// bits 8 to 15 are the fraction towards the next key.
constexpr uint32_t kKeyShift = 16;

// How far G moves per point. The exact rate would put the last point on the
// last key; three units less keep it just short of it, so the key after the
// one G indexes always exists. Lines too long for that margin (the rate
// falls below one unit) take the rate rounded up instead and rely on the
// index being held at the second-to-last key: their colour reaches the last
// key a little before the last point rather than never leaving the first.
uint32_t ColorIncrement(float step, int keyCount)
{
    const float span = static_cast<float>((keyCount - 1) << kKeyShift) - 1.0f;
    const float rate = step * span;
    const float margined = std::floor(rate - 3.0f);
    if (margined >= 1.0f)
        return static_cast<uint32_t>(margined);
    return rate >= 1.0f ? static_cast<uint32_t>(std::ceil(rate)) : 1u;
}

// Inlined into the builder's loop, where a call would spill every value
// the loop keeps in registers.
inline Vector2f Normalized2DInline(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length == 0.0f)
        return {0.0f, 0.0f};
    return {v.x / length, v.y / length};
}

uint32_t SwapRedAndBlue(uint32_t color)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &color, 4);
    const uint8_t red = bytes[0];
    bytes[0] = bytes[2];
    bytes[2] = red;
    std::memcpy(&color, bytes, 4);
    return color;
}

// The band's vertices; the bounds are grown by the caller. One copy per
// colour order keeps the swap out of the loop.
template <bool SwapColorBytes>
void WriteBand(const Matrix4x4f& m, const Vector3f* points, int count, const uint32_t* keys, int keyCount,
               float startWidth, float endWidth, LineVertex* out)
{
    const uint32_t lastStartKey = static_cast<uint32_t>(keyCount - 2);
    const float step = 1.0f / static_cast<float>(count - 1);
    const float widthStep = (endWidth - startWidth) * step;
    const uint32_t increment = ColorIncrement(step, keyCount);

    float width = startWidth;
    float u = 0.0f;
    uint32_t position = 0;
    uint32_t pairKey = 0;
    PackedColorPair pair = SplitPackedColors(keys[0], keys[1]);
    Vector3f current = m.TransformPoint(points[0]);
    Vector3f d = current - m.TransformPoint(points[1]);
    for (int i = 0; i < count; ++i)
    {
        const Vector3f p = current;
        if (i + 1 < count)
        {
            current = m.TransformPoint(points[i + 1]);
            d = p - current;
        }
        const float halfWidth = width * 0.5f;
        const Vector2f e = Normalized2DInline({p.y * d.z - p.z * d.y, p.z * d.x - p.x * d.z}) * halfWidth;
        width += widthStep;

        uint32_t key = position >> kKeyShift;
        uint32_t t = (position >> 8) & 0xFFu;
        if (key > lastStartKey)
        {
            key = lastStartKey;
            t = 0xFFu;
        }
        // G crosses a key a handful of times over the whole line.
        if (key != pairKey)
        {
            pairKey = key;
            pair = SplitPackedColors(keys[key], keys[key + 1]);
        }
        uint32_t packed = LerpPackedPair(pair, t);
        if constexpr (SwapColorBytes)
            packed = SwapRedAndBlue(packed);
        ColorRGBA32 color;
        std::memcpy(&color, &packed, 4);

        out[0] = {{p.x - e.x, p.y - e.y, p.z}, color, u, 1.0f};
        out[1] = {{p.x + e.x, p.y + e.y, p.z}, color, u, 0.0f};
        out += 2;
        u += step;
        // Held once past the last key, so a very long line cannot wrap it.
        if ((position >> kKeyShift) <= lastStartKey)
            position += increment;
    }
}
} // namespace

Vector2f Normalize2D(const Vector2f& v)
{
    return Normalized2DInline(v);
}

Vector2f CalcLinePerpendicular(const Vector3f& a, const Vector3f& b, float length)
{
    return Normalized2DInline({a.y * b.z - b.y * a.z, a.z * b.x - a.x * b.z}) * length;
}

void BuildLineStrip(const LineParameters& params, const Vector3f* points, int count, bool swapColorBytes)
{
    // A band needs a direction; without two points there is none.
    if (count < 2)
        return;
    const int keyCount = params.gradient != nullptr ? LineParameters::kGradientKeyCount : 2;
    uint32_t keys[LineParameters::kGradientKeyCount];
    if (params.gradient != nullptr)
        std::memcpy(keys, params.gradient, sizeof(keys));
    else
    {
        std::memcpy(&keys[0], &params.startColor, 4);
        std::memcpy(&keys[1], &params.endColor, 4);
    }

    // Copies, like the box below: the vertex stores could alias the record.
    const Matrix4x4f m = params.cameraMatrix;
    auto* out = static_cast<LineVertex*>(params.outVertices);
    if (swapColorBytes)
        WriteBand<true>(m, points, count, keys, keyCount, params.startWidth, params.endWidth, out);
    else
        WriteBand<false>(m, points, count, keys, keyCount, params.startWidth, params.endWidth, out);

    // Grown in a loop of its own: beside the band's arithmetic its six
    // values would leave the loop short of registers.
    BoundsMinMax bounds = *params.bounds;
    for (int i = 0; i < count; ++i)
        bounds.Encapsulate(points[i]);
    bounds.Encapsulate(points[count - 1]);
    *params.bounds = bounds;
}
