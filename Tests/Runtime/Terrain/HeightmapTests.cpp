/*
 * Checks the heightmap's sample grid and what is derived from it: patch errors and bounds,
 * interpolated heights and normals, patch meshes and the physics height field. Heights enter as
 * 0..1 fractions in blocks, are stored as 16-bit samples and come out scaled by the terrain's
 * height. A write also updates patch errors and bounds, at once or later through
 * ComputeDelayedLod. In the physics cases actors register as height field users, the heightmap
 * calls them back when its field changes, and rays compare the collider with the interpolated
 * surface.
 */
#include "Runtime/Terrain/Heightmap.h"

#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Backends/Physics/PhysicsSceneFixture.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
// A delayed write marks the error of each patch it touches with this value until ComputeDelayedLod
// replaces it.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Heights that differ at every sample and in both directions, so a
// transposed or mis-split surface shows.
void FillRidges(Heightmap& heightmap)
{
    const int n = heightmap.GetWidth();
    // Values stay within 0.5 +/- 0.3, so nothing is clamped on the way in. The block has x running
    // fastest, the order SetHeights takes, while the stored grid is x-major.
    std::vector<float> values(size_t(n) * n);
    for (int y = 0; y < n; ++y)
    {
        for (int x = 0; x < n; ++x)
            values[size_t(y) * n + x] = 0.5f + 0.3f * std::sin(float(x) * 0.7f) * std::cos(float(y) * 1.3f);
    }
    heightmap.SetHeights(0, 0, n, n, values.data(), false);
}

TEST(Heightmap, ResolutionsBecomeAPowerOfTwoOfPatchesPlusOne)
{
    // A width is 16 * 2^levels + 1, so 33 has level number 1 and 4097, 16 * 256 + 1, has 8. The
    // pairs 50 and 51, 84 and 85, 288 and 289 sit on either side of a switch to the next size.
    // Zero and negative requests get the smallest grid.
    const struct
    {
        int requested;
        int width;
        int levels;
    } cases[] = {
        {0, 33, 1},    {16, 33, 1},   {50, 33, 1},     {51, 65, 2},     {84, 65, 2}, {85, 129, 3},
        {288, 257, 4}, {289, 513, 5}, {1024, 1025, 6}, {2048, 2049, 7}, {-7, 33, 1}, {4097, 4097, 8},
    };
    TerrainDataPtr terrain = MakeTerrainData();
    Heightmap& heightmap = terrain->GetHeightmap();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(Heightmap::GetAdjustedSize(c.requested), c.width);
        heightmap.SetResolution(c.requested);
        EXPECT_EQ(heightmap.GetWidth(), c.width);
        EXPECT_EQ(heightmap.GetLength(), c.width);
        EXPECT_EQ(heightmap.GetLevels(), c.levels);
        EXPECT_EQ(heightmap.GetSamples().size(), size_t(c.width) * c.width);
        EXPECT_EQ(heightmap.GetPrecomputedErrors().size(), size_t(heightmap.GetTotalPatchCount()));
    }
    // A request near the integer limit is capped, not allocated.
    LogCapture log;
    heightmap.SetResolution(2147483600);
    EXPECT_EQ(heightmap.GetWidth(), 4097);
    EXPECT_TRUE(log.Contains("Heightmap resolution 2147483600 is more than the largest, 4097"));
}

TEST(Heightmap, HeightsAreQuantizedHalfAwayFromZeroAndClamped)
{
    // Stored values are the fraction times 32766: 0.5 gives 16383, and 0.25 gives 8191.5, rounded
    // to 8192.
    const struct
    {
        float normalized;
        int16_t stored;
    } cases[] = {{1.0f, 32766}, {1.5f, 32766}, {-0.2f, 0},
                 {0.5f, 16383}, {0.25f, 8192}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    TerrainDataPtr terrain = MakeTerrainData(33, {32, 10, 32});
    Heightmap& heightmap = terrain->GetHeightmap();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.normalized);
        // The cases share one sample, so NaN, coming after 8192, has to write 0 rather than leave
        // the sample as it was.
        ASSERT_TRUE(heightmap.SetHeights(3, 5, 1, 1, &c.normalized, false));
        EXPECT_EQ(heightmap.GetSamples()[3 * 33 + 5], c.stored);
    }
}

