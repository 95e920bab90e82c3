/*
 * Turns the live particles of an emitter into textured quads and hands them to the device's
 * dynamic vertex buffer. UpdateSceneNode keeps visibility and bounds in step with the emitter,
 * while Render picks the current camera, sorts if the mode asks for it, obtains a vertex chunk and
 * lets BuildQuads fill it. Positions, records and ParticleSystemInfo belong to the emitter and are
 * read afresh on each call; sorting reorders the emitter's own arrays. The tile table is derived
 * from uvAnimation and not serialized, so UpdateUVTiles has to run before changed counts show up
 * in the drawing.
 */
#include "Runtime/Filters/Particles/ParticleRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <numeric>

KORVA_IMPLEMENT_CLASS(ParticleRenderer);

namespace
{
// Has to agree with the layout of ParticleVertex: 12 bytes of position, 12 of normal, 4 of colour
// and 8 of uv make its 36 bytes.
constexpr VertexChannelMask kParticleChannels =
    kVertexMaskPosition | kVertexMaskNormal | kVertexMaskColor | kVertexMaskUV;
// The infinity mode a fresh curve clamps with on both sides.
constexpr int32_t kClampInfinity = 2;
// Tile frames per second of life: a hair more than the ticks per second,
// so a particle born with its full energy starts on the first tile.
constexpr float kTileFrameDivisor = 1026.0f;

// Shared by every particle renderer: they sort one at a time on the main
// thread, and the storage stays for the run.
struct SortStorage
{
    // This vector only grows, so its size may exceed the particle count; the other three are set
    // to the exact count whenever a sort is needed.
    std::vector<float> depths;
    std::vector<uint32_t> order;
    ParticlePositions positions;
    ParticleRecords records;
};
SortStorage& GetSortStorage()
{
    static SortStorage storage;
    return storage;
}

// Truncates towards zero; values out of range or not a number (from zero
// lifetimes or cycles) saturate, so the modulo below stays in the table.
int32_t TruncateToInt(float value)
{
    // The negated comparison is also true for not a number, which then becomes 0. Converting an
    // out-of-range float to an integer is undefined in C++, so the range is tested before the
    // cast.
    if (!(value > -2147483520.0f))
        return value != value ? 0 : INT32_MIN;
    // 2147483520 is the largest float below 2^31; the next one up no longer fits an int32_t.
    if (value >= 2147483520.0f)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// The drawn size of a particle never exceeds the limit at its depth: a
// perspective camera grows it linearly with the distance.
struct SizeLimit
{
    float slope = 0.0f;
    float constant = 0.0f;
    // z is a camera-space depth, negative in front of the camera, so a perspective limit needs a
    // negative slope to come out positive.
    float At(float z) const { return z * slope + constant; }
};

// A curve with fewer than two keys counts as absent, and BuildQuads puts a neutral value in its
// place.
bool HasCurve(const AnimationCurve<float>& curve)
{
    return curve.GetKeyCount() >= 2;
}

// Written out vertex by vertex: the corners and uvs then stay in registers
// instead of going through arrays on the stack.
void WriteQuad(ParticleVertex* out, const Vector3f corners[4], ColorRGBA32 color, const Rectf& uv)
{
    const Vector3f normal{0.0f, 0.0f, 1.0f};
    const float left = uv.x, right = uv.x + uv.width;
    const float bottom = uv.y, top = uv.y + uv.height;
    // Corners run top left, top right, bottom right, bottom left. The v coordinate grows upwards,
    // so the top corners take uv.y + uv.height.
    out[0] = {corners[0], normal, color, left, top};
    out[1] = {corners[1], normal, color, right, top};
    out[2] = {corners[2], normal, color, right, bottom};
    out[3] = {corners[3], normal, color, left, bottom};
}

// Moves a camera-space point parallel to the view plane; the depth stays that of the point.
Vector3f CornerOffset(const Vector3f& c, float x, float y)
{
    return {c.x + x, c.y + y, c.z};
}
} // namespace

template <class TransferFunction> void ParticleUVAnimation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(xTile, "x Tile", kFieldFlagSetting);
    transfer.Transfer(yTile, "y Tile", kFieldFlagSetting);
    transfer.Transfer(cycles, "cycles", kFieldFlagSetting);
}

