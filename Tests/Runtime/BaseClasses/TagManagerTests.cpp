/*
 * Checks the lookups between numbers and names for tags and layers, both the built-in ones and
 * those a project stores. The tables are shared by the whole program, so the fixture resets them
 * before and after each test. Unknown names give -1, and numbers without a name give the empty
 * string.
 */
#include "Runtime/BaseClasses/TagManager.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class TagManagerTest : public testing::Test
{
protected:
    void SetUp() override { ResetTagsAndLayers(); }
    void TearDown() override { ResetTagsAndLayers(); }

    // Applies stored settings in which unlisted layers keep their current names: with only {9,
    // "Terrain"} given, layer 4 is still stored as "Water". Layer numbers must lie within 0 to
    // kLayerCount - 1, as they index the array directly.
    static void Load(const std::vector<std::string>& tags, const std::vector<std::pair<int, std::string>>& layers)
    {
        std::string stored[kLayerCount];
        for (int layer = 0; layer < kLayerCount; ++layer)
            stored[layer] = LayerToName(layer);
        for (const auto& [layer, name] : layers)
            stored[layer] = name;
        ApplyStoredTagsAndLayers(tags, stored);
    }
};

TEST_F(TagManagerTest, BuiltInTagsAndLayers)
{
    EXPECT_EQ(NameToTag("MainCamera"), 5);
    EXPECT_EQ(NameToTag("Player"), 6);
    EXPECT_EQ(TagToName(7), "GameController");
    EXPECT_EQ(TagToName(4), "");
    EXPECT_EQ(NameToTag("NoSuchTag"), -1);
    EXPECT_EQ(NameToLayer("Water"), 4);
    EXPECT_EQ(NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(LayerToName(3), "");
    EXPECT_EQ(NameToLayer("Nothing"), -1);
    for (int outside : {-1, 32, 1000})
        EXPECT_EQ(LayerToName(outside), "") << outside;
}

TEST_F(TagManagerTest, StoredTagsAndLayersReplaceTheProjectPart)
{
    LogCapture capture;
    // Stored tags count up from 20000 in list order, so the three become 20000, 20001 and 20002.
    // Of the layers only 9 is taken; 1 and 3 belong to the built-in part and stay as they were.
    Load({"Enemy", "Player", ""}, {{3, "Ignored"}, {9, "Terrain"}, {1, "Renamed"}});
    EXPECT_EQ(NameToTag("Enemy"), 20000);
    EXPECT_EQ(TagToName(20001), "Player");
    EXPECT_EQ(NameToTag("Player"), 6); // the built-in number stays
    EXPECT_EQ(TagToName(20002), "");
    EXPECT_TRUE(capture.Contains("Default GameObject Tag: Player already registered"));

    EXPECT_EQ(LayerToName(3), "");
    EXPECT_EQ(LayerToName(1), "TransparentFX");
    EXPECT_EQ(LayerToName(9), "Terrain");
    EXPECT_EQ(NameToLayer("Terrain"), 9);
}

TEST_F(TagManagerTest, TheEmptyNameFindsNoLayer)
{
    // With unnamed layers among the built-in and the project's ones, and
    // with every project layer named.
    Load({""}, {{9, "Terrain"}});
    // Without an unnamed project layer the next check would not show that such a layer is passed
    // over.
    ASSERT_EQ(LayerToName(8), "");
    EXPECT_EQ(NameToLayer(""), -1);
    std::vector<std::pair<int, std::string>> layers;
    for (int layer = kFirstUserLayer; layer < kLayerCount; ++layer)
        layers.emplace_back(layer, "Layer" + std::to_string(layer));
    Load({""}, layers);
    EXPECT_EQ(NameToLayer(""), -1);
    EXPECT_EQ(LayerToName(31), "Layer31");
}

TEST_F(TagManagerTest, StoredTagListAlwaysEndsWithAnEmptyName)
{
    EXPECT_EQ(GetUserTagNamesForStorage(), std::vector<std::string>{""});
    Load({"A", "B"}, {});
    EXPECT_EQ(GetUserTagNamesForStorage(), (std::vector<std::string>{"A", "B", ""}));
    // An empty name already at the end is not doubled, so storing and loading repeatedly does not
    // grow the list.
    Load({"A", "B", ""}, {});
    EXPECT_EQ(GetUserTagNamesForStorage(), (std::vector<std::string>{"A", "B", ""}));
}

TEST_F(TagManagerTest, DuplicateLayerRegistrationsKeepTheFirst)
{
    LogCapture capture;
    RegisterLayer(10, "Glass");
    // Refused because the number is taken; the next call is refused because the name is.
    RegisterLayer(10, "Stone");
    RegisterLayer(11, "Glass");
    EXPECT_EQ(LayerToName(10), "Glass");
    EXPECT_EQ(NameToLayer("Glass"), 10);
    EXPECT_TRUE(capture.Contains("Default GameObject BitMask for name: Stone already registered"));
    EXPECT_TRUE(capture.Contains("Default GameObject BitMask: Glass already registered"));
    // One past the last layer, 31.
    RegisterLayer(32, "Outside");
    EXPECT_EQ(NameToLayer("Outside"), -1);
}
} // namespace
