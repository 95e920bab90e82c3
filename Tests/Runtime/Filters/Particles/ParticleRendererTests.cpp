// Quads of every render mode written into the recording device's dynamic
// buffer for a camera at the origin looking down +z, the curves, the tile
// animation, the back-to-front sort, the size limit, bounds and the drawable
// rule.
#include "Runtime/Filters/Particles/ParticleRenderer.h"

#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Tests/Support/Camera/CurrentCameraPass.h"
#include "Tests/Support/GfxDevice/RecordingDynamicVBO.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/LogCapture.h"

#include <vector>

namespace
{
// Particles placed by hand are drawn through a recording device, and the vertices left in its
// dynamic buffer are compared with quads worked out beforehand. A test adds particles, sets the
// renderer's fields, calls Draw and hands the vertices to ExpectQuad, four for each particle in
// the emitter's order. Expected corners are in camera space, where a particle at world z 5 lies at
// z -5. Tests that depend on the emitter's settings run a frame of zero length first, which
// updates the system without letting time pass.
struct Quad
{
    // In the order the vertices are written; ExpectQuad pairs them with the texture's top left,
    // top right, bottom right and bottom left.
    Vector3f corners[4];
    Rectf uv = {0, 0, 1, 1};
};

// Builds a straight curve over the life from 0 to 1. Both keys carry the slope to - from as
// tangents, which keeps the cubic between them linear; equal ends give a constant.
AnimationCurve<float> Line(float from, float to)
{
    AnimationCurve<float> curve;
    curve.AddKey({0.0f, from, to - from, to - from});
    curve.AddKey({1.0f, to, to - from, to - from});
    return curve;
}

class ParticleRendererTest : public ParticleSystemTest
{
protected:
    ParticleRendererTest()
    {
        emitter = Add<EllipsoidParticleEmitter>();
        emitter->SetEmit(false);
        renderer = Add<ParticleRenderer>();
        camera = &m_Pass.GetCamera();
    }
    // The caps are global and the mode test leaves the swap switched on, so it is reset here to
    // keep it from reaching later tests.
    ~ParticleRendererTest() override { GetGraphicsCaps().swapVertexColorBytes = false; }

    // The default colour has four different channels, so that a swapped pair shows. Energy is in
    // seconds and gains EmitOne's extra tick.
    void AddParticle(const Vector3f& position, const Vector3f& velocity = {0, 0, 0}, float size = 1.0f,
                     float energy = 1.0f, ColorRGBA32 color = {10, 20, 30, 40})
    {
        emitter->EmitOne(position, velocity, size, energy, color);
    }

    // Renders once and returns the vertices written, or an empty list when no chunk was drawn.
    std::vector<ParticleVertex> Draw()
    {
        // Without this, a chunk from an earlier Draw would be counted below and its old vertices
        // returned.
        m_Device->ClearCalls();
        renderer->Render(0);
        if (m_Device->CountCalls("DrawChunk 0xf") == 0)
            return {};
        auto& vbo = static_cast<RecordingDynamicVBO&>(*m_Device->GetDynamicVBO());
        EXPECT_EQ(vbo.GetMode(), kDrawQuads);
        return vbo.GetVerticesAs<ParticleVertex>();
    }

