/*
 * Checks the meshes generated for a detail patch: where the quads stand, their colours and UVs,
 * the effect of a lightmap, the vertex limit and the requests that give no mesh. A case builds
 * prototypes and a terrain, sets densities, then generates one patch for one render mode; a patch
 * whose prototypes have another mode gives nothing. The textures stay held by the case while the
 * terrain refers to them.
 */
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const Vector3f kSize{64, 10, 64};

ObjectPtr<Texture2D> MakeTexture(TextureFormat format = kTexFormatARGB32, uint8_t fill = 255)
{
    ObjectPtr<Texture2D> texture = CreateOwnedObject<Texture2D>();
    texture->InitTexture(4, 4, format, false, 1);
    std::fill(texture->GetRawImageData(), texture->GetRawImageData() + texture->GetCompleteImageSize(), fill);
    return texture;
}

// A quad prototype of the render mode whose colours are both (0.8, 0.6,
// 0.4, 0.5), 2 wide and 3 high whatever the noise.
DetailPrototype MakeQuadPrototype(const Texture2D& texture, int renderMode)
{
    DetailPrototype prototype;
    prototype.prototypeTexture = PPtr<Texture2D>(&texture);
    prototype.renderMode = renderMode;
    prototype.healthyColor = prototype.dryColor = {0.8f, 0.6f, 0.4f, 0.5f};
    prototype.minWidth = prototype.maxWidth = 2.0f;
    prototype.minHeight = prototype.maxHeight = 3.0f;
    return prototype;
}

// A 33-sample terrain with hills and a 32 x 32 detail grid (4 x 4 patches).
TerrainDataPtr MakeGrassTerrain(const std::vector<DetailPrototype>& prototypes)
{
    TerrainDataPtr terrain = MakeTerrainData(33, kSize);
    std::vector<float> heights(33 * 33);
    // The 13-step pattern does not divide the 33-sample row, so neighbouring rows differ too.
    // Heights reach 12 / 26 of 10, about 4.6 units.
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = float(i % 13) / 26.0f;
    terrain->GetHeightmap().SetHeights(0, 0, 33, 33, heights.data(), false);
    DetailDatabase& details = terrain->GetDetailDatabase();
    details.SetDetailResolution(32);
    details.SetDetailPrototypes(prototypes);
    return terrain;
}

// ASSERT_TRUE returns from this helper alone, so the calling test goes on after a failed write.
void SetDensity(DetailDatabase& details, int x, int y, int prototype, int density)
{
    ASSERT_TRUE(details.SetDetailLayer(x, y, 1, 1, prototype, &density));
}

struct MeshData
{
    std::vector<Vector3f> vertices;
    std::vector<ColorRGBA32> colors;
    std::vector<Vector2f> uv;
    std::vector<Vector2f> uv1;
    std::vector<uint32_t> triangles;
};

MeshData Generate(DetailDatabase& details, int px, int py, int renderMode, bool useLightmap = false)
{
    // The arrays are copied out because the mesh is held by this local pointer. No mesh gives
    // empty arrays, so a caller that indexes them needs a patch with objects. The check is an
    // EXPECT, as ASSERT cannot be used in a function returning a value.
    ObjectPtr<Mesh> mesh(details.GenerateDetailMesh(px, py, kSize, useLightmap, renderMode));
    MeshData data;
    if (mesh == nullptr)
        return data;
    EXPECT_EQ(mesh->GetHideFlags(), 13u);
    data.vertices = mesh->GetVertices();
    data.colors = mesh->GetColors();
    data.uv = mesh->GetUV();
    data.uv1 = mesh->GetUV1();
    mesh->GetTriangles(data.triangles);
    return data;
}