TEST(Heightmap, BlocksAreRowsAlongYOverAnXMajorGrid)
{
    TerrainDataPtr terrain = MakeTerrainData(33, {64, 100, 32});
    Heightmap& heightmap = terrain->GetHeightmap();
    const float block[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}; // 3 wide, 2 high
    ASSERT_TRUE(heightmap.SetHeights(30, 7, 3, 2, block, false));
    // Sample (31, 8) is column 1 of row 1 in the block, block[1 * 3 + 1] = 0.5, but is stored at
    // 31 * 33 + 8. Mixing up the two orders would find another value here.
    EXPECT_EQ(heightmap.GetSamples()[31 * 33 + 8], int16_t(std::lround(0.5 * 32766)));
    EXPECT_NEAR(heightmap.GetHeight(31, 8), 50.0f, 1e-3f);
    float read[6];
    ASSERT_TRUE(heightmap.GetHeights(30, 7, 3, 2, read));
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(read[i], block[i], 1e-4f);
    // Coordinates outside the grid read its edge.
    EXPECT_EQ(heightmap.GetHeight(-5, 7), heightmap.GetHeight(0, 7));
    EXPECT_EQ(heightmap.GetHeight(33 + 3, 8), heightmap.GetHeight(32, 8));
    EXPECT_EQ(heightmap.GetSize(), (Vector3f{64, 100, 32}));
    // 33 samples span 32 cells, so the spacing is 64 / 32 = 2 and 32 / 32 = 1. The vertical scale
    // is the full height, not one stored step.
    EXPECT_EQ(heightmap.GetScale(), (Vector3f{2, 100, 1}));
}

TEST(Heightmap, OutOfGridBlocksAndPatchesAreRefusedWithoutChange)
{
    TerrainDataPtr terrain = MakeTerrainData(33, {32, 10, 32});
    Heightmap& heightmap = terrain->GetHeightmap();
    const std::vector<int16_t> before = heightmap.GetSamples();
    const std::vector<float> ones(64, 1.0f);
    const struct
    {
        // The blocks run past the last x, start before the first, have a negative height, start at
        // the int maximum where x + w would overflow, and end at row 30 + 4 = 34 on a grid of 33.
        int x, y, w, h;
    } blocks[] = {{32, 0, 2, 1}, {-1, 0, 1, 1}, {0, 0, 1, -1}, {2147483647, 0, 2, 1}, {0, 30, 1, 4}};
    LogCapture log;
    for (const auto& b : blocks)
    {
        SCOPED_TRACE(b.x);
        EXPECT_FALSE(heightmap.SetHeights(b.x, b.y, b.w, b.h, ones.data(), false));
        float out[64];
        EXPECT_FALSE(heightmap.GetHeights(b.x, b.y, b.w, b.h, out));
    }
    EXPECT_EQ(heightmap.GetSamples(), before);
    EXPECT_TRUE(log.Contains("lie outside the 33 x 33 heightmap"));
    EXPECT_TRUE(log.Contains("Trying to access out-of-bounds terrain height information."));
    log.Clear();
    // A 33-sample grid has 2 x 2 patches on level 0 and one on level 1, so x = 2 and level 2 are
    // both outside. The index is then -1, the error 0 and the bounds a default AABB.
    EXPECT_EQ(heightmap.GetPatchIndex(2, 0, 0), -1);
    EXPECT_EQ(heightmap.GetPatchIndex(0, 0, 2), -1);
    EXPECT_EQ(heightmap.GetMaximumHeightError(0, -1, 0), 0.0f);
    EXPECT_EQ(heightmap.GetPatchBounds(1, 1, 1), AABB{});
    EXPECT_TRUE(log.Contains("Terrain patch (2, 0) of level 0 lies outside the heightmap"));
}