    void ExpectQuad(const ParticleVertex* vertices, const Quad& quad, float tolerance = 0.0f)
    {
        // A tile {0, 0.75, 0.25, 0.25} gives u 0, 0.25, 0.25, 0 and v 1, 1, 0.75, 0.75: v grows
        // upwards and the first two corners are the upper ones.
        const Rectf& r = quad.uv;
        const float us[4] = {r.x, r.x + r.width, r.x + r.width, r.x};
        const float vs[4] = {r.y + r.height, r.y + r.height, r.y, r.y};
        for (int k = 0; k < 4; ++k)
        {
            SCOPED_TRACE(k);
            // Corners are compared exactly unless a tolerance is given, as the rotated quads need.
            if (tolerance == 0.0f)
                EXPECT_EQ(vertices[k].position, quad.corners[k]);
            else
                EXPECT_TRUE(ApproximatelyEqual(vertices[k].position, quad.corners[k], tolerance));
            EXPECT_EQ(vertices[k].normal, (Vector3f{0, 0, 1}));
            EXPECT_EQ(vertices[k].u, us[k]);
            EXPECT_EQ(vertices[k].v, vs[k]);
        }
    }

    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleRenderer* renderer = nullptr;
    Camera* camera = nullptr;
    // Declared before m_Pass, so the device is in place before the camera pass is built and
    // outlives it.
    ScopedRecordingDevice m_Device;

private:
    CurrentCameraPass m_Pass;
};

TEST_F(ParticleRendererTest, EachModeBuildsItsQuadInCameraSpace)
{
    // A particle of size 1 five units ahead (camera z -5), moving along x at 2.
    struct Case
    {
        int mode;
        Quad quad;
    };
    const Case cases[] = {
        {ParticleRenderer::kBillboard, {{{-0.5f, 0.5f, -5}, {0.5f, 0.5f, -5}, {0.5f, -0.5f, -5}, {-0.5f, -0.5f, -5}}}},
        // Forward from the particle by lengthScale x size along the velocity.
        {ParticleRenderer::kStretchedForward, {{{0, 0.5f, -5}, {2, 0.5f, -5}, {2, -0.5f, -5}, {0, -0.5f, -5}}}},
        {ParticleRenderer::kSortedBillboard,
         {{{-0.5f, 0.5f, -5}, {0.5f, 0.5f, -5}, {0.5f, -0.5f, -5}, {-0.5f, -0.5f, -5}}}},
        // Backward, the width across the view ray.
        {ParticleRenderer::kStretchedBackward, {{{0, -0.5f, -5}, {-2, -0.5f, -5}, {-2, 0.5f, -5}, {0, 0.5f, -5}}}},
        // Flat in x-z: the far edge first.
        {ParticleRenderer::kHorizontal, {{{-0.5f, 0, -5.5f}, {0.5f, 0, -5.5f}, {0.5f, 0, -4.5f}, {-0.5f, 0, -4.5f}}}},
        // Upright, turned to the camera.
        {ParticleRenderer::kVertical, {{{-0.5f, 0.5f, -5}, {0.5f, 0.5f, -5}, {0.5f, -0.5f, -5}, {-0.5f, -0.5f, -5}}}},
    };
    AddParticle({0, 0, 5}, {2, 0, 0});
    // Every mode runs under both byte orders, since the colour is written along with each kind of
    // quad.
    for (const bool swap : {false, true})
    {
        GetGraphicsCaps().swapVertexColorBytes = swap;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.mode);
            renderer->renderMode = c.mode;
            const std::vector<ParticleVertex> vertices = Draw();
            ASSERT_EQ(vertices.size(), 4u);
            EXPECT_TRUE(m_Device->HasCall("GetChunk 0xf 4 0 mode 2"));
            ExpectQuad(vertices.data(), c.quad);
            // The swap exchanges the first and third bytes, 10 and 30; green and alpha keep their
            // places.
            const ColorRGBA32 color = swap ? ColorRGBA32{30, 20, 10, 40} : ColorRGBA32{10, 20, 30, 40};
            EXPECT_EQ(vertices[0].color, color);
        }
    }
    // A mode outside the six draws nothing.
    renderer->renderMode = 6;
    EXPECT_TRUE(Draw().empty());
}

TEST_F(ParticleRendererTest, ABillboardMultipliesByItsWidthCurveAndAPlaneAddsIt)
{
    // Flat at 2, so the particle's age has no influence on the width.
    renderer->SetWidthCurve(Line(2.0f, 2.0f));
    // Raises the size limit well above the widened quads, so that it cannot cut them.
    renderer->maxParticleSize = 10.0f;
    AddParticle({0, 0, 5});
    Frame(0.0f);
    renderer->renderMode = ParticleRenderer::kBillboard;
    std::vector<ParticleVertex> vertices = Draw();
    ASSERT_EQ(vertices.size(), 4u);
    // 1 x 2 = 2 units across, so the corners lie 1 from the centre.
    ExpectQuad(vertices.data(), {{{-1, 1, -5}, {1, 1, -5}, {1, -1, -5}, {-1, -1, -5}}});
    renderer->renderMode = ParticleRenderer::kHorizontal;
    vertices = Draw();
    ASSERT_EQ(vertices.size(), 4u);
    // 1 + 2 = 3 units across, so the edges lie 1.5 from the centre: z runs from -6.5 to -3.5.
    ExpectQuad(vertices.data(), {{{-1.5f, 0, -6.5f}, {1.5f, 0, -6.5f}, {1.5f, 0, -3.5f}, {-1.5f, 0, -3.5f}}});
}