TEST(DetailMeshes, PlacementIsReproducibleAndSeededPerSample)
{
    ObjectPtr<Texture2D> texture = MakeTexture();
    TerrainDataPtr terrain = MakeGrassTerrain({MakeQuadPrototype(*texture, 2)});
    DetailDatabase& details = terrain->GetDetailDatabase();
    // All three samples lie in patch (1, 1), which spans 8 to 15 on both axes: 2 + 1 + 3 = 6
    // quads, each with 4 vertices and 6 indices.
    SetDensity(details, 9, 10, 0, 2);
    SetDensity(details, 12, 10, 0, 1);
    SetDensity(details, 10, 13, 0, 3);
    const MeshData first = Generate(details, 1, 1, 2);
    ASSERT_EQ(first.vertices.size(), 6u * 4);
    EXPECT_EQ(first.triangles.size(), 6u * 6);
    const MeshData again = Generate(details, 1, 1, 2);
    EXPECT_EQ(again.vertices, first.vertices);
    EXPECT_EQ(again.colors, first.colors);
    EXPECT_EQ(again.triangles, first.triangles);

    // One more object on the second sample: everything else stays, the new
    // one comes after that sample's first.
    SetDensity(details, 12, 10, 0, 2);
    const MeshData changed = Generate(details, 1, 1, 2);
    ASSERT_EQ(changed.vertices.size(), 7u * 4);
    std::vector<Vector3f> without = changed.vertices;
    // Objects come out along x first, then y: two quads of (9, 10), the old one of (12, 10), then
    // the new one as quad 3, vertices 12 to 15. With it removed the rest must match exactly, so a
    // new count on one sample does not move objects on another.
    without.erase(without.begin() + 12, without.begin() + 16);
    EXPECT_EQ(without, first.vertices);
    // Objects stand inside their sample's cell on the ground.
    const Vector3f root = first.vertices[0];
    // Cell 9 of 32 on a 64-unit side runs from 18 to 20.
    EXPECT_GE(root.x, 64.0f * 9 / 32);
    EXPECT_LE(root.x, 64.0f * 10 / 32);

    EXPECT_EQ(details.GenerateDetailMesh(0, 0, kSize, false, 2), nullptr) << "an empty patch";
    EXPECT_EQ(details.GenerateDetailMesh(1, 1, kSize, false, 1), nullptr) << "no lit meshes there";
    LogCapture log;
    EXPECT_EQ(details.GenerateDetailMesh(4, 0, kSize, false, 2), nullptr);
    EXPECT_TRUE(log.Contains("Detail patch (4, 0) lies outside the 4 x 4 patches"));
}

TEST(DetailMeshes, ColoursAlphasAndCornersFollowTheRenderMode)
{
    ObjectPtr<Texture2D> texture = MakeTexture();
    // Modes 0 and 2 halve the colour at the top, 0.8 * 0.5 * 255 = 102, and have alpha 0; mode 1
    // keeps 0.8 * 255 = 204 and the alpha. The bottom is darker in each mode. Normals are expected
    // for mode 1 alone, corner offsets for mode 0 alone.
    const struct
    {
        int mode;
        ColorRGBA32 top;
        ColorRGBA32 bottom;
        bool normals;
        bool corners;
    } cases[] = {
        {0, {102, 77, 51, 0}, {64, 48, 32, 0}, false, true},
        {1, {204, 153, 102, 128}, {128, 96, 64, 0}, true, false},
        {2, {102, 77, 51, 0}, {64, 48, 32, 0}, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        TerrainDataPtr terrain = MakeGrassTerrain({MakeQuadPrototype(*texture, c.mode)});
        DetailDatabase& details = terrain->GetDetailDatabase();
        SetDensity(details, 3, 4, 0, 1);
        ObjectPtr<Mesh> mesh(details.GenerateDetailMesh(0, 0, kSize, false, c.mode));
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetVertexCount(), 4);
        EXPECT_EQ(mesh->GetColors()[1], c.top);
        EXPECT_EQ(mesh->GetColors()[0], c.bottom);
        EXPECT_EQ(mesh->GetTangentSpace().empty(), !c.normals);
        // The bounds come from the vertices written into the mesh.
        BoundsMinMax written;
        written.Init();
        for (const Vector3f& vertex : mesh->GetVertices())
            written.Encapsulate(vertex);
        EXPECT_LT(Magnitude(mesh->GetBounds().GetMin() - written.min), 1e-4f);
        EXPECT_LT(Magnitude(mesh->GetBounds().GetMax() - written.max), 1e-4f);
        ASSERT_EQ(mesh->GetUV1().size(), c.corners ? 4u : 0u);
        if (c.corners)
        {
            // With its vertices collapsed to the root, a mode 0 quad keeps its shape in UV1: width
            // 2 gives x from -1 to 1, height 3 gives y from 0 to 3.
            EXPECT_EQ(mesh->GetUV1()[1], (Vector2f{-1.0f, 3.0f}));
            EXPECT_EQ(mesh->GetUV1()[3], (Vector2f{1.0f, 0.0f}));
            EXPECT_EQ(mesh->GetVertices()[0], mesh->GetVertices()[2]) << "all corners at the root";
        }
        else
        {
            // Turned about y and scaled 2 x 3: the quad's top edge is 3 up.
            EXPECT_NEAR(mesh->GetVertices()[1].y - mesh->GetVertices()[0].y, 3.0f, 1e-4f);
            EXPECT_NEAR(Magnitude(mesh->GetVertices()[3] - mesh->GetVertices()[0]), 2.0f, 1e-4f);
        }
    }
}

