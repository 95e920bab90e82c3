#pragma once

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Particles/ParticleStruct.h"
#include "Runtime/Math/Rect.h"

#include <cstdint>
#include <vector>

class ParticleEmitter;

// The tile grid a particle's texture walks through over its life.
struct ParticleUVAnimation
{
    int32_t xTile = 1;
    int32_t yTile = 1;
    float cycles = 1.0f;

    static const char* GetTypeString() { return "UVAnimation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// One vertex of a particle quad: camera space, normal (0, 0, 1), colour in
// the device's byte order, uv.
struct ParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float u;
    float v;
};
static_assert(sizeof(ParticleVertex) == 36);

// Draws the particles of the emitter on its game object, one quad per
// particle built in camera space straight into the device's dynamic vertex
// buffer for every pass: billboards, quads stretched along the velocity, or
// squares in a fixed plane, with optional curves over the particle's life
// and a tile animation. Drawable exactly while the emitter has particles;
// its bounds are the emitter's padded by half the largest particle. Main
// thread only.
class ParticleRenderer : public Renderer
{
    KORVA_SERIALIZED_CLASS(ParticleRenderer, Renderer)
public:
    enum RenderMode : int32_t
    {
        kBillboard = 0,
        kStretchedForward = 1,
        kSortedBillboard = 2,
        kStretchedBackward = 3,
        kHorizontal = 4,
        kVertical = 5,
    };
    // More tiles than this are refused by the tile table.
    static constexpr int64_t kMaxTileCount = 65536;

    explicit ParticleRenderer(ObjectCreationMode mode);

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AfterLoad(AfterLoadMode mode) override;
    void Activate(ActivationMode mode) override;

    // Renderer: drawable while the emitter has particles; a renderer
    // without an emitter leaves the update list.
    void UpdateSceneNode() override;
    // BaseRenderer. The subset index is ignored.
    void Render(int subMeshIndex) override;
    AABB GetWorldAABB() override;
    AABB GetLocalAABB() override;

    // Rebuilds the tile table from the tile counts (clamped to 1 and stored).
    void UpdateUVTiles();
    void SetUVTiles(const Rectf* tiles, int count);
    const std::vector<Rectf>& GetUVTiles() const { return m_UVTiles; }

    const AnimationCurve<float>& GetWidthCurve() const { return m_WidthCurve; }
    const AnimationCurve<float>& GetHeightCurve() const { return m_HeightCurve; }
    const AnimationCurve<float>& GetRotationCurve() const { return m_RotationCurve; }
    void SetWidthCurve(const AnimationCurve<float>& curve);
    void SetHeightCurve(const AnimationCurve<float>& curve);
    void SetRotationCurve(const AnimationCurve<float>& curve);

    // Plain settings; tile counts written here take effect at the next load
    // or activation.
    int32_t renderMode = kBillboard;
    float lengthScale = 2.0f;
    float velocityScale = 0.0f;
    // The largest on-screen size of a particle, as a share of the view's width.
    float maxParticleSize = 0.25f;
    ParticleUVAnimation uvAnimation;
    float cameraVelocityScale = 0.0f;

private:
    ParticleEmitter* GetEmitter() const;
    // The emitter's bounds (with the tails in the backward mode), padded, in
    // the simulation space; a zero box without an emitter.
    AABB GetSimulationAABB() const;
    void BuildQuads(ParticleEmitter& emitter, ParticleVertex* out);

    std::vector<Rectf> m_UVTiles;
    AnimationCurve<float> m_HeightCurve;
    AnimationCurve<float> m_WidthCurve;
    AnimationCurve<float> m_RotationCurve;
};

// Reorders the particles back to front (ascending camera-space depth, the
// farthest first) along the z row of cameraMatrix; equal depths keep their
// order. Depths and the permutation go through storage shared by every
// renderer and kept for the run.
void SortParticlesBackToFront(const float cameraMatrix[16], ParticlePositions& positions, ParticleRecords& records);