TEST(Heightmap, PatchIndicesRunFinestLevelFirst)
{
    TerrainDataPtr terrain = MakeTerrainData(65, {64, 10, 64});
    const Heightmap& heightmap = terrain->GetHeightmap();
    EXPECT_EQ(heightmap.GetTotalPatchCount(), 16 + 4 + 1);
    // Within a level patches run along x, then y: 2 * 4 + 3 = 11. Level 1 starts at 16, so (1, 1)
    // is 16 + 1 * 2 + 1 = 19, and the top patch follows at 20.
    EXPECT_EQ(heightmap.GetPatchIndex(3, 2, 0), 11);
    EXPECT_EQ(heightmap.GetPatchIndex(1, 1, 1), 19);
    EXPECT_EQ(heightmap.GetPatchIndex(0, 0, 2), 20);
}

TEST(Heightmap, ErrorsAndBoundsFollowWritesAtOnceOrWhenDelayed)
{
    TerrainDataPtr terrain = MakeTerrainData(65, {64, 10, 64});
    Heightmap& heightmap = terrain->GetHeightmap();
    // A flat grid has no error anywhere.
    for (float error : heightmap.GetPrecomputedErrors())
        EXPECT_EQ(error, 0.0f);
    // A spike on an odd sample inside patch (1, 1) of level 0.
    const float spike = 1.0f;
    // On level 0 both 21 / 16 and 23 / 16 give 1, which is index 1 * 4 + 1 = 5. A level-1 patch
    // spans 32 cells, so the sample falls in (0, 0) there, index 16.
    ASSERT_TRUE(heightmap.SetHeights(21, 23, 1, 1, &spike, true));
    std::vector<int> infinite;
    for (int i = 0; i < heightmap.GetTotalPatchCount(); ++i)
    {
        if (heightmap.GetPrecomputedErrors()[size_t(i)] == kInfinity)
            infinite.push_back(i);
    }
    // Its level-0 and level-1 patches, and the single top patch.
    EXPECT_EQ(infinite, (std::vector<int>{5, 16, 20}));
    EXPECT_EQ(heightmap.GetPatchBounds(1, 1, 0).GetMax().y, 0.0f) << "bounds wait for the delayed computation";

    std::vector<int> computed;
    heightmap.ComputeDelayedLod(computed);
    EXPECT_EQ(computed, infinite);
    // Level 0 uses every sample and shows the spike exactly, so its error is 0. Level 1 steps by 2
    // and level 2 by 4; both miss x = 21, and their error is the spike's full 10 units.
    EXPECT_EQ(heightmap.GetMaximumHeightError(1, 1, 0), 0.0f);
    EXPECT_NEAR(heightmap.GetMaximumHeightError(0, 0, 1), 10.0f, 1e-3f);
    EXPECT_NEAR(heightmap.GetMaximumHeightError(0, 0, 2), 10.0f, 1e-3f);
    EXPECT_NEAR(heightmap.GetPatchBounds(1, 1, 0).GetMax().y, 10.0f, 1e-3f);
    // The level-1 patch skips the odd sample: its bounds stay flat.
    EXPECT_EQ(heightmap.GetPatchBounds(0, 0, 1).GetMax().y, 0.0f);
    heightmap.ComputeDelayedLod(computed);
    EXPECT_TRUE(computed.empty());

    // Written at once, the errors follow immediately.
    const float flat = 0.0f;
    ASSERT_TRUE(heightmap.SetHeights(21, 23, 1, 1, &flat, false));
    EXPECT_EQ(heightmap.GetMaximumHeightError(0, 0, 2), 0.0f);
    EXPECT_EQ(heightmap.GetPatchBounds(1, 1, 0).GetMax().y, 0.0f);

    // An empty terrain asset's heightmap has no grid and nothing to compute.
    TerrainDataPtr empty = MakeTerrainData();
    // The leftover 7 shows that the list is emptied even when there is nothing to compute.
    computed = {7};
    empty->GetHeightmap().ComputeDelayedLod(computed);
    EXPECT_TRUE(computed.empty());
}