// Files before version 2 had one tile count and no grid.
template <class TransferFunction> void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    transfer.Transfer(cameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(renderMode, "m_StretchParticles", kFieldFlagSetting);
    transfer.Transfer(lengthScale, "m_LengthScale", kFieldFlagSetting);
    transfer.Transfer(velocityScale, "m_VelocityScale");
    transfer.Transfer(maxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_HeightCurve, "m_HeightCurve", kFieldFlagHidden);
    transfer.Transfer(m_WidthCurve, "m_WidthCurve", kFieldFlagHidden);
    transfer.Transfer(m_RotationCurve, "m_RotationCurve", kFieldFlagHidden);
    if constexpr (TransferFunction::IsReadingByName())
    {
        // The single count of older data goes into xTile, while yTile and cycles keep the values
        // they already had. Returning here skips the grid, which such data does not contain.
        if (!transfer.StoredVersionIs(2))
        {
            transfer.Transfer(uvAnimation.xTile, "m_AnimatedTextureCount");
            return;
        }
    }
    transfer.Transfer(uvAnimation, "UV Animation");
}
KORVA_IMPLEMENT_TRANSFER(ParticleRenderer);

ParticleRenderer::ParticleRenderer(ObjectCreationMode mode)
    : Super(mode)
{
    // Ages before the first key or after the last one then evaluate to the nearest end key instead
    // of repeating the curve.
    for (AnimationCurve<float>* curve : {&m_HeightCurve, &m_WidthCurve, &m_RotationCurve})
    {
        curve->SetPreInfinity(kClampInfinity);
        curve->SetPostInfinity(kClampInfinity);
    }
    // Starts hidden; UpdateSceneNode turns it visible once the emitter has particles.
    UpdateVisibility(false);
}

// Resets the plain settings only: the three curves stay, and the tile table is not rebuilt until
// UpdateUVTiles runs.
void ParticleRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    renderMode = kBillboard;
    lengthScale = 2.0f;
    velocityScale = 0.0f;
    maxParticleSize = 0.25f;
    uvAnimation = {};
    cameraVelocityScale = 0.0f;
}

void ParticleRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    // Written so that not a number becomes the bound.
    maxParticleSize = maxParticleSize > 0.0f ? maxParticleSize : 0.0f;
    // The counts are divisors in UpdateUVTiles, so zero and negative values are raised to 1.
    uvAnimation.xTile = std::max(uvAnimation.xTile, 1);
    uvAnimation.yTile = std::max(uvAnimation.yTile, 1);
    // Zero cycles is allowed. With a positive maxEnergy the frame scale in BuildQuads then becomes
    // 0 and the particles stay on the last tile.
    uvAnimation.cycles = uvAnimation.cycles > 0.0f ? uvAnimation.cycles : 0.0f;
}

void ParticleRenderer::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // The table is not part of the transferred data, so it is computed from the counts just read.
    UpdateUVTiles();
}

void ParticleRenderer::Activate(ActivationMode mode)
{
    Super::Activate(mode);
    // Picks up counts changed since loading. It also replaces a table given through SetUVTiles.
    UpdateUVTiles();
}

