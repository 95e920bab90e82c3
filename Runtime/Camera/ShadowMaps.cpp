/*
 * Draws a light's shadow casters into a pooled texture and returns it with the matrices that lead
 * from world space into it. RenderShadowMap drives everything: it sizes and obtains the texture,
 * collects the casters, draws them once for a spot light, once per tile for a directional light or
 * once per cube face for a point light, then restores the colour mask and lets the casters go.
 * Each projection function also publishes its clip range as a global shader property, so a
 * projection has to be calculated just before its casters are drawn. Directional fitting uses
 * static buffers, one fit at a time.
 */
#include "Runtime/Camera/ShadowMaps.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ShadowCasters.h"
#include "Runtime/Camera/ShadowMapSize.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderTextureFormats.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Frustum.h"
#include "Runtime/Math/HullClipping.h"
#include "Runtime/Mono/ManagedCalls.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Utilities/ReusedSnapshot.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kCubeFaces = 6;
// Rows of each cube face's rotation, faces +X, -X, +Y, -Y, +Z, -Z.
constexpr float kCubeFaceRows[kCubeFaces][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};
const ColorRGBA kClearWhite{1.0f, 1.0f, 1.0f, 1.0f};

// One global value serves all maps, so it describes the latest projection calculated; y is the
// near and z the far distance.
void SetProjectionParams(float nearClip, float farClip)
{
    static const FastPropertyName name("_ShadowProjectionParams");
    if (PropertySheet* globals = GetGlobalPropertySheet(0))
        globals->SetVector(name, {0.0f, nearClip, farClip, 0.0f});
}

// The view goes into the device's world matrix, where RenderShadowCasters expects to find it along
// with the projection.
void LoadOnDevice(const ShadowProjection& projection)
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection.projection);
    device.SetWorldMatrix(projection.view);
}

// The light's right, up and forward axes in world space.
struct LightAxes
{
    Vector3f right, up, forward;
};
LightAxes GetLightAxes(const Light& light)
{
    // The inverse of a rotation is its transpose, so the rows of world-to-light are the light's
    // axes in world space. They have unit length only while that matrix carries no scale.
    const Matrix4x4f& m = light.GetWorldToLightMatrix();
    return {{m.Get(0, 0), m.Get(0, 1), m.Get(0, 2)},
            {m.Get(1, 0), m.Get(1, 1), m.Get(1, 2)},
            {m.Get(2, 0), m.Get(2, 1), m.Get(2, 2)}};
}

int DepthMapBytes(int width, int height)
{
    // The formats here and in DistanceCubeBytes must match those RenderShadowMap asks the pool
    // for, or the memory test would measure a different texture.
    return GetGfxDevice().GetRenderTextureMemorySize(width, height, kRTDepth24, false, false, kRTFormatDepth);
}

int DistanceCubeBytes(int width, int height)
{
    return GetGfxDevice().GetRenderTextureMemorySize(width, height, kRTDepth24, true, false, kRTFormatARGB32);
}

// Scripts' terrains queue their own casters for the light as one-frame
// renderers of the camera.
void CullTerrainShadowCasters(const Light& light)
{
    MonoManager* mono = GetMonoManager();
    // Without a script runtime or this method there are no terrain casters to queue, and the map
    // is drawn from the other renderers.
    MonoMethod* method = mono != nullptr ? mono->GetCommonClasses().cullAllTerrainsShadowCaster : nullptr;
    if (method == nullptr)
        return;
    MonoObject* wrapper = GetOrCreateManagedWrapper(const_cast<Light*>(&light));
    void* arguments[] = {wrapper};
    InvokeStaticMethod(method, arguments);
}

void DeleteIntermediatesFrom(IntermediateRendererList* list, size_t count)
{
    if (list == nullptr || list->size() <= count)
        return;
    // The tail is copied out and the list shortened before anything is deleted, so the list holds
    // no dangling pointers while destructors run. With a count of 3 and a list of 5, the last two
    // go.
    IntermediateRendererList added(list->begin() + static_cast<std::ptrdiff_t>(count), list->end());
    list->resize(count);
    for (BaseRenderer* renderer : added)
        delete renderer;
}

Matrix4x4f TileMatrix(int column, int row, int columns, int rows)
{
    Matrix4x4f tile;
    // The scale acts on a point first, then the offset: in a 2 by 2 layout, column 1, row 0 maps
    // 0..1 to x 0.5..1 and y 0..0.5. Depth passes through unchanged.
    tile.SetTranslate({float(column) / float(columns), float(row) / float(rows), 0.0f});
    tile.Scale({1.0f / float(columns), 1.0f / float(rows), 1.0f});
    return tile;
}

