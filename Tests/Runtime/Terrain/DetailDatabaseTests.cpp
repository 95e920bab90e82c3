/*
 * Checks a terrain's detail grid and tree list by writing to the database, reading back and
 * looking at the raw patches. A density block is split over patches of 8 x 8 samples and stored in
 * one slot per prototype used. Resolution and prototypes have to be set before a layer is written,
 * since the write is checked against both. Refusals show in the return value, the untouched
 * patches and the captured log.
 */
#include "Runtime/Terrain/DetailDatabase.h"

#include "Tests/Runtime/Terrain/TerrainTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A 33-sample terrain with a 32 x 32 detail grid (4 x 4 patches of 8) and
// two prototypes.
TerrainDataPtr MakeDetailedTerrain()
{
    TerrainDataPtr terrain = MakeTerrainData(33, {100, 10, 100});
    DetailDatabase& details = terrain->GetDetailDatabase();
    details.SetDetailResolution(32);
    details.SetDetailPrototypes(std::vector<DetailPrototype>(2));
    return terrain;
}

TEST(DetailDatabase, ResolutionIsAWholeMultipleOfTheHeightmapCells)
{
    // With 513 samples the heightmap has 512 cells. 700 is nearer to one multiple of 512 and 800
    // to two, giving 512 and 1024; small and negative requests still get one multiple.
    const struct
    {
        int requested;
        int resolution;
    } cases[] = {{16, 512}, {700, 512}, {800, 1024}, {1000, 1024}, {1024, 1024}, {-3, 512}};
    TerrainDataPtr terrain = MakeTerrainData(513, {100, 10, 100});
    DetailDatabase& details = terrain->GetDetailDatabase();
    details.SetDetailPrototypes(std::vector<DetailPrototype>(1));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.requested);
        details.SetDetailResolution(c.requested);
        EXPECT_EQ(details.GetResolution(), c.resolution);
        EXPECT_EQ(details.GetPatchSamples(), 8);
        EXPECT_EQ(details.GetPatches().size(), size_t(c.resolution / 8) * size_t(c.resolution / 8));
    }
    EXPECT_EQ(details.GetDetailPrototypes().size(), 1u) << "prototypes stay";
    LogCapture log;
    details.SetDetailResolution(2147483000);
    EXPECT_EQ(details.GetResolution(), 4096);
    EXPECT_TRUE(log.Contains("Detail resolution 2147483000 is more than the largest, 4096"));
    details.ResetDetailResolution(16);
    EXPECT_TRUE(details.GetDetailPrototypes().empty());
}

TEST(DetailDatabase, DensitiesAreClampedAndWritingCreatesTheLayer)
{
    TerrainDataPtr terrain = MakeDetailedTerrain();
    DetailDatabase& details = terrain->GetDetailDatabase();
    const int values[] = {300, -4, 0, 7};
    // A 2 x 2 block straddling patches (0, 0) and (1, 0).
    ASSERT_TRUE(details.SetDetailLayer(7, 3, 2, 2, 1, values));
    int read[4] = {-1, -1, -1, -1};
    // 300 lands on (7, 3) and 7 on (8, 4), either side of the patch border at x = 8. The -1 fill
    // shows that a patch holding the layer writes its zeros out too.
    ASSERT_TRUE(details.GetDetailLayer(7, 3, 2, 2, 1, read));
    EXPECT_EQ(std::vector<int>(read, read + 4), (std::vector<int>{255, 0, 0, 7}));
    EXPECT_TRUE(details.IsPatchDirty(0, 0));
    EXPECT_TRUE(details.IsPatchDirty(1, 0));
    EXPECT_FALSE(details.IsPatchDirty(0, 1));
    EXPECT_EQ(details.GetSupportedLayers(0, 0, 32, 32), std::vector<int>{1});

    // Zeros into an empty patch still make a slot, but change nothing.
    const int zeros[] = {0, 0, 0, 0};
    // The flags are cleared first, so a dirty patch afterwards could come from the zero write
    // alone. Sample 20 lies in patch 20 / 8 = 2.
    details.ResetDirtyDetails();
    ASSERT_TRUE(details.SetDetailLayer(20, 20, 2, 2, 0, zeros));
    EXPECT_FALSE(details.IsPatchEmpty(2, 2));
    EXPECT_FALSE(details.IsPatchDirty(2, 2));
    EXPECT_EQ(details.GetSupportedLayers(16, 16, 8, 8), std::vector<int>{0});
    // Patches without the layer leave the caller's values alone.
    int untouched[4] = {-1, -1, -1, -1};
    ASSERT_TRUE(details.GetDetailLayer(20, 20, 2, 2, 1, untouched));
    EXPECT_EQ(std::vector<int>(untouched, untouched + 4), (std::vector<int>{-1, -1, -1, -1}));
    // Slot-major densities: slot 0 of patch (0, 0) at local (7, 3).
    const DetailPatch& patch = details.GetPatches()[0];
    EXPECT_EQ(patch.layerIndices, std::vector<uint8_t>{1});
    // Local samples run row by row, 3 * 8 + 7 = 31. The slot number picks the block, not the
    // prototype number: prototype 1 has slot 0 as the first one written to this patch.
    EXPECT_EQ(patch.numberOfObjects[3 * 8 + 7], 255);
}