TEST(Heightmap, InterpolationSplitsCellsFromTheirFirstCorner)
{
    // At a height of 32766 one stored step equals one world unit, so the raised corner is exactly
    // 100.
    TerrainDataPtr terrain = MakeTerrainData(33, {32, 32766, 32});
    Heightmap& heightmap = terrain->GetHeightmap();
    // One raised corner (1, 0): the cell's two triangles disagree about it.
    const float corner = 100.0f / 32766.0f;
    ASSERT_TRUE(heightmap.SetHeights(1, 0, 1, 1, &corner, false));
    const float cell = 1.0f / 32.0f;
    // The cell is split along the diagonal from (0, 0) to (1, 1). Here the height is 0.75 * 100 -
    // 0.25 * 100 = 50; the other triangle does not touch the raised corner and stays 0, as does
    // the diagonal. Split the other way, the centre would be 50.
    EXPECT_NEAR(heightmap.GetInterpolatedHeight(0.75f * cell, 0.25f * cell), 50.0f, 1e-3f); // ty < tx
    EXPECT_NEAR(heightmap.GetInterpolatedHeight(0.25f * cell, 0.75f * cell), 0.0f, 1e-3f);
    EXPECT_NEAR(heightmap.GetInterpolatedHeight(0.5f * cell, 0.5f * cell), 0.0f, 1e-3f);
    EXPECT_EQ(heightmap.GetInterpolatedHeight(1.0f, 1.0f), heightmap.GetHeight(32, 32));
    EXPECT_EQ(heightmap.GetInterpolatedHeight(cell, 0.0f), 100.0f);
}

TEST(Heightmap, NormalsAndSteepnessOfASlope)
{
    TerrainDataPtr terrain = MakeTerrainData(33, {64, 32766, 32});
    Heightmap& heightmap = terrain->GetHeightmap();
    // Rising 1 world unit per sample along x (2 world units): dx = 8 / 2.
    std::vector<float> slope(33 * 33);
    for (int y = 0; y < 33; ++y)
    {
        for (int x = 0; x < 33; ++x)
            slope[size_t(y) * 33 + x] = float(x) / 32766.0f;
    }
    ASSERT_TRUE(heightmap.SetHeights(0, 0, 33, 33, slope.data(), false));
    // Weights of 1, 2 and 1 on a difference of 2 units sum to 8, and the spacing of 2 makes that
    // 4. The normal has 5 as its y before normalising, so the steepness is atan(4 / 5), about 38.7
    // degrees.
    const Vector3f normal = heightmap.GetInterpolatedNormal(0.5f, 0.3f);
    const Vector3f expected = Normalize(Vector3f{-4.0f, 5.0f, 0.0f});
    EXPECT_NEAR(normal.x, expected.x, 1e-5f);
    EXPECT_NEAR(normal.y, expected.y, 1e-5f);
    EXPECT_NEAR(normal.z, 0.0f, 1e-5f);
    EXPECT_NEAR(heightmap.GetSteepness(0.5f, 0.3f), std::atan(4.0f / 5.0f) * 180.0f / float(M_PI), 1e-3f);
}