// The frame of a directional light's cascade and its box: light-space
// origin, half width and height, depth range.
struct DirectionalFit
{
    Vector3f origin;
    float halfWidth;
    float halfHeight;
    float nearClip;
    float farClip;
};

// Every cascade of every directional light is fitted each frame, one at a
// time on the main thread: the buffers are kept so that fitting allocates
// nothing.
struct DirectionalFitBuffers
{
    std::vector<Vector3f> focus;
    Hull hull;
    HullClipBuffers clip;
};
DirectionalFitBuffers& GetDirectionalFitBuffers()
{
    static DirectionalFitBuffers buffers;
    return buffers;
}

// Fits an orthographic box, aligned to the light's axes, around one cascade. Width and height come
// from the cascade's slice of the view frustum; depth comes from the casters and receivers
// together, so that a caster between the light and the slice is kept although the camera does not
// see it. Returns false, leaving out untouched, when there is nothing to fit or the box would be
// flat.
bool FitDirectionalShadowProjection(const Light& light, const ShadowCameraData& data, int cascade, int tileWidth,
                                    int tileHeight, const BoundsMinMax& casterBounds,
                                    const BoundsMinMax& receiverBounds, DirectionalFit& out)
{
    const LightAxes axes = GetLightAxes(light);
    FrustumCorners corners = GetFrustumCorners(data.clipToWorld);
    // The share of the camera's range that has shadows: a distance of 100 with a far plane of 400
    // gives 0.25. A far plane of zero would divide by zero, so the whole frustum is used then.
    const float reach = data.farClip > 0.0f ? data.shadowDistance / data.farClip : 1.0f;
    corners = LerpFrustumCorners(corners, 0.0f, reach);
    // The split fractions count within the shadowed range, so this cut has to follow the
    // shortening above. The second of two cascades, for example, takes the part from 1/3 to 1 of
    // it.
    corners = LerpFrustumCorners(corners, data.splitFractions[cascade], data.splitFractions[cascade + 1]);

    DirectionalFitBuffers& buffers = GetDirectionalFitBuffers();
    std::vector<Vector3f>& focus = buffers.focus;
    if (light.GetShadows().m_Projection == 1)
    {
        // In this mode the box encloses only what is left of the slice once the receivers are
        // taken into account, which spends the texels on a smaller area. An empty result means the
        // cascade has nothing to shadow.
        BuildClippedFrustumHull(corners, axes.forward, receiverBounds, focus, buffers.hull, buffers.clip);
        if (focus.empty())
            return false;
    }
    else
    {
        // Otherwise the slice's own corners count, wherever the receivers are.
        focus.assign(corners.begin(), corners.end());
    }

    // casterBounds must be valid here; RenderShadowMap puts the receivers' bounds in its place
    // when it is not. The provisional origin is only a reference point near the casters: it is
    // added back when the centre returns to world space, so it does not shift the result.
    const Vector3f casterCentre = (casterBounds.min + casterBounds.max) * 0.5f;
    const float halfDiagonal = Magnitude(casterBounds.max - casterBounds.min) * 0.5f;
    const Vector3f provisional = casterCentre - axes.forward * (1.2f * halfDiagonal);
    // Into the frame: the axes are orthonormal.
    const auto toFrame = [&](const Vector3f& p)
    {
        const Vector3f d = p - provisional;
        return Vector3f{Dot(d, axes.right), Dot(d, axes.up), Dot(d, axes.forward)};
    };

    const BoundsMinMax everything = BoundsMinMax::Merge(casterBounds, receiverBounds);
    if (!everything.IsValid())
        return false;
    float minZ = INFINITY, maxZ = -INFINITY;
    // A box reaches its extremes along any direction at its corners, so eight points are enough
    // for the depth range.
    for (const Vector3f& corner : everything.GetCorners())
    {
        const float z = toFrame(corner).z;
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    }
    const float z0 = (minZ + maxZ) * 0.5f;
    const float halfDepth = (maxZ - minZ) * 0.5f;

    BoundsMinMax box = BoundsMinMax::Empty();
    for (const Vector3f& point : focus)
    {
        Vector3f p = toFrame(point);
        // Pins each point to the middle depth, so the box's centre carries z0 back to world space;
        // the slice's own depth plays no part.
        p.z = z0;
        box.Encapsulate(p);
    }
    const Vector3f centre = (box.min + box.max) * 0.5f;
    const float halfWidth = (box.max.x - box.min.x) * 0.5f;
    const float halfHeight = (box.max.y - box.min.y) * 0.5f;
    // The negated comparison refuses NaN as well as flat boxes. A tile under 2 texels would make
    // the halved integer sizes below zero, and the snapping would divide by them.
    if (!(halfWidth > 0.0f && halfHeight > 0.0f && halfDepth > 0.0f) || tileWidth < 2 || tileHeight < 2)
        return false;

    // The frame moves by whole texels only, so still casters do not
    // shimmer as the camera moves.
    Vector3f world = provisional + axes.right * centre.x + axes.up * centre.y + axes.forward * centre.z;
    // The divisor is the size of one texel: a half width of 50 over a 1024 tile gives 50 / 512,
    // about 0.098 units. The remainder is taken of the world position itself, so the grid is
    // anchored to the world's origin and not to the camera.
    world -= axes.right * std::fmod(Dot(world, axes.right), halfWidth / float(tileWidth / 2));
    world -= axes.up * std::fmod(Dot(world, axes.up), halfHeight / float(tileHeight / 2));

    // The contents lie between 0.1 and 2.1 half depths from this origin. With a half depth of 100
    // they span 10 to 210, inside clip planes at 10 and 220.
    out.origin = world - axes.forward * (1.1f * halfDepth);
    out.halfWidth = halfWidth;
    out.halfHeight = halfHeight;
    out.nearClip = 0.1f * halfDepth;
    out.farClip = 2.2f * halfDepth;
    return true;
}
} // namespace

