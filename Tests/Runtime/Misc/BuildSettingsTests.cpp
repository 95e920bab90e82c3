/*
 * Checks how the build settings turn stored level paths and a version string into the names, file
 * names and numbers the player asks for. Tests fill a BuildSettings through its setters or by
 * reading hand-made bytes, then call AfterLoad, which completes the object, before querying it.
 * The stored layout and the written bytes are pinned as well, because files already stored depend
 * on them.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/Misc/VersionNumber.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Misc/MiscTestSupport.h"
#include "Tests/Runtime/Serialize/TransferTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// A level's name is its path without folders and extension, while its file name depends only on
// its position: the first is "mainData", and position n after that is "level" followed by n - 1.
// Positions out of range give empty strings.
TEST(BuildSettings, LevelsAreNamedByPathAndStoredByPosition)
{
    BuildSettings settings(kCreateObjectUnregistered);
    settings.SetLevels({"Assets/Scenes/Start.scene", "Assets/Menu.scene", "World.scene"});
    settings.AfterLoad(kAfterLoadFromFile);
    ASSERT_EQ(settings.GetLevelCount(), 3);

    const struct
    {
        int32_t index;
        const char* name;
        const char* fileName;
    } rows[] = {
        {0, "Start", "mainData"}, {1, "Menu", "level0"}, {2, "World", "level1"}, {3, "", ""}, {-1, "", ""},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(settings.GetLevelName(row.index), row.name) << row.index;
        EXPECT_EQ(settings.GetLevelFileName(row.index), row.fileName) << row.index;
    }

    // Lookup ignores case but compares the bare name, so a path or an extension finds nothing and
    // gives -1.
    const struct
    {
        const char* name;
        int32_t index;
    } lookups[] = {{"world", 2}, {"START", 0}, {"Menu", 1}, {"World.scene", -1}, {"Scenes/Start", -1}, {"", -1}};
    for (const auto& lookup : lookups)
        EXPECT_EQ(settings.GetLevelIndexByName(lookup.name), lookup.index) << lookup.name;
}

// With no stored levels, AfterLoad adds one whose path is empty, so the count is at least 1
// afterwards and position 0 still has a file.
TEST(BuildSettings, GameWithoutLevelsHasOneUnnamedLevelInMainData)
{
    BuildSettings settings(kCreateObjectUnregistered);
    settings.AfterLoad(kAfterLoadFromFile);
    EXPECT_EQ(settings.GetLevelCount(), 1);
    EXPECT_EQ(settings.GetLevelName(0), "");
    EXPECT_EQ(settings.GetLevelFileName(0), "mainData");
    EXPECT_EQ(settings.GetLevelIndexByName(""), 0);
    // A second load does not add another.
    settings.AfterLoad(kAfterLoadFromFile);
    EXPECT_EQ(settings.GetLevelCount(), 1);
}

// Each decimal digit takes one hex digit: two for the major number, one each for the second and
// third, one for the release type and three for the release number. The type digit is 2 for d, 4
// for a, 6 for b, 8 for f or r in either case, and 0 for an unknown letter. "7.3.4a12" gives 07,
// 3, 4, 4, 012. Text that ends before a type counts as 8, a final release.
TEST(BuildSettings, VersionStringsPackIntoOrderedNumbers)
{
    const struct
    {
        const char* text;
        uint32_t number;
    } rows[] = {
        {"7.3.4a12", 0x07344012u},
        {"12.0.1", 0x12018000u},
        {"19.2.0", 0x19208000u},
        {"3", 0x03008000u},
        {"", 0u},
        {"2.6.1f3", 0x02618003u},
        {"2.6.1R3", 0x02618003u},
        {"1.5.0B7", 0x01506007u},
        {"4.0.2d1", 0x04022001u},
        {"4.0.2x1", 0x04020001u},
        {"5.1.2a123", 0x05124123u},
        // The release number stops after three characters.
        {"5.1.2a1234", 0x05124123u},
        // Without a second '.' the next character is the release type.
        {"5.1b2", 0x05106002u},
        // A '.' with nothing after it is read as the release type.
        {"7.", 0x07000000u},
        // Characters are not checked: ':' stands for 10 and folds to 0.
        {"8.:.9", 0x08098000u},
    };
    for (const auto& row : rows)
        EXPECT_EQ(static_cast<uint32_t>(VersionStringToNumber(row.text)), row.number) << row.text;

    // Comparing the numbers orders versions properly where text would not: 0x02616003 is below
    // 0x02618001, and 0x09998009 is below 0x10004001, though "9" sorts after "1" as text.
    EXPECT_LT(VersionStringToNumber("2.6.1b3"), VersionStringToNumber("2.6.1f1"));
    EXPECT_LT(VersionStringToNumber("9.9.9f9"), VersionStringToNumber("10.0.0a1"));
}

TEST(BuildSettings, VersionNumberFollowsTheStoredVersion)
{
    BuildSettings settings(kCreateObjectUnregistered);
    // A new object already carries the engine's own version and its number, before any load.
    EXPECT_EQ(settings.GetVersion(), kEngineVersion);
    EXPECT_EQ(settings.GetVersionNumber(), VersionStringToNumber(kEngineVersion));
    EXPECT_TRUE(settings.IsDebugBuild());
    settings.SetVersion("7.3.4a12");
    settings.AfterLoad(kAfterLoadFromFile);
    EXPECT_EQ(settings.GetVersionNumber(), 0x07344012);
}

TEST(BuildSettings, StoredLayout)
{
    BuildSettings settings(kCreateObjectUnregistered);
    TypeTree tree;
    BuildObjectTypeTree(settings, tree, kTransferNoOptions);
    EXPECT_EQ(tree.m_Type, "BuildSettings");
    EXPECT_EQ(tree.m_Version, 2);
    // Order, names and types must stay as they are for stored data to match. A size of -1 marks
    // the fields of variable length.
    EXPECT_EQ(DescribeFields(tree), (std::vector<std::string>{"levels:vector:-1:8000", "m_ReservedFlag0:bool:1:0",
                                                              "m_ReservedFlag1:bool:1:0", "m_ReservedFlag2:bool:1:0",
                                                              "m_ReservedFlag3:bool:1:0", "m_Version:string:-1:8000"}));
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "levels.Array.data")->m_Type, "string");
}

TEST(BuildSettings, RoundTripInBothByteOrdersKeepsTheReservedBytes)
{
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        const Bytes stored = StoredBytes(bigEndian)
                                 .Int(2)
                                 .String("Assets/Intro.scene")
                                 .String("Assets/Level 1.scene")
                                 .Byte(1)
                                 .Byte(0)
                                 .Byte(7)
                                 .Byte(0)
                                 .String("7.3.4a12")
                                 .Get();
        BuildSettings settings(kCreateObjectUnregistered);
        // The returned count must equal the whole input, which shows that no field was skipped or
        // left unread.
        EXPECT_EQ(ReadObject(settings, stored, bigEndian), static_cast<int>(stored.size()));
        settings.AfterLoad(kAfterLoadFromFile);
        EXPECT_EQ(settings.GetLevelName(1), "Level 1");
        EXPECT_EQ(settings.GetLevelFileName(1), "level0");
        EXPECT_EQ(settings.GetVersionNumber(), 0x07344012);

        // Stored bools read as 0 or 1.
        const Bytes expected = StoredBytes()
                                   .Int(2)
                                   .String("Assets/Intro.scene")
                                   .String("Assets/Level 1.scene")
                                   .Byte(1)
                                   .Byte(0)
                                   .Byte(1)
                                   .Byte(0)
                                   .String("7.3.4a12")
                                   .Get();
        // Writing gives the same bytes whichever byte order was read, so one expected buffer
        // serves both passes.
        EXPECT_EQ(WriteObject(settings), expected);
    }
}

// The count claims 268435456 strings but only one follows. Reading must log an error and leave the
// list empty, after which AfterLoad adds the single unnamed level as for a game without levels.
TEST(BuildSettings, HostileLevelCountLeavesTheListEmpty)
{
    const Bytes stored = StoredBytes().Int(0x10000000).String("x").Get();
    BuildSettings settings(kCreateObjectUnregistered);
    LogCapture log;
    ReadObject(settings, stored, false);
    EXPECT_FALSE(log.GetText().empty());
    settings.AfterLoad(kAfterLoadFromFile);
    EXPECT_EQ(settings.GetLevelCount(), 1);
    EXPECT_EQ(settings.GetLevelFileName(0), "mainData");
}
} // namespace