TEST(DetailMeshes, LightmapsOfPixelFormatsTintAndOthersAreRefused)
{
    ObjectPtr<Texture2D> texture = MakeTexture();
    TerrainDataPtr terrain = MakeGrassTerrain({MakeQuadPrototype(*texture, 2)});
    DetailDatabase& details = terrain->GetDetailDatabase();
    SetDensity(details, 3, 4, 0, 1);
    // Taken before a lightmap is set, as the reference for the refused format.
    const ColorRGBA32 unlit = Generate(details, 0, 0, 2).colors[1];

    ObjectPtr<Texture2D> compressed = MakeTexture(kTexFormatDXT1, 0);
    terrain->SetLightmap(compressed.get());
    // The format is checked whether or not the lightmap is asked for, and the colours stay unlit
    // both times. A new LogCapture per pass makes each pass produce its own message.
    for (bool useLightmap : {true, false})
    {
        LogCapture log;
        EXPECT_EQ(Generate(details, 0, 0, 2, useLightmap).colors[1], unlit);
        EXPECT_TRUE(
            log.Contains("Unsupported terrain lightmap format. Please make the lightmap a RGB24 or RGBA32 format."));
    }
    // A quarter-grey lightmap at full factor: half strength becomes a quarter.
    ObjectPtr<Texture2D> grey = MakeTexture(kTexFormatRGB24, 64);
    terrain->SetLightmap(grey.get());
    const ColorRGBA32 lit = Generate(details, 0, 0, 2, true).colors[1];
    // Unlit red is 0.8 * 0.5 * 255 = 102; the byte 64 brings it to 0.8 * 64 = 51.2, stored as 51.
    EXPECT_EQ(lit.r, 51);
    EXPECT_EQ(lit.a, 0);
}

TEST(DetailMeshes, TheVertexBoundFillsEarlierSlotsFirst)
{
    ObjectPtr<Texture2D> first = MakeTexture(kTexFormatARGB32, 10);
    ObjectPtr<Texture2D> second = MakeTexture(kTexFormatARGB32, 200);
    TerrainDataPtr terrain = MakeGrassTerrain({MakeQuadPrototype(*first, 2), MakeQuadPrototype(*second, 2)});
    DetailDatabase& details = terrain->GetDetailDatabase();
    // 64 samples of 255 objects make 16320 quads, or 65280 vertices, per layer, so one layer is
    // enough to reach the bound. Prototype 1 is written first so that slot order and prototype
    // order differ.
    const std::vector<int> full(64, 255);
    ASSERT_TRUE(details.SetDetailLayer(16, 16, 8, 8, 1, full.data()));
    ASSERT_TRUE(details.SetDetailLayer(16, 16, 8, 8, 0, full.data()));
    const MeshData mesh = Generate(details, 2, 2, 2);
    ASSERT_EQ(mesh.vertices.size(), size_t(DetailDatabase::kMaxDetailVertices));
    // Slot 0 (prototype 1, written first) takes the whole bound.
    const std::vector<Vector2f>& secondUV = details.GetDetailPrototypes()[1].uvs;
    EXPECT_EQ(mesh.uv.back(), secondUV[3]);
    // Without this difference the check above could not tell whose quad came last.
    EXPECT_NE(details.GetDetailPrototypes()[0].uvs[3], secondUV[3]);
}

TEST(DetailMeshes, PrototypesWithoutTextureOrWithTwoMaterialsMakeNothing)
{
    GameObject* prefab = MakeGameObjectWithTransform("Bush");
    auto* renderer = CreateObject<MeshRenderer>();
    prefab->AttachComponent(*renderer);
    renderer->SetMaterialCount(2);
    DetailPrototype twoMaterials;
    twoMaterials.prototype = PPtr<GameObject>(prefab);
    twoMaterials.usePrototypeMesh = 1;
    // One prototype has neither texture nor mesh, the other a renderer with two materials. Both
    // keep their place in the list, so layers 0 and 1 still accept densities, but without vertices
    // there is nothing to put into a mesh.
    TerrainDataPtr terrain = MakeGrassTerrain({DetailPrototype(), twoMaterials});
    DetailDatabase& details = terrain->GetDetailDatabase();
    for (const DetailPrototype& prototype : details.GetDetailPrototypes())
        EXPECT_TRUE(prototype.vertices.empty());
    SetDensity(details, 1, 1, 0, 5);
    SetDensity(details, 2, 1, 1, 5);
    EXPECT_EQ(details.GenerateDetailMesh(0, 0, kSize, false, 2), nullptr);
    DestroyObject(prefab);
}
} // namespace