TEST(DetailDatabase, BadRequestsAreRefusedWithTheirMessages)
{
    TerrainDataPtr terrain = MakeDetailedTerrain();
    DetailDatabase& details = terrain->GetDetailDatabase();
    const int values[4] = {1, 1, 1, 1};
    LogCapture log;
    EXPECT_FALSE(details.SetDetailLayer(0, 0, 2, 2, 2, values));
    EXPECT_TRUE(log.Contains("Detail index out of bounds in DetailDatabase.SetLayers"));
    EXPECT_FALSE(details.SetDetailLayer(31, 0, 2, 2, 0, values));
    EXPECT_FALSE(details.SetDetailLayer(-2147483647, 0, 2, 2, 0, values));
    EXPECT_TRUE(log.Contains("lies outside the 32 x 32 detail grid"));
    EXPECT_FALSE(details.IsPatchDirty(4, 0));
    EXPECT_TRUE(details.IsPatchEmpty(0, -1));
    // A refused write must not leave even an empty slot behind, which a block overlapping the grid
    // in part could do.
    for (const DetailPatch& patch : details.GetPatches())
        EXPECT_TRUE(patch.layerIndices.empty());

    TerrainDataPtr bare = MakeTerrainData();
    bare->GetDetailDatabase().SetDetailPrototypes(std::vector<DetailPrototype>(1));
    log.Clear();
    EXPECT_FALSE(bare->GetDetailDatabase().SetDetailLayer(0, 0, 1, 1, 0, values));
    EXPECT_TRUE(bare->GetDetailDatabase().GetSupportedLayers(0, 0, 1, 1).empty());
    EXPECT_TRUE(log.Contains("Terrain has zero detail resolution"));
    bare->GetDetailDatabase().RemoveDetailPrototype(0);
    EXPECT_TRUE(log.Contains("only implemented in editor"));
}

TEST(Trees, InstancesAreClampedIntoTheTerrainAndThePrototypes)
{
    TerrainDataPtr terrain = MakeTerrainData(33, {32, 10, 32});
    DetailDatabase& details = terrain->GetDetailDatabase();
    TreeInstance tree;
    tree.position = {1.2f, -0.1f, 0.5f};
    tree.index = 7;
    tree.scriptValue = 1234;
    // Prototypes go in before the instances, because an index is clamped against their count: 7
    // becomes 2 with three of them. Positions are fractions of the terrain, clamped to 0..1.
    details.SetTreePrototypes(std::vector<TreePrototype>(3));
    details.SetTreeInstances({tree});
    const TreeInstance& clamped = details.GetTreeInstances()[0];
    EXPECT_EQ(clamped.position, (Vector3f{1.0f, 0.0f, 0.5f}));
    EXPECT_EQ(clamped.index, 2);
    EXPECT_EQ(clamped.scriptValue, 1234);
    // Without prototypes every index is -1; new ones clamp it up again.
    details.SetTreePrototypes({});
    EXPECT_EQ(details.GetTreeInstances()[0].index, -1);
    // The former index 2 was lost when it became -1, so the tree returns with prototype 0.
    details.SetTreePrototypes(std::vector<TreePrototype>(3));
    EXPECT_EQ(details.GetTreeInstances()[0].index, 0);

    std::vector<float> heights(33 * 33, 0.25f);
    terrain->GetHeightmap().SetHeights(0, 0, 33, 33, heights.data(), false);
    details.RecalculateTreePositions();
    // The tree's y is a fraction too, 0.25 and not 2.5 world units. The tolerance covers the
    // 16-bit samples: 8192 / 32766 = 0.250015.
    EXPECT_NEAR(details.GetTreeInstances()[0].position.y, 0.25f, 1e-4f);
}
} // namespace