Matrix4x4f GetClipToTextureMatrix()
{
    Matrix4x4f b;
    b.SetTranslate({0.5f, 0.5f, 0.5f});
    b.Scale({0.5f, 0.5f, 0.5f});
    return b;
}

double GetFreeVideoMemoryKB()
{
    const GfxDevice& device = GetGfxDevice();
    const double usedBytes =
        double(device.GetStats().GetScreenBuffers().bytes) + double(device.GetRenderTextureBytes());
    // Goes negative when more is in use than the configured amount; FitShadowMapToMemory then
    // finds no size that fits.
    return std::trunc(double(GetGraphicsCaps().videoMemoryMB) * 1024.0) - usedBytes / 1024.0;
}

ShadowProjection CalculateSpotShadowMatrix(const Light& light)
{
    ShadowProjection result;
    Matrix4x4f flip;
    // The light faces its own +z while the projection looks along -z, so z is mirrored.
    flip.SetScale({1.0f, 1.0f, -1.0f});
    result.view = MultiplyMatrices4x4(flip, light.GetWorldToLightMatrix());
    // A near plane proportional to the range keeps the far-to-near ratio at 25 for every spot
    // light, so depth precision is spread alike whatever the range.
    const float nearClip = 0.04f * light.GetRange();
    const float farClip = light.GetRange();
    result.projection.SetPerspective(light.GetSpotAngle(), 1.0f, nearClip, farClip);
    result.culling = MultiplyMatrices4x4(result.projection, result.view);
    SetProjectionParams(nearClip, farClip);
    return result;
}

ShadowProjection CalculatePointShadowFace(const Light& light, int face)
{
    ShadowProjection result;
    // Clamping keeps a wrong index inside the table. A view looks along its -z, so the third row
    // is the face's direction negated: face 0, +X, has {-1, 0, 0}.
    const float(&rows)[3][3] = kCubeFaceRows[std::clamp(face, 0, kCubeFaces - 1)];
    Matrix4x4f rotation;
    rotation.SetAxes({rows[0][0], rows[0][1], rows[0][2]}, {rows[1][0], rows[1][1], rows[1][2]},
                     {rows[2][0], rows[2][1], rows[2][2]});
    const Vector3f position = light.GetWorldPosition();
    // The translation acts first: a world point is moved relative to the light, then turned to the
    // face. The light's own rotation is not used, so the cube stays aligned to the world's axes.
    result.view = rotation.Translate({-position.x, -position.y, -position.z});
    // One hundredth of the range, but at most 0.01: a range of 0.5 gives 0.005, a range of 20
    // gives 0.01. The far plane lies 1% past the range, so a caster right at the range is not
    // clipped.
    const float nearClip = std::min(0.01f * light.GetRange(), 0.01f);
    const float farClip = 1.01f * light.GetRange();
    // 90 degrees with a square aspect makes the six faces meet without gap or overlap.
    result.projection.SetPerspective(90.0f, 1.0f, nearClip, farClip);
    result.culling = MultiplyMatrices4x4(result.projection, result.view);
    SetProjectionParams(nearClip, farClip);
    return result;
}

