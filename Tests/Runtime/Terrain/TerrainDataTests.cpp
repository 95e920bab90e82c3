/*
 * Checks how terrain data tells its users of changes, marks its asset as changed and comes through
 * storage. Notices are read from a probe component on each user object. One helper fills a terrain
 * for the last two tests: the first loads it back and compares, the second alters single numbers
 * in its stored bytes and calls CheckConsistency, which empties the damaged part and leaves the
 * sound one.
 */
#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
struct UserObject
{
    ObjectPtr<GameObject> gameObject;
    // Belongs to gameObject, so it is valid only while that object lives.
    TerrainChangeProbe* probe;
};

UserObject MakeUser()
{
    ObjectPtr<GameObject> gameObject(&CreateGameObjectWithComponents("User", {}));
    TerrainChangeProbe* probe =
        ObjectCast<TerrainChangeProbe>(AddComponent(*gameObject, TerrainChangeProbe::kClassID).Value());
    return {std::move(gameObject), probe};
}

TEST(TerrainData, UsersHearEachChangeOnceAndGoneUsersAreSkipped)
{
    TerrainDataPtr terrain = MakeTerrainData(33, {32, 10, 32});
    UserObject user = MakeUser();
    UserObject gone = MakeUser();
    terrain->AddUser(user.gameObject.get());
    terrain->AddUser(user.gameObject.get());
    terrain->AddUser(nullptr);
    terrain->AddUser(gone.gameObject.get());
    // Four adds leave three entries, and the user added twice still hears each change once.
    EXPECT_EQ(terrain->GetUsers().size(), 3u);
    // The object dies without leaving the list, so the notices below have to pass over it.
    gone.gameObject.reset();

    const float h = 0.5f;
    terrain->GetHeightmap().SetHeights(0, 0, 1, 1, &h, false);
    terrain->GetHeightmap().SetHeights(0, 0, 1, 1, &h, true);
    terrain->GetDetailDatabase().SetTreePrototypes({});
    terrain->GetSplatDatabase().SetSplatPrototypes({});
    terrain->UpdateUsers(0);
    // One code per call, in call order: 1 and 32 differ only by the last argument of SetHeights, 2
    // and 8 come from setting empty lists, and a plain 0 is passed on too.
    EXPECT_EQ(user.probe->heard, (std::vector<int>{1, 32, 2, 8, 0}));
    EXPECT_EQ(terrain->GetUsers().size(), 3u) << "the gone user stays listed";
}

TEST(TerrainData, ALightmapChangeMarksTheAssetChangedOnce)
{
    TerrainDataPtr terrain = MakeTerrainData();
    ObjectPtr<Texture2D> lightmap = CreateOwnedObject<Texture2D>();
    terrain->SetLightmap(lightmap.get());
    EXPECT_EQ(terrain->GetLightmap(), lightmap.get());
    // The mark is cleared here so that bit 0 speaks for the repeated assignment alone, not for the
    // first one.
    terrain->ClearDirtyAfterRead();
    terrain->SetLightmap(lightmap.get());
    EXPECT_EQ(terrain->GetFlags() & 1u, 0u);
    terrain->SetLightmap(nullptr);
    EXPECT_EQ(terrain->GetLightmap(), nullptr);
}

// A terrain with something in every stored field the player writes.
TerrainDataPtr MakeFullTerrain()
{
    TerrainDataPtr terrain = MakeTerrainData(33, {64, 20, 32});
    terrain->SetName("Hills");
    std::vector<float> heights(33 * 33);
    // Rows of 33 against a period of 37 shift the pattern from row to row, so misplaced rows would
    // show. The highest value is 36 / 37, below 1.
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = float(i % 37) / 37.0f;
    terrain->GetHeightmap().SetHeights(0, 0, 33, 33, heights.data(), false);
    DetailDatabase& details = terrain->GetDetailDatabase();
    details.SetDetailResolution(32);
    details.SetDetailPrototypes(std::vector<DetailPrototype>(1));
    const int densities[] = {3, 4};
    // Cells 9 and 10 of row 9 fall in patch 5: with 8 x 8 cells a patch and 4 patches a row, 9 / 8
    // = 1 both ways, and 1 x 4 + 1 = 5.
    details.SetDetailLayer(9, 9, 2, 1, 0, densities);
    details.SetTreePrototypes(std::vector<TreePrototype>(2));
    TreeInstance tree;
    tree.position = {0.25f, 0.5f, 0.75f};
    tree.index = 1;
    details.SetTreeInstances({tree});
    return terrain;
}