TEST_F(ParticleRendererTest, ARotationCurveTurnsTheBillboardOverTheLife)
{
    // Curves are read at the share of maxEnergy already spent, so 2 s of energy is the start and 0
    // s the end.
    emitter->maxEnergy = 2.0f;
    renderer->SetRotationCurve(Line(0.0f, 90.0f));
    // Newborn (full energy) and dying.
    AddParticle({0, 0, 5}, {0, 0, 0}, 1.0f, 2.0f);
    // The extra tick leaves this one a single tick of 2048, so it stands about 0.04 degrees short
    // of 90. That moves a corner by less than the tolerance of 1e-3.
    AddParticle({0, 0, 5}, {0, 0, 0}, 1.0f, 0.0f);
    Frame(0.0f);
    const std::vector<ParticleVertex> vertices = Draw();
    ASSERT_EQ(vertices.size(), 8u);
    ExpectQuad(vertices.data(), {{{-0.5f, 0.5f, -5}, {0.5f, 0.5f, -5}, {0.5f, -0.5f, -5}, {-0.5f, -0.5f, -5}}}, 1e-3f);
    // A quarter turn clockwise: the first corner goes from the upper left to the upper right, and
    // the others follow.
    ExpectQuad(vertices.data() + 4, {{{0.5f, 0.5f, -5}, {0.5f, -0.5f, -5}, {-0.5f, -0.5f, -5}, {-0.5f, 0.5f, -5}}},
               1e-3f);
}