bool CalculateDirectionalShadowMatrix(const Light& light, const ShadowCameraData& data, int cascade, int tileWidth,
                                      int tileHeight, const BoundsMinMax& casterBounds,
                                      const BoundsMinMax& receiverBounds, ShadowProjection& outProjection)
{
    DirectionalFit fit{};
    if (!FitDirectionalShadowProjection(light, data, cascade, tileWidth, tileHeight, casterBounds, receiverBounds, fit))
    {
        // The published clip range keeps its former value on this path, so nothing should be drawn
        // with these matrices; RenderShadowMap skips the tile.
        outProjection = {kIdentityMatrix4x4f, kIdentityMatrix4x4f, kIdentityMatrix4x4f};
        return false;
    }
    const LightAxes axes = GetLightAxes(light);
    // The view looks along the frame's -z.
    Matrix4x4f frame;
    frame.SetOriginAndAxes(fit.origin, axes.right, axes.up, -axes.forward);
    // The frame takes light space to world space; the view is its inverse.
    InvertAffineMatrix(frame, outProjection.view);
    outProjection.projection.SetOrtho(-fit.halfWidth, fit.halfWidth, -fit.halfHeight, fit.halfHeight, fit.nearClip,
                                      fit.farClip);
    outProjection.culling = MultiplyMatrices4x4(outProjection.projection, outProjection.view);
    SetProjectionParams(fit.nearClip, fit.farClip);
    return true;
}