TEST(TerrainData, StoredTerrainsComeBackWithTheirDataAndAfterLoadWork)
{
    InstalledFileManager files;
    TerrainDataPtr written = MakeFullTerrain();
    for (const StoredReadCase& how : kStoredReadCases)
    {
        SCOPED_TRACE(how);
        ObjectPtr<Object> object = LoadThroughFile(*written, how);
        TerrainData* read = ObjectCast<TerrainData>(object.get());
        ASSERT_NE(read, nullptr);
        const Heightmap& heightmap = read->GetHeightmap();
        EXPECT_EQ(heightmap.GetSamples(), written->GetHeightmap().GetSamples());
        EXPECT_EQ(heightmap.GetPrecomputedErrors(), written->GetHeightmap().GetPrecomputedErrors());
        EXPECT_EQ(heightmap.GetMinMaxPatchHeights(), written->GetHeightmap().GetMinMaxPatchHeights());
        EXPECT_EQ(heightmap.GetScale(), written->GetHeightmap().GetScale());
        EXPECT_TRUE(heightmap.HasHeightField());
        const DetailDatabase& details = read->GetDetailDatabase();
        EXPECT_EQ(details.GetResolution(), 32);
        // Zeroed first, so the 4 below can only come from the load.
        int read2[2] = {};
        ASSERT_TRUE(details.GetDetailLayer(9, 9, 2, 1, 0, read2));
        EXPECT_EQ(read2[1], 4);
        ASSERT_EQ(details.GetTreeInstances().size(), 1u);
        EXPECT_EQ(details.GetTreeInstances()[0].position, (Vector3f{0.25f, 0.5f, 0.75f}));
        EXPECT_EQ(details.GetTreeInstances()[0].index, 1);
        EXPECT_FALSE(details.ArePrototypesDirty());
        // The base map was rebuilt after the load: white without splats.
        ASSERT_NE(read->GetSplatDatabase().GetBaseMap(), nullptr);
        EXPECT_EQ(read->GetSplatDatabase().GetBaseMap()->GetRawImageData()[0], 255);
    }
}

// The stored bytes end with the heightmap's width, height and levels, its
// scale and the lightmap.
constexpr size_t kLevelsFromEnd = 8 + 12 + 4;
// Width and height take 4 bytes each ahead of the levels, which start 24 bytes from the end, so
// the width starts at 32.
constexpr size_t kWidthFromEnd = kLevelsFromEnd + 8;

// fromEnd must lie between 4 and the size, as four bytes are overwritten in place. The length
// stays the same, so only that number is wrong.
void Patch(std::vector<uint8_t>& bytes, size_t fromEnd, int32_t value)
{
    std::memcpy(&bytes[bytes.size() - fromEnd], &value, 4);
}

TEST(TerrainData, InconsistentStoredDataIsEmptiedWithOneError)
{
    TerrainDataPtr written = MakeFullTerrain();
    const std::vector<uint8_t> good = WriteObject(*written);
    const struct
    {
        const char* what;
        size_t fromEnd;
        int32_t value;
        const char* message;
    } cases[] = {
        {"nine levels", kLevelsFromEnd, 9, "9 levels (1 to 8)"},
        {"no levels", kLevelsFromEnd, 0, "0 levels (1 to 8)"},
        {"a wider grid", kWidthFromEnd, 65, "a 65 x 33 grid for 1 levels"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        Patch(bytes, c.fromEnd, c.value);
        TerrainDataPtr read = MakeTerrainData();
        ReadObject(*read, bytes);
        // The capture starts after the read, so the message it finds comes from CheckConsistency.
        LogCapture log;
        read->CheckConsistency();
        EXPECT_TRUE(log.Contains(std::string("Terrain data \"Hills\" holds ") + c.message)) << log.GetText();
        const Heightmap& heightmap = read->GetHeightmap();
        EXPECT_TRUE(heightmap.GetSamples().empty());
        EXPECT_EQ(heightmap.GetWidth(), 0);
        // An emptied heightmap answers every query without reading.
        EXPECT_EQ(heightmap.GetHeight(3, 3), 0.0f);
        EXPECT_EQ(heightmap.GetInterpolatedHeight(0.5f, 0.5f), 0.0f);
        EXPECT_EQ(heightmap.GetInterpolatedNormal(0.5f, 0.5f), (Vector3f{0, 1, 0}));
        float out = 0.0f;
        EXPECT_FALSE(read->GetHeightmap().SetHeights(0, 0, 1, 1, &out, false));
        EXPECT_EQ(read->GetDetailDatabase().GetResolution(), 32) << "the detail grid was sound";
    }

    // Patch 5 claims two layers over the densities of one: its layer count
    // follows the name (12 bytes), the empty splat database (16), the patch
    // count and five empty patches (4 + 5 x 32) and its bounds (24).
    std::vector<uint8_t> bytes = good;
    // The sum is 216 and depends on the name's length and on patches 0 to 4 being empty.
    constexpr size_t kLayerCountAt = 12 + 16 + 4 + 5 * 32 + 24;
    int32_t layers = 0;
    std::memcpy(&layers, &bytes[kLayerCountAt], 4);
    // Shows that the offset hits the layer count before it is overwritten; a shifted layout would
    // be noticed here.
    ASSERT_EQ(layers, 1);
    layers = 2;
    std::memcpy(&bytes[kLayerCountAt], &layers, 4);
    TerrainDataPtr read = MakeTerrainData();
    ReadObject(*read, bytes);
    LogCapture log;
    read->CheckConsistency();
    // 64 densities are one layer of 8 x 8 cells, so two layers would need 128.
    EXPECT_TRUE(log.Contains("a detail patch of 2 layers with 64 densities; that data is emptied")) << log.GetText();
    // The whole detail grid goes, not just patch 5, so even cell (0, 0) is refused below.
    EXPECT_EQ(read->GetDetailDatabase().GetResolution(), 0);
    int densities[1];
    EXPECT_FALSE(read->GetDetailDatabase().GetDetailLayer(0, 0, 1, 1, 0, densities));
    EXPECT_EQ(read->GetHeightmap().GetWidth(), 33) << "the heightmap was sound";
}
} // namespace