void ParticleRenderer::UpdateUVTiles()
{
    uvAnimation.xTile = std::max(uvAnimation.xTile, 1);
    uvAnimation.yTile = std::max(uvAnimation.yTile, 1);
    // The counts come from files: their product is taken in 64 bits and a
    // grid too large to be meant is refused.
    const int64_t count = int64_t{uvAnimation.xTile} * uvAnimation.yTile;
    // Cleared before the early returns: an empty table is what tells BuildQuads to use the whole
    // texture, both for a single tile and for a refused grid.
    m_UVTiles.clear();
    if (count == 1)
        return;
    if (count > kMaxTileCount)
    {
        ErrorStringObject(FormatString("Particle renderer: a tile grid of %d x %d is more than %d tiles; the texture "
                                       "is not animated",
                                       uvAnimation.xTile, uvAnimation.yTile, static_cast<int>(kMaxTileCount)),
                          this);
        return;
    }
    const float width = 1.0f / static_cast<float>(uvAnimation.xTile);
    const float height = 1.0f / static_cast<float>(uvAnimation.yTile);
    m_UVTiles.resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
    {
        // Tiles are numbered left to right from the top row down, whereas v grows upwards. In a
        // grid of 4 x 2, tile 5 has column 1 and row 1, giving x = 0.25 and y = 1 - 0.5 - 0.5 = 0,
        // the bottom row; tile 0 gets y = 0.5.
        const float column = static_cast<float>(i % uvAnimation.xTile);
        const float row = static_cast<float>(i / uvAnimation.xTile);
        m_UVTiles[static_cast<size_t>(i)] = {column / static_cast<float>(uvAnimation.xTile),
                                             1.0f - height - row / static_cast<float>(uvAnimation.yTile), width,
                                             height};
    }
}

void ParticleRenderer::SetUVTiles(const Rectf* tiles, int count)
{
    // A negative count is taken as zero, which empties the table and so turns the tile animation
    // off. The tile counts in uvAnimation are left alone.
    m_UVTiles.assign(tiles, tiles + std::max(count, 0));
}

void ParticleRenderer::SetWidthCurve(const AnimationCurve<float>& curve)
{
    m_WidthCurve = curve;
    SetDirty();
}

void ParticleRenderer::SetHeightCurve(const AnimationCurve<float>& curve)
{
    m_HeightCurve = curve;
    SetDirty();
}

void ParticleRenderer::SetRotationCurve(const AnimationCurve<float>& curve)
{
    m_RotationCurve = curve;
    SetDirty();
}

ParticleEmitter* ParticleRenderer::GetEmitter() const
{
    // Looked up on each call rather than cached, so an added or removed emitter is noticed;
    // callers must handle null.
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr ? gameObject->GetComponent<ParticleEmitter>() : nullptr;
}

void ParticleRenderer::UpdateSceneNode()
{
    if (ParticleEmitter* emitter = GetEmitter())
    {
        const bool hasParticles = emitter->GetParticleCount() > 0;
        // Out of particles it is invisible at once, and the message may
        // destroy it.
        const DestructionWatch watch(*this);
        UpdateVisibility(hasParticles);
        if (watch.IsDestroyed())
            return;
        // Moving particles change the box, so it is reported anew on each update that finds some.
        // This comes after the destruction check because it touches members.
        if (hasParticles)
            BoundsChanged();
    }
    else
    {
        SetInUpdateList(false);
    }
    Super::UpdateSceneNode();
}

// The box is in whatever space the emitter simulates in; GetLocalAABB and GetWorldAABB each
// convert it only when that differs from the space they answer in.
AABB ParticleRenderer::GetSimulationAABB() const
{
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr)
        return AABB{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    const ParticleSystemInfo& info = emitter->GetInfo();
    BoundsMinMax bounds = info.bounds;
    // The emitter's bounds enclose the positions alone, so the tail ends are added here. For
    // velocity (3, 0, 4), size 0.5, lengthScale 2 and velocityScale 0.1 the factor is 2 * 0.5 / 5
    // + 0.1 = 0.3, which puts the tail at the position minus (0.9, 0, 1.2).
    if (renderMode == kStretchedBackward)
    {
        const ParticlePositions& positions = emitter->GetPositions();
        const ParticleRecords& records = emitter->GetRecords();
        for (size_t i = 0; i < records.size(); ++i)
        {
            const Vector3f& velocity = records[i].velocity;
            const float speedSq = SqrMagnitude(velocity);
            // Nearly still particles add no tail, which also keeps the division away from zero.
            if (speedSq > 0.00001f)
                bounds.Encapsulate(positions[i] -
                                   velocity * (lengthScale * records[i].size / std::sqrt(speedSq) + velocityScale));
        }
    }
    const float pad = info.maxParticleSize * 0.5f;
    bounds.min -= Vector3f{pad, pad, pad};
    bounds.max += Vector3f{pad, pad, pad};
    return AABB::FromMinMax(bounds.min, bounds.max);
}