RenderTexture* RenderShadowMap(const ShadowCameraData& data, const BoundsMinMax& receiverBounds, const Light& light,
                               Matrix4x4f (&outMatrices)[kMaxShadowCascades])
{
    // Reset before the first early return, so a null result, a skipped cascade or an unused slot
    // leaves identity and not the previous light's matrix.
    for (Matrix4x4f& matrix : outMatrices)
        matrix = kIdentityMatrix4x4f;
    GfxDevice& device = GetGfxDevice();
    const int type = light.GetType();
    const bool point = type == Light::kPoint;
    const int size = CalculateShadowMapSize(light, data, GetGraphicsCaps());
    int width = size;
    // Two cascades sit side by side, so half the height keeps their tiles square: 2048 by 1024
    // holds two tiles of 1024.
    int height = type == Light::kDirectional && data.cascadeCount == 2 ? size / 2 : size;
    if (!FitShadowMapToMemory(width, height, GetFreeVideoMemoryKB(), point ? &DistanceCubeBytes : &DepthMapBytes))
        return nullptr;

    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* texture =
        pool.GetTempBuffer(width, height, kRTDepth24, point ? kRTFormatARGB32 : kRTFormatDepth, point, true);
    if (texture == nullptr)
        return nullptr;
    // The pool may hand out a texture that has no device surface yet. When making one fails, the
    // texture goes back here, because the caller sees only null.
    if (!texture->IsCreated() && !texture->Create())
    {
        pool.ReleaseTempBuffer(texture);
        return nullptr;
    }

    BoundsMinMax casterBounds = BoundsMinMax::Empty();
    // Has to be counted before the terrain scripts run: whatever the list holds beyond this number
    // on the way out is deleted.
    const size_t intermediateCount = data.intermediates != nullptr ? data.intermediates->size() : 0;
    CullTerrainShadowCasters(light);
    // Telling renderers they became visible or invisible runs scripts, which
    // may render another camera and its shadows meanwhile.
    static ReusedSnapshot<ShadowCaster> s_CasterWalks;
    static ReusedSnapshot<int32_t> s_CasterMaterialWalks;
    // Both walks must live until the function ends, because the caster list only refers to their
    // arrays.
    ReusedSnapshot<ShadowCaster>::Walk casterWalk(s_CasterWalks);
    ReusedSnapshot<int32_t>::Walk materialWalk(s_CasterMaterialWalks);
    ShadowCasterList casters{casterWalk.Items(), materialWalk.Items()};
    CollectShadowCasters(light, casterBounds, casters, data);
    // The texture and the one-frame renderers queued above still have to be given back on this
    // path.
    if (casters.casters.empty())
    {
        DeleteIntermediatesFrom(data.intermediates, intermediateCount);
        pool.ReleaseTempBuffer(texture);
        return nullptr;
    }
    // The list can hold casters while the bounds are empty, as when no directional caster is
    // inside the camera's frustum. The fit needs a valid box, so the receivers' stands in.
    if (!casterBounds.IsValid())
        casterBounds = receiverBounds;
    const Vector3f lightDirection = light.GetForward();

    // Spot and directional maps keep depth alone: nothing writes colour.
    const bool depthOnly = !point && device.GetRenderer() == kGfxRendererOpenGL;
    // Read before the state is disabled, so that the mask is turned on again at the end only if it
    // was on at the start.
    const bool colorMaskApplied = (GetAppliedStateMask() & kAppliedStateColorMask) != 0;
    if (depthOnly)
    {
        DisableAppliedStates(kAppliedStateColorMask);
        device.SetColorMask(0);
    }

    if (type == Light::kSpot)
    {
        RenderTexture::SetActive(texture);
        device.Clear(!depthOnly, true, kClearWhite, 1.0f);
        const ShadowProjection projection = CalculateSpotShadowMatrix(light);
        LoadOnDevice(projection);
        // Read from right to left: world to clip space, then -1..1 to 0..1.
        outMatrices[0] = MultiplyMatrices4x4(GetClipToTextureMatrix(), projection.culling);
        // One view covers the whole cone, so the casters are not marked against it first.
        RenderShadowCasters(lightDirection, light, casters, data, projection.view);
    }
    else if (type == Light::kDirectional)
    {
        RenderTexture::SetActive(texture);
        // The whole texture is cleared once, before the viewport shrinks to a tile, so border
        // texels and skipped tiles keep the far depth of 1.
        device.SetViewport(0, 0, width, height);
        device.Clear(!depthOnly, true, kClearWhite, 1.0f);
        // One cascade fills the map, two share a row, four form a 2 by 2 grid. cascadeCount must
        // be 1, 2 or 4: 3 would be laid out as two tiles.
        const int columns = data.cascadeCount == 1 ? 1 : 2;
        const int rows = data.cascadeCount == 4 ? 2 : 1;
        const int tileWidth = width / columns;
        const int tileHeight = height / rows;
        for (int row = 0; row < rows; ++row)
        {
            for (int column = 0; column < columns; ++column)
            {
                // Tiles are numbered along the rows: with four cascades, row 1, column 0 is
                // cascade 2.
                const int cascade = row * columns + column;
                ShadowProjection projection;
                if (!CalculateDirectionalShadowMatrix(light, data, cascade, tileWidth, tileHeight, casterBounds,
                                                      receiverBounds, projection))
                    continue;
                // Clip space, then 0..1, then the tile: the centre of clip space becomes 0.5, 0.5
                // and, in column 1, row 0 of a 2 by 2 layout, 0.75, 0.25.
                outMatrices[cascade] =
                    MultiplyMatrices4x4(TileMatrix(column, row, columns, rows),
                                        MultiplyMatrices4x4(GetClipToTextureMatrix(), projection.culling));
                // A single map keeps a border texel free, which reads as
                // unshadowed outside the map.
                if (data.cascadeCount == 1)
                    device.SetViewport(column * tileWidth + 1, row * tileHeight + 1, tileWidth - 2, tileHeight - 2);
                else
                    device.SetViewport(column * tileWidth, row * tileHeight, tileWidth, tileHeight);
                LoadOnDevice(projection);
                // The marks left by the previous cascade are set or cleared anew here, so this has
                // to come before each draw.
                MarkShadowCastersOutside(casters.casters, projection.culling);
                RenderShadowCasters(lightDirection, light, casters, data, projection.view);
            }
        }
    }
    else if (point)
    {
        static const FastPropertyName positionRange("_LightPositionRange");
        const Vector3f position = light.GetWorldPosition();
        // With the inverse range in w, distance times w is the fraction of the range: 5 units from
        // a light of range 20 gives 5 * 0.05 = 0.25. It is the same for all faces, so it is set
        // once before them.
        if (PropertySheet* globals = GetGlobalPropertySheet(0))
            globals->SetVector(positionRange, {position.x, position.y, position.z, 1.0f / light.GetRange()});
        for (int face = 0; face < kCubeFaces; ++face)
        {
            // Each face is a target of its own and is cleared by itself, colour included, since
            // the distances are kept in colour.
            RenderTexture::SetActive(texture, face);
            device.Clear(true, true, kClearWhite, 1.0f);
            const ShadowProjection projection = CalculatePointShadowFace(light, face);
            LoadOnDevice(projection);
            MarkShadowCastersOutside(casters.casters, projection.culling);
            RenderShadowCasters(lightDirection, light, casters, data, projection.view);
        }
    }

    if (depthOnly && colorMaskApplied)
    {
        EnableAppliedStates(kAppliedStateColorMask);
        // 15 sets the bits of all four colour channels.
        device.SetColorMask(15);
    }
    ResetTextureScaleOffsetOverride();
    // The list may still name the one-frame renderers, so it is released before they are deleted.
    ReleaseShadowCasters(casters);
    DeleteIntermediatesFrom(data.intermediates, intermediateCount);
    return texture;
}