TEST_F(ParticleRendererTest, TilesRunFromTheTopLeftToTheLastOverTheLife)
{
    emitter->maxEnergy = 3.0f;
    renderer->uvAnimation = {4, 4, 1.0f};
    // The tile table is built by this call, not by setting the field, so it has to follow each
    // change of uvAnimation.
    renderer->UpdateUVTiles();
    ASSERT_EQ(renderer->GetUVTiles().size(), 16u);
    Frame(0.0f);
    struct Case
    {
        float seconds;
        // Tiles are numbered by rows from the top, while v counts from the bottom. Half the life,
        // 1.5 s, shows tile 8: column 0 of the third row, so v = 1 - 3 x 0.25 = 0.25.
        Rectf tile;
    };
    // 3 s left: frame 15, tile 0; 0.1 s: frame 0, tile 15; more than the
    // maximum reaches frame 16, which wraps to tile 15.
    const Case cases[] = {{3.0f, {0, 0.75f, 0.25f, 0.25f}},
                          {0.1f, {0.75f, 0, 0.25f, 0.25f}},
                          {3.1f, {0.75f, 0, 0.25f, 0.25f}},
                          {1.5f, {0, 0.25f, 0.25f, 0.25f}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        emitter->ClearParticles();
        AddParticle({0, 0, 5}, {0, 0, 0}, 1.0f, c.seconds);
        // Takes back the extra tick from EmitOne. With it the 3 s particle would have 3073 ticks,
        // more than the maximum of 3072, and could fall into the wrapping case.
        emitter->GetRecords()[0].energy -= 1;
        const std::vector<ParticleVertex> vertices = Draw();
        ASSERT_EQ(vertices.size(), 4u);
        Quad quad{{{-0.5f, 0.5f, -5}, {0.5f, 0.5f, -5}, {0.5f, -0.5f, -5}, {-0.5f, -0.5f, -5}}, c.tile};
        ExpectQuad(vertices.data(), quad);
    }
    // One tile is no table.
    renderer->uvAnimation = {1, 1, 1.0f};
    renderer->UpdateUVTiles();
    EXPECT_TRUE(renderer->GetUVTiles().empty());
    // A grid whose size the file sets out of reason is refused.
    renderer->uvAnimation = {1 << 20, 1 << 20, 1.0f};
    LogCapture log;
    renderer->UpdateUVTiles();
    EXPECT_TRUE(renderer->GetUVTiles().empty());
    EXPECT_TRUE(log.Contains("tile grid"));
}

TEST_F(ParticleRendererTest, TheSortedModeReordersTheEmittersParticlesBackToFront)
{
    renderer->renderMode = ParticleRenderer::kSortedBillboard;
    // The x velocity repeats the depth, which ties each record to its position after the sort.
    for (const float z : {5.0f, 1.0f, 3.0f, 3.0f})
        AddParticle({0, 0, z}, {z, 0, 0});
    // Marks the second of the two particles at depth 3, so that their order can be told apart.
    emitter->GetRecords()[3].velocity.y = 1.0f;
    // Four particles of four vertices. The call matters for its side effect too: drawing in this
    // mode sorts the emitter's own arrays.
    ASSERT_EQ(Draw().size(), 16u);
    std::vector<float> depths;
    for (const Vector3f& position : emitter->GetPositions())
        depths.push_back(position.z);
    // Farthest first, so that nearer quads blend over those behind them.
    EXPECT_EQ(depths, (std::vector<float>{5, 3, 3, 1}));
    // Records move with their positions; equal depths keep their order.
    EXPECT_EQ(emitter->GetRecords()[1].velocity, (Vector3f{3, 0, 0}));
    EXPECT_EQ(emitter->GetRecords()[2].velocity, (Vector3f{3, 1, 0}));
    EXPECT_EQ(emitter->GetRecords()[3].velocity, (Vector3f{1, 0, 0}));
}

TEST_F(ParticleRendererTest, ALargeParticleIsLimitedToAShareOfTheViewsWidth)
{
    const float far = camera->GetFar();
    // A size of 1000 is meant to exceed the limit, so that the limit alone sets the quad.
    AddParticle({0, 0, far / 2}, {0, 0, 0}, 1000.0f);
    const std::vector<ParticleVertex> vertices = Draw();
    ASSERT_EQ(vertices.size(), 4u);
    // A quarter of the width at half the far distance, which is half the
    // far plane's.
    const float half = camera->GetFarPlaneWorldWidth() / 2 * 0.25f / 2;
    // The tolerance scales with the expected value, as an absolute one would not suit a length
    // derived from the far plane.
    EXPECT_NEAR(vertices[1].position.x, half, half * 1e-5f);
    EXPECT_NEAR(vertices[1].position.y, half, half * 1e-5f);
}

TEST_F(ParticleRendererTest, BoundsPadTheParticlesByHalfTheLargestSizeAndTakeTheTails)
{
    // The padding is half of this, 1 unit, although both particles have size 1.
    emitter->maxSize = 2.0f;
    const ScriptParticle particles[] = {{{0, 0, 0}, {0, 2, 0}, 1.0f, 1.0f, {1, 1, 1, 1}},
                                        {{4, 0, 0}, {0, 0, 0}, 1.0f, 1.0f, {1, 1, 1, 1}}};
    Frame(0.0f);
    emitter->SetParticles(particles, 2);
    // Centres from x 0 to 4 grow by 1 on each side, to -1 and 5. No frame runs after SetParticles,
    // so the bounds must come from the newly assigned positions.
    EXPECT_EQ(renderer->GetWorldAABB(), AABB::FromMinMax({-1, -1, -1}, {5, 1, 1}));
    // The backward quads reach lengthScale x size behind.
    renderer->renderMode = ParticleRenderer::kStretchedBackward;
    // The first particle moves along +y, so its tail of 2 x 1 reaches y -2, and the padding takes
    // it to -3. The second is at rest and adds no tail.
    EXPECT_EQ(renderer->GetWorldAABB(), AABB::FromMinMax({-1, -3, -1}, {5, 1, 1}));
}

TEST_F(ParticleRendererTest, TheRendererIsDrawableWhileItsEmitterHasParticles)
{
    Frame(0.0f);
    Renderer::UpdateAllSceneNodes();
    EXPECT_FALSE(renderer->IsDrawable());
    const ScriptParticle particle{{0, 0, 5}, {0, 0, 0}, 1.0f, 1.0f, {1, 1, 1, 1}};
    emitter->SetParticles(&particle, 1);
    // The frame puts the renderer on the update list; the scene node pass after it works that list
    // off and makes the renderer drawable, so the order matters.
    Frame(0.0f);
    EXPECT_TRUE(renderer->IsInUpdateList());
    Renderer::UpdateAllSceneNodes();
    EXPECT_TRUE(renderer->IsDrawable());
    emitter->ClearParticles();
    // Clearing alone is not relied on: the same two steps run again before the renderer is
    // expected to drop out.
    Frame(0.0f);
    Renderer::UpdateAllSceneNodes();
    EXPECT_FALSE(renderer->IsDrawable());
}
} // namespace