AABB ParticleRenderer::GetLocalAABB()
{
    const AABB box = GetSimulationAABB();
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr || !emitter->GetInfo().useWorldSpace)
        return box;
    Vector3f position;
    Quaternionf rotation;
    GetTransform().GetPositionAndRotation(position, rotation);
    // Uses rotation and position without scale, matching the unscaled matrix that Render and
    // BuildQuads apply to local particles.
    return InverseTransformAABBRotationPosition(box, rotation, position);
}

AABB ParticleRenderer::GetWorldAABB()
{
    const AABB box = GetSimulationAABB();
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr || emitter->GetInfo().useWorldSpace)
        return box;
    Vector3f position;
    Quaternionf rotation;
    GetTransform().GetPositionAndRotation(position, rotation);
    return TransformAABBRotationPosition(box, rotation, position);
}

void SortParticlesBackToFront(const float m[16], ParticlePositions& positions, ParticleRecords& records)
{
    const size_t count = records.size();
    SortStorage& storage = GetSortStorage();
    // Never shrinks, so alternating between large and small systems does not resize it back and
    // forth.
    storage.depths.resize(std::max(storage.depths.size(), count));
    float* depths = storage.depths.data();
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& p = positions[i];
        // The z row of a column-major matrix. Its translation m[14] is left out because it would
        // shift each depth equally and not alter the order.
        depths[i] = m[2] * p.x + m[6] * p.y + m[10] * p.z;
    }
    // An almost still view leaves the previous frame's order in place: one
    // pass finds it sorted.
    if (std::is_sorted(depths, depths + count))
        return;
    storage.order.resize(count);
    std::iota(storage.order.begin(), storage.order.end(), 0u);
    // The camera looks down its negative z axis, so the smallest value is the farthest. Depths -2,
    // -9, -5 give the order 1, 2, 0. Indices are sorted instead of particles because two parallel
    // arrays must follow the same permutation.
    std::stable_sort(storage.order.begin(), storage.order.end(),
                     [depths](uint32_t a, uint32_t b) { return depths[a] < depths[b]; });
    // The permutation reads from copies, since writing in place would overwrite particles that a
    // later slot still needs.
    storage.positions.assign(positions.begin(), positions.end());
    storage.records.assign(records.begin(), records.end());
    for (size_t i = 0; i < count; ++i)
    {
        positions[i] = storage.positions[storage.order[i]];
        records[i] = storage.records[storage.order[i]];
    }
}

void ParticleRenderer::Render(int /*subMeshIndex*/)
{
    ParticleEmitter* emitter = GetEmitter();
    // renderMode is a plain integer that can come from a file, so values outside the enum draw
    // nothing.
    if (emitter == nullptr || emitter->GetParticleCount() == 0 || renderMode < kBillboard || renderMode > kVertical)
        return;
    RenderManager* renderManager = GetRenderManager();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    if (renderMode == kSortedBillboard)
    {
        // Depth has to be measured from the space the positions are in, so for a local emitter the
        // transform is put in front of the camera matrix.
        Matrix4x4f matrix = camera->GetWorldToCameraMatrix();
        if (!emitter->GetInfo().useWorldSpace)
            matrix = MultiplyMatrices4x4(matrix, GetTransform().GetLocalToWorldMatrixNoScale());
        SortParticlesBackToFront(matrix.data, emitter->GetPositions(), emitter->GetRecords());
    }
    // Four vertices per particle and no indices. At kMaxParticleCount this is 65000, which still
    // fits 16-bit vertex numbering.
    const int vertexCount = emitter->GetParticleCount() * 4;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!vbo->GetChunk(kParticleChannels, vertexCount, 0, kDrawQuads, &vertices, &indices))
        return;
    // Writes exactly vertexCount vertices, and must finish before the chunk is released and drawn.
    BuildQuads(*emitter, static_cast<ParticleVertex*>(vertices));
    vbo->ReleaseChunk(vertexCount, 0);
    // The vertices are in camera space already.
    device.LoadIdentityWorld();
    if (const ShaderPass* pass = GetCurrentShaderPass())
        vbo->DrawChunk(pass->GetChannels());
}

