/*
 * Turns a light's footprint on screen into the side of its shadow map, shrinks a map to the free
 * video memory, and divides the shadowed view range into cascades. CalculateShadowMapSize joins
 * the first steps: the light's volume is built as polygons, each is clipped by the near plane and
 * projected, and the larger side of the resulting rectangle is rounded to a power of two within
 * limits set by light type and hardware. The volume and clip buffers are static, so two
 * measurements must not overlap.
 */
#include "Runtime/Camera/ShadowMapSize.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Frustum.h"
#include "Runtime/Math/HullClipping.h"
#include "Runtime/Utilities/BitUtility.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

// Whole pixels of a size that may be anything a float holds.
int TruncatePixels(float value)
{
    // Written as a negation so that NaN also ends here instead of reaching the cast.
    if (!(value > 0.0f))
        return 0;
    // 2^30 is the largest power of two an int holds, so both the cast and the later rounding up
    // stay in range.
    return value >= float(1 << 30) ? 1 << 30 : static_cast<int>(value);
}

// The light's volume as polygons in world space.
void BuildLightVolume(const Light& light, Hull& hull)
{
    Matrix4x4f lightToWorld;
    InvertAffineMatrix(light.GetWorldToLightMatrix(), lightToWorld);
    const float range = light.GetRange();
    hull.Clear();
    if (light.GetType() == Light::kSpot)
    {
        // Half the side of the square base: a 90 degree spot of range 10 gives 10 * tan(45) = 10,
        // a base of 20 by 20.
        const float half = range * std::tan(light.GetSpotAngle() * 0.5f * kDegreesToRadians);
        const Vector3f apex = lightToWorld.TransformPoint({0.0f, 0.0f, 0.0f});
        const Vector3f base[4] = {
            lightToWorld.TransformPoint({-half, -half, range}), lightToWorld.TransformPoint({half, -half, range}),
            lightToWorld.TransformPoint({half, half, range}), lightToWorld.TransformPoint({-half, half, range})};
        // Four triangles from the apex; the modulo closes the ring, joining corner 3 back to
        // corner 0.
        for (int i = 0; i < 4; ++i)
            hull.AddPolygon(std::array<Vector3f, 3>{apex, base[i], base[(i + 1) % 4]});
        hull.AddPolygon(base);
        return;
    }
    const Vector3f p = light.GetWorldPosition();
    BoundsMinMax box{{p.x - range, p.y - range, p.z - range}, {p.x + range, p.y + range, p.z + range}};
    const std::array<Vector3f, 8> c = box.GetCorners();
    // The two z faces, then the four sides between them.
    hull.AddPolygon(std::array<Vector3f, 4>{c[0], c[1], c[2], c[3]});
    hull.AddPolygon(std::array<Vector3f, 4>{c[4], c[5], c[6], c[7]});
    for (int i = 0; i < 4; ++i)
        hull.AddPolygon(std::array<Vector3f, 4>{c[i], c[(i + 1) % 4], c[4 + (i + 1) % 4], c[4 + i]});
}

// Every shadowed light measures itself each frame, one at a time on the main
// thread: the buffers are kept so that measuring allocates nothing.
struct LightVolumeBuffers
{
    Hull volume;
    // Holds one polygon's points at a time; cuts is filled beside it for the clipper and not read
    // here.
    std::vector<Vector3f> clipped;
    std::vector<Vector3f> cuts;
};
LightVolumeBuffers& GetLightVolumeBuffers()
{
    static LightVolumeBuffers buffers;
    return buffers;
}
} // namespace

int ShadowMapSizeForExtent(int lightType, float screenExtent, float viewportExtent, int resolutionShift,
                           const GraphicsCaps& caps)
{
    const bool highMemory = caps.videoMemoryMB >= kShadowHighMemoryMB;
    // A negative shift counts as 0, since shifting by a negative amount is undefined.
    const int shift = std::clamp(resolutionShift, 0, 2);
    int limit = 0;
    int minimum = 0;
    int texels = 0;
    switch (lightType)
    {
    case Light::kSpot:
        limit = std::min(highMemory ? 2048 : 1024, caps.maxRenderTextureSize);
        minimum = 16;
        texels = TruncatePixels(screenExtent);
        break;
    case Light::kPoint:
        limit = std::min(highMemory ? 1024 : 512, caps.maxCubeMapSize);
        minimum = 16;
        // A footprint of 600 pixels gives 300 texels, which round up to 512 before the shift.
        texels = TruncatePixels(0.5f * screenExtent);
        break;
    case Light::kDirectional:
        limit = std::min(highMemory ? 4096 : 2048, caps.maxRenderTextureSize);
        minimum = 32;
        // A 1920 pixel viewport gives 3648, which rounds up to 4096; a shift of 1 then leaves
        // 2048.
        texels = TruncatePixels(1.9f * float(TruncatePixels(viewportExtent)));
        break;
    default:
        return 128;
    }
    const int size = NextPowerOfTwo(texels) >> shift;
    // The limit is applied last, so a hardware cap wins even over the minimum.
    return std::min(std::max(size, minimum), limit);
}