TEST(Heightmap, PatchMeshesSampleTheirLevelAndEmptyOtherChannels)
{
    TerrainDataPtr terrain = MakeTerrainData(65, {128, 10, 64});
    Heightmap& heightmap = terrain->GetHeightmap();
    FillRidges(heightmap);
    ObjectPtr<Mesh> mesh = CreateOwnedObject<Mesh>(0, kCreateObjectUnregistered);
    // Colours longer than the patch's vertices would be read past them.
    const std::vector<ColorRGBA32> colors(400, ColorRGBA32{1, 2, 3, 4});
    mesh->GetColors() = colors;
    ASSERT_TRUE(heightmap.UpdatePatchMesh(*mesh, 1, 0, 1, true, nullptr, 0));
    ASSERT_EQ(mesh->GetVertexCount(), 289);
    EXPECT_TRUE(mesh->GetColors().empty());
    EXPECT_EQ(mesh->GetTangentSpace().size(), 289u);
    // Vertex (i, j) samples (2 (16 + i), 2 j), local to the patch's corner.
    const Vector3f last = mesh->GetVertices()[288];
    EXPECT_EQ(last.x, 32.0f * 2.0f);
    EXPECT_EQ(last.z, 32.0f);
    EXPECT_NEAR(last.y, heightmap.GetHeight(64, 32), 1e-4f);
    // Vertex 3 * 17 + 5 is (i, j) = (3, 5), hence sample (2 * (16 + 3), 2 * 5) = (38, 10). UVs
    // span the whole terrain, not the patch, so they divide by 64.
    const Vector3f inner = mesh->GetVertices()[3 * 17 + 5];
    EXPECT_NEAR(inner.y, heightmap.GetHeight(38, 10), 1e-4f);
    EXPECT_EQ(mesh->GetUV()[3 * 17 + 5].x, 38.0f / 64.0f);
    EXPECT_EQ(mesh->GetUV()[3 * 17 + 5].y, 10.0f / 64.0f);
    // Normals are the samples' own: inside the grid and on its last column,
    // where the neighbours beyond it are clamped.
    for (const size_t vertex : {size_t(3 * 17 + 5), size_t(288)})
    {
        const Vector2f uv = mesh->GetUV()[vertex];
        const Vector3f expected = heightmap.GetInterpolatedNormal(uv.x, uv.y);
        const Vector3f normal = mesh->GetTangentSpace()[vertex].normal;
        EXPECT_LT(Magnitude(normal - expected), 1e-5f) << vertex;
        EXPECT_GT(Magnitude(normal - Vector3f{0.0f, 1.0f, 0.0f}), 0.01f) << "a ridge's normal leans";
    }
    EXPECT_TRUE(mesh->IsVertexDataDirty());

    LogCapture log;
    // Level 1 has 2 x 2 patches, so x = 2 is refused and the mesh keeps its earlier vertices.
    EXPECT_FALSE(heightmap.UpdatePatchMesh(*mesh, 2, 0, 1, false, nullptr, 0));
    EXPECT_EQ(mesh->GetVertexCount(), 289);
}