// Expects that Render has already checked the camera, and that out has room for four vertices per
// live particle.
void ParticleRenderer::BuildQuads(ParticleEmitter& emitter, ParticleVertex* out)
{
    Camera& camera = *GetRenderManager()->GetCurrentCamera();
    const ParticleSystemInfo& info = emitter.GetInfo();
    Transform& transform = GetTransform();

    // Axes of the plane modes, in the simulation space.
    Vector3f right{1.0f, 0.0f, 0.0f};
    // Horizontal quads lie in the xz plane, so their "up" edge runs along z.
    Vector3f up{0.0f, 0.0f, 1.0f};
    if (renderMode == kVertical)
    {
        up = {0.0f, 1.0f, 0.0f};
        const Quaternionf cameraRotation = camera.GetGameObject().GetComponent<Transform>()->GetRotation();
        const Vector3f forward = RotateVector(cameraRotation, {0.0f, 0.0f, 1.0f});
        // Perpendicular to the view direction and level, so vertical quads stand upright and turn
        // about y with the camera. A forward of (0, 0, 1) gives right = (1, 0, 0).
        right = NormalizeSafe(Vector3f{forward.z, 0.0f, -forward.x});
    }

    Matrix4x4f toCamera = camera.GetWorldToCameraMatrix();
    Vector3f cameraVelocity = camera.GetVelocity();
    if (!info.useWorldSpace)
    {
        toCamera = MultiplyMatrices4x4(toCamera, transform.GetLocalToWorldMatrixNoScale());
        // Brought into the space of the particle velocities, from which a share of it is
        // subtracted in the stretched modes.
        cameraVelocity = transform.InverseTransformDirection(cameraVelocity);
    }
    // A copy whose address never leaves this function: the vertex stores
    // below cannot overwrite it, so it stays in registers over the loop.
    const Matrix4x4f m = toCamera;

    SizeLimit limit;
    // The limit is maxParticleSize times the view width at the particle's depth. With a far width
    // of 2000, a far distance of 1000 and a share of 0.25 the slope is -0.5: at z = -10 the view
    // is 20 wide and the limit 5. An orthographic view has one width at all depths.
    const float farWidth = camera.GetFarPlaneWorldWidth();
    if (camera.GetOrthographic())
        limit.constant = farWidth * maxParticleSize;
    else
        limit.slope = -farWidth * maxParticleSize / camera.GetFar();

    const int tileCount = static_cast<int>(m_UVTiles.size());
    const float cycles = uvAnimation.cycles;
    const int32_t totalFrames = TruncateToInt(static_cast<float>(tileCount) * cycles);
    // Tile frames per energy tick, so that maxEnergy covers tileCount * cycles frames.
    const float frameScale = static_cast<float>(tileCount) / ((info.maxEnergy / cycles) * kTileFrameDivisor);

    // Sorting is already done and the vertical axes are already chosen, so these two modes share
    // the loop's branches with their plain counterparts.
    int mode = renderMode;
    if (mode == kSortedBillboard)
        mode = kBillboard;
    if (mode == kVertical)
        mode = kHorizontal;
    const bool widthCurve = HasCurve(m_WidthCurve);
    const bool heightCurve = HasCurve(m_HeightCurve);
    const bool rotationCurve = HasCurve(m_RotationCurve);
    // The stretched modes ignore the curves.
    const bool curves = (mode == kBillboard || mode == kHorizontal) && (widthCurve || heightCurve || rotationCurve);
    const bool swapColors = GetGraphicsCaps().swapVertexColorBytes;

    const ParticlePositions& positions = emitter.GetPositions();
    const ParticleRecords& records = emitter.GetRecords();
    for (size_t i = 0; i < records.size(); ++i, out += 4)
    {
        const Vector3f& position = positions[i];
        const ParticleRecord& record = records[i];
        const float size = record.size;
        Vector3f corners[4];
        if (curves)
        {
            // Runs from 0 at full energy to 1 at death. With maxEnergy 2, a particle with 512
            // ticks has half a second left and an age of 0.75.
            const float age = 1.0f - (static_cast<float>(record.energy) * kSecondsPerEnergyTick) / info.maxEnergy;
            const float angle = rotationCurve ? m_RotationCurve.Evaluate(age) / 360.0f * 2.0f * 3.1415927f : 0.0f;
            const float cosAngle = std::cos(angle);
            const float sinAngle = std::sin(angle);
            const Vector3f c = m.TransformPoint(position);
            const float maxSize = limit.At(c.z);
            if (mode == kBillboard)
            {
                // Billboards scale by the curves.
                const float wf = widthCurve ? m_WidthCurve.Evaluate(age) : 1.0f;
                // Without a height curve the height follows the width curve, so the particle stays
                // square.
                const float hf = heightCurve ? m_HeightCurve.Evaluate(age) : wf;
                // The limit applies after the curve, so a curve cannot push a billboard beyond it.
                const float halfW = std::min(wf * size, maxSize) / 2.0f;
                const float halfH = std::min(hf * size, maxSize) / 2.0f;
                // (rx, ry) is the rotated half-width edge and (ux, uy) the rotated half-height
                // edge. At 90 degrees they become (0, -halfW) and (halfH, 0): positive angles turn
                // clockwise on screen.
                const float rx = halfW * cosAngle, ry = halfW * -sinAngle;
                const float ux = halfH * sinAngle, uy = halfH * cosAngle;
                corners[0] = CornerOffset(c, -rx + ux, -ry + uy);
                corners[1] = CornerOffset(c, rx + ux, ry + uy);
                corners[2] = CornerOffset(c, rx - ux, ry - uy);
                corners[3] = CornerOffset(c, -rx - ux, -ry - uy);
            }
            else
            {
                // Plane modes add the curves to the size.
                const float wf = widthCurve ? m_WidthCurve.Evaluate(age) : 0.0f;
                const float hf = heightCurve ? m_HeightCurve.Evaluate(age) : wf;
                // A size of 1 with a curve value of 0.5 gives an edge of 1.5 here, where a
                // billboard would get 0.5.
                const float halfW = std::min(size + wf, maxSize) / 2.0f;
                const float halfH = std::min(size + hf, maxSize) / 2.0f;
                const Vector3f r = halfW * (cosAngle * right - sinAngle * up);
                const Vector3f u = halfH * (sinAngle * right + cosAngle * up);
                // The offsets are added before the transformation, so the quad stays in its plane
                // and each corner gets its own depth.
                corners[0] = m.TransformPoint(position - r + u);
                corners[1] = m.TransformPoint(position + r + u);
                corners[2] = m.TransformPoint(position + r - u);
                corners[3] = m.TransformPoint(position - r - u);
            }
        }
        else if (mode == kBillboard)
        {
            const Vector3f c = m.TransformPoint(position);
            const float h = std::min(size, limit.At(c.z)) / 2.0f;
            // Offsetting after the transformation keeps the quad parallel to the view plane,
            // whatever way the camera is turned.
            corners[0] = CornerOffset(c, -h, h);
            corners[1] = CornerOffset(c, h, h);
            corners[2] = CornerOffset(c, h, -h);
            corners[3] = CornerOffset(c, -h, -h);
        }
        else if (mode == kHorizontal)
        {
            // The centre is transformed only to find the depth for the size limit.
            const Vector3f c = m.TransformPoint(position);
            const float h = std::min(size, limit.At(c.z)) / 2.0f;
            const Vector3f r = right * h;
            const Vector3f u = up * h;
            corners[0] = m.TransformPoint(position - r + u);
            corners[1] = m.TransformPoint(position + r + u);
            corners[2] = m.TransformPoint(position + r - u);
            corners[3] = m.TransformPoint(position - r - u);
        }
        else
        {
            const Vector3f relative = record.velocity - cameraVelocity * cameraVelocityScale;
            const float speedSq = SqrMagnitude(relative);
            // Multiplied by the relative velocity this gives a length of lengthScale * size +
            // velocityScale * speed. For speed 4, size 0.5 and scales 2 and 0.1 the factor is 0.25
            // + 0.1 = 0.35 and the length 1.4. Nearly still particles get no stretch instead of a
            // division by almost zero.
            const float stretch = speedSq > 0.00001f ? lengthScale * size / std::sqrt(speedSq) + velocityScale : 0.0f;
            const Vector3f head = m.TransformPoint(position);
            if (mode == kStretchedForward)
            {
                const Vector3f tip = m.TransformPoint(position + relative * stretch);
                float dx = tip.x - head.x;
                float dy = tip.y - head.y;
                // Seen end-on or without any stretch, the streak has no usable direction on
                // screen; the x axis stands in so that the division below stays finite.
                if (dx * dx + dy * dy < 0.00001f)
                {
                    dx = 1.0f;
                    dy = 0.0f;
                }
                const float h = std::min(size, limit.At(tip.z)) / 2.0f;
                const float scale = h / std::sqrt(dx * dx + dy * dy);
                // The screen direction turned by a quarter and scaled to half the width. For (3,
                // 4) and h = 1 the scale is 0.2 and the offset (-0.8, 0.6).
                const float px = -dy * scale, py = dx * scale;
                corners[0] = CornerOffset(head, px, py);
                corners[1] = CornerOffset(tip, px, py);
                corners[2] = CornerOffset(tip, -px, -py);
                corners[3] = CornerOffset(head, -px, -py);
            }
            else
            {
                const Vector3f tail = m.TransformPoint(position - relative * stretch);
                const float h = std::min(size, limit.At(tail.z)) / 2.0f;
                const Vector3f e = head - tail;
                // The x and y parts of the cross product of head and e. The camera sits at the
                // origin, so head is also the view ray, and the width is laid out across both that
                // ray and the streak.
                float px = head.y * e.z - e.y * head.z;
                float py = head.z * e.x - head.x * e.z;
                const float length = std::sqrt(px * px + py * py);
                // The product vanishes when head and tail coincide or lie on one view ray; the
                // offsets then stay zero rather than being divided by zero.
                if (length > 0.0f)
                {
                    px = px / length * h;
                    py = py / length * h;
                }
                corners[0] = CornerOffset(head, px, py);
                corners[1] = CornerOffset(tail, px, py);
                corners[2] = CornerOffset(tail, -px, -py);
                corners[3] = CornerOffset(head, -px, -py);
            }
        }

        Rectf uv{0.0f, 0.0f, 1.0f, 1.0f};
        if (tileCount > 0)
        {
            const int32_t frame = TruncateToInt(static_cast<float>(record.energy) * frameScale);
            // Energy counts down, so the frame is subtracted to walk the tiles forwards. With 4
            // tiles, 1 cycle and maxEnergy 2, an energy of 2048 gives frame 3 and tile 4 - 3 - 1 =
            // 0, and an energy of 1000 gives frame 1 and tile 2. The unsigned arithmetic wraps
            // without undefined behaviour when frame reaches totalFrames, and the modulo keeps the
            // index inside the table.
            const uint32_t tile = (static_cast<uint32_t>(totalFrames) - static_cast<uint32_t>(frame) - 1u) %
                                  static_cast<uint32_t>(tileCount);
            uv = m_UVTiles[tile];
        }
        WriteQuad(out, corners, swapColors ? record.color.RedBlueSwapped() : record.color, uv);
    }
}