Vector2f CalculateLightScreenSize(const Light& light, const ShadowCameraData& data)
{
    if (light.GetType() == Light::kDirectional)
        return {data.viewportWidth, data.viewportHeight};
    Plane nearPlane = ExtractProjectionPlanes(data.worldToClip)[kFrustumPlaneNear];
    // Points right on the near plane would project to infinity.
    nearPlane.d -= 0.0001f * std::fabs(nearPlane.d);
    nearPlane.Normalize();
    // Starts inverted at the screen's edges. A volume wholly to the right, say x from 2 to 3,
    // yields 1 to 3, which clamps to zero width.
    float minX = 1.0f, minY = 1.0f, maxX = -1.0f, maxY = -1.0f;
    LightVolumeBuffers& buffers = GetLightVolumeBuffers();
    BuildLightVolume(light, buffers.volume);
    for (size_t i = 0; i < buffers.volume.GetPolygonCount(); ++i)
    {
        buffers.clipped.clear();
        buffers.cuts.clear();
        ClipPolygonByPlane(buffers.volume.GetPolygon(i), nearPlane, buffers.clipped, buffers.cuts);
        for (const Vector3f& p : buffers.clipped)
        {
            Vector3f projected;
            if (!data.worldToClip.ProjectPointPerspective(p, projected))
                continue;
            minX = std::min(minX, projected.x);
            maxX = std::max(maxX, projected.x);
            minY = std::min(minY, projected.y);
            maxY = std::max(maxY, projected.y);
        }
    }
    // Still inverted when no point survived clipping and projection.
    if (minX > maxX || minY > maxY)
        return {0.0f, 0.0f};
    minX = std::clamp(minX, -1.0f, 1.0f);
    maxX = std::clamp(maxX, -1.0f, 1.0f);
    minY = std::clamp(minY, -1.0f, 1.0f);
    maxY = std::clamp(maxY, -1.0f, 1.0f);
    // Clip space is 2 wide, hence the half: -0.5 to 0.5 in an 800 pixel viewport covers 400
    // pixels.
    return {(maxX - minX) * 0.5f * data.viewportWidth, (maxY - minY) * 0.5f * data.viewportHeight};
}

int CalculateShadowMapSize(const Light& light, const ShadowCameraData& data, const GraphicsCaps& caps)
{
    const Vector2f screen = CalculateLightScreenSize(light, data);
    return ShadowMapSizeForExtent(light.GetType(), std::max(screen.x, screen.y),
                                  std::max(data.viewportWidth, data.viewportHeight), data.resolutionShift, caps);
}

bool FitShadowMapToMemory(int& width, int& height, double freeKB, int (*bytesOfMap)(int width, int height))
{
    const double budgetKB = std::trunc(0.3 * freeKB);
    int w = width;
    int h = height;
    // A map of exactly the budget is halved too. With a zero or negative budget no size passes, so
    // the loop ends in false.
    while (double(bytesOfMap(w, h)) / 1024.0 >= budgetKB)
    {
        w /= 2;
        h /= 2;
        if (w <= 4 || h <= 4)
            return false;
    }
    // Written on success only; after a failure the caller's sizes are unchanged.
    width = w;
    height = h;
    return true;
}

int ClampShadowCascadeCount(int count)
{
    if (count <= 1)
        return 1;
    return count < 4 ? 2 : 4;
}

int ClampShadowResolution(int resolution)
{
    return std::clamp(resolution, -1, 2);
}

void CalculateCascadeSplits(float nearClip, float farClip, int count, float (&distances)[kShadowSplitSlots],
                            float (&fractions)[kShadowSplitSlots])
{
    count = ClampShadowCascadeCount(count);
    fractions[0] = 0.0f;
    fractions[count] = 1.0f;
    if (count == 2)
    {
        fractions[1] = 1.0f / 3.0f;
    }
    else if (count == 4)
    {
        // Each cascade is twice as long as the one before, 1 + 2 + 4 + 8 = 15 parts: a range of 0
        // to 150 splits at 10, 30 and 70.
        fractions[1] = 1.0f / 15.0f;
        fractions[2] = 3.0f / 15.0f;
        fractions[3] = 7.0f / 15.0f;
    }
    for (int i = 0; i <= count; ++i)
        distances[i] = nearClip + (farClip - nearClip) * fractions[i];
    // Both ends are set exactly, since the interpolation above may miss farClip by a rounding
    // error.
    distances[0] = nearClip;
    distances[count] = farClip;
    for (int i = count + 1; i < kShadowSplitSlots; ++i)
    {
        // With two cascades ending at 100, slot 3 becomes 110 and slot 4 about 121.
        distances[i] = distances[i - 1] * 1.1f;
        fractions[i] = fractions[i - 1] * 1.1f;
    }
}