// Every vertex's normal beside the weighted neighbour differences worked
// out here from the raw samples, for patches on each edge and corner of the
// grid, where neighbours beyond it are clamped, and on coarser levels, where
// the neighbours stay one sample away while the vertices step further. The
// mesh held stale tangents before, which must not survive.
TEST(Heightmap, PatchMeshNormalsMatchTheSamplesOnEveryEdgeAndLevel)
{
    TerrainDataPtr terrain = MakeTerrainData(65, {128, 10, 64});
    Heightmap& heightmap = terrain->GetHeightmap();
    FillRidges(heightmap);
    const std::vector<int16_t>& samples = heightmap.GetSamples();
    const int n = heightmap.GetWidth();
    const Vector3f scale = heightmap.GetScale();
    // Samples are x-major, and clamping repeats the edge sample for neighbours beyond the grid.
    auto h = [&](int x, int y)
    {
        x = std::clamp(x, 0, n - 1);
        y = std::clamp(y, 0, n - 1);
        return double(samples[size_t(x) * n + y]) * scale.y / double(Heightmap::kMaxSample);
    };
    const struct
    {
        int px, py, level;
    } cases[] = {
        {0, 0, 0},                       // first row and column clamped
        {3, 3, 0},                       // last row and column clamped
        {0, 3, 0}, {3, 0, 0}, {1, 2, 0}, // mixed corners and inside
        {1, 0, 1}, {0, 1, 1},            // coarser: the vertices step 2 samples
        {0, 0, 2},                       // the whole grid in one patch
    };
    for (const auto& c : cases)
    {
        ObjectPtr<Mesh> mesh = CreateOwnedObject<Mesh>(0, kCreateObjectUnregistered);
        mesh->GetTangentSpace().assign(289, Tangent{{9, 9, 9}, {1, 2, 3}, -1.0f});
        ASSERT_TRUE(heightmap.UpdatePatchMesh(*mesh, c.px, c.py, c.level, true, nullptr, 0));
        const std::vector<Tangent>& tangents = mesh->GetTangentSpace();
        ASSERT_EQ(tangents.size(), 289u);
        const int step = 1 << c.level;
        for (int i = 0; i < 17; ++i)
        {
            for (int j = 0; j < 17; ++j)
            {
                const int x = step * (c.px * 16 + i);
                const int y = step * (c.py * 16 + j);
                // Neighbours are 1 sample away whatever the level; using step instead would match
                // on level 0 alone. Each sum is divided by the sample spacing of its axis, and the
                // 25 in the length is the square of the normal's fixed y part, 5.
                const double dx = (h(x + 1, y - 1) + 2 * h(x + 1, y) + h(x + 1, y + 1) - h(x - 1, y - 1) -
                                   2 * h(x - 1, y) - h(x - 1, y + 1)) /
                                  scale.x;
                const double dz = (h(x - 1, y + 1) + 2 * h(x, y + 1) + h(x + 1, y + 1) - h(x - 1, y - 1) -
                                   2 * h(x, y - 1) - h(x + 1, y - 1)) /
                                  scale.z;
                const double length = std::sqrt(dx * dx + 25.0 + dz * dz);
                const Tangent& got = tangents[size_t(i) * 17 + j];
                SCOPED_TRACE(testing::Message() << "patch (" << c.px << ", " << c.py << ") level " << c.level
                                                << " vertex (" << i << ", " << j << ")");
                EXPECT_NEAR(got.normal.x, -dx / length, 1e-5);
                EXPECT_NEAR(got.normal.y, 5.0 / length, 1e-5);
                EXPECT_NEAR(got.normal.z, -dz / length, 1e-5);
                EXPECT_EQ(got.tangent, (Vector3f{0, 0, 0}));
                EXPECT_EQ(got.handedness, 0.0f);
            }
        }
    }
}

// A collider stand-in: a static actor holding the heightmap's field, made
// again whenever the heightmap asks.
class FieldActor : public HeightFieldUser
{
public:
    // Construction does not register the actor; a test does that with AddHeightFieldUser. The
    // heightmap has to outlive it, because the destructor calls into it to leave the list. The
    // tests declare the terrain first, so it is destroyed last.
    FieldActor(PhysicsSDK& sdk, PhysicsSceneHandle scene, Heightmap& heightmap)
        : m_Sdk(sdk)
        , m_Scene(scene)
        , m_Heightmap(heightmap)
    {
    }
    ~FieldActor() { m_Heightmap.RemoveHeightFieldUser(*this); }
    void RecreateHeightFieldShape() override
    {
        // The shape is described anew each time, after the old actor is released, so it follows
        // the heightmap's current field. onRecreate runs last and may change the user list while
        // the heightmap is still going through it.
        ++recreations;
        ReleaseHeightFieldShape();
        PhysicsActorDesc desc;
        PhysicsShapeDesc shape;
        shape.kind = PhysicsShapeKind::HeightField;
        shape.heightField = m_Heightmap.DescribeHeightField();
        desc.shapes.push_back(shape);
        m_Actor = m_Sdk.CreateActor(m_Scene, desc);
        if (onRecreate)
            onRecreate();
    }
    void ReleaseHeightFieldShape() override
    {
        // No actor exists at the first creation, and clearing the handle afterwards keeps a later
        // call from releasing the same actor twice.
        if (m_Actor.IsValid())
            m_Sdk.ReleaseActor(m_Actor);
        m_Actor = {};
    }
    int recreations = 0;
    std::function<void()> onRecreate;

private:
    PhysicsSDK& m_Sdk;
    PhysicsSceneHandle m_Scene;
    Heightmap& m_Heightmap;
    PhysicsActorHandle m_Actor;
};

// Gives each case its own physics scene, since gtest makes a new fixture per test. sdk is a member
// and so outlives the actors a test body declares as locals.
class HeightmapOnBullet : public ::testing::Test, protected PhysicsSceneFixture
{
protected:
    void SetUp() override { scene = sdk.CreateScene(); }

    void ExpectRaysHitTheSurface(const Heightmap& heightmap)
    {
        const Vector3f size = heightmap.GetSize();
        for (float nx : {0.013f, 0.2f, 0.377f, 0.61f, 0.9f})
        {
            for (float ny : {0.021f, 0.33f, 0.58f, 0.87f})
            {
                // nx and ny are fractions of the terrain, ny along world z. The points fall on
                // both sides of the cell diagonal: with 32 cells, (0.013, 0.021) lies at 0.416 and
                // 0.672 within its cell, (0.9, 0.021) at 0.8 and 0.672. A collider split along the
                // other diagonal would therefore give different heights.
                const Ray ray{{nx * size.x, 1000.0f, ny * size.z}, {0.0f, -1.0f, 0.0f}};
                PhysicsRaycastHit hit;
                ASSERT_TRUE(sdk.RaycastClosest(scene, ray, 2000.0f, 0xffffffffu, hit)) << nx << " " << ny;
                EXPECT_NEAR(hit.point.y, heightmap.GetInterpolatedHeight(nx, ny), 1e-3f) << nx << " " << ny;
            }
        }
    }

    BulletPhysicsSDK sdk;
    PhysicsSceneHandle scene;
};

TEST_F(HeightmapOnBullet, RaysHitTheInterpolatedHeightBeforeAndAfterABlockWrite)
{
    TerrainDataPtr terrain = MakeTerrainData(33, {48, 20, 40});
    Heightmap& heightmap = terrain->GetHeightmap();
    FillRidges(heightmap);
    FieldActor actor(sdk, scene, heightmap);
    heightmap.AddHeightFieldUser(actor);
    // The actor is listed before this call, which makes the field and has the actor build its
    // shape, hence the count of 1.
    heightmap.AfterLoad();
    ASSERT_TRUE(heightmap.HasHeightField());
    EXPECT_EQ(actor.recreations, 1);
    ExpectRaysHitTheSurface(heightmap);

    // Higher than anything before: the field leaves its height range.
    const float block[] = {1.0f, 0.0f, 0.9f, 0.1f, 0.95f, 0.05f};
    // The ridges stay below 0.8 * 20 = 16 units, while the 1.0 in this block is 20. Its six
    // samples cause one further recreation, not six.
    ASSERT_TRUE(heightmap.SetHeights(6, 12, 2, 3, block, false));
    EXPECT_EQ(actor.recreations, 2);
    ExpectRaysHitTheSurface(heightmap);
}

TEST_F(HeightmapOnBullet, EachListedUserIsRecreatedOnceEvenWhenOneLeaves)
{
    TerrainDataPtr terrain = MakeTerrainData(33, {32, 10, 32});
    Heightmap& heightmap = terrain->GetHeightmap();
    // Made before a user is listed, the field causes no recreation, so the counts below come from
    // the one write.
    heightmap.CreateHeightField();
    FieldActor first(sdk, scene, heightmap);
    FieldActor second(sdk, scene, heightmap);
    FieldActor third(sdk, scene, heightmap);
    heightmap.AddHeightFieldUser(first);
    heightmap.AddHeightFieldUser(second);
    heightmap.AddHeightFieldUser(third);
    // Re-creation moves a user to the end of the list; the first also takes
    // the third away.
    first.onRecreate = [&]
    {
        heightmap.AddHeightFieldUser(first);
        heightmap.RemoveHeightFieldUser(third);
    };
    const float h = 0.5f;
    ASSERT_TRUE(heightmap.SetHeights(1, 1, 1, 1, &h, false));
    // During the walk the list changes from first, second, third to second, first. first must not
    // be visited again, second must not be skipped by the shift, and third must not be called once
    // it has left.
    EXPECT_EQ(first.recreations, 1);
    EXPECT_EQ(second.recreations, 1);
    EXPECT_EQ(third.recreations, 0);
}
} // namespace
