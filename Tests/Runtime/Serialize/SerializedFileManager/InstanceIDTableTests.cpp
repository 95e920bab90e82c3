/*
 * Exercises a two-way map between instance ids and pairs of file index and local id. Asking for a
 * pair creates an id on first sight and gives the same one afterwards, while SetMapping binds an
 * id chosen by the caller and EraseMapping removes one. Each test builds its own table, so the
 * literal ids it expects count up from a fresh start.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Serialize/InstanceIDTable.h"

#include <gtest/gtest.h>

namespace
{
TEST(InstanceIDTable, IDsComeInOrderOfFirstSightAndRepeatForTheSameObject)
{
    InstanceIDTable table;
    EXPECT_EQ(table.GetOrCreateInstanceID(0, 5), 2);
    EXPECT_EQ(table.GetOrCreateInstanceID(1, 5), 4);
    EXPECT_EQ(table.GetOrCreateInstanceID(0, 1), 6);
    EXPECT_EQ(table.GetOrCreateInstanceID(0, 5), 2);
    FileObjectLocation location;
    ASSERT_TRUE(table.GetLocation(4, location));
    EXPECT_EQ(location.fileIndex, 1);
    EXPECT_EQ(location.localID, 5);
    EXPECT_FALSE(table.GetLocation(8, location));
}

TEST(InstanceIDTable, SetMappingRebindsBothSides)
{
    InstanceIDTable table;
    const InstanceID a = table.GetOrCreateInstanceID(0, 1);
    const InstanceID b = table.GetOrCreateInstanceID(0, 2);
    table.SetMapping(-10, 0, 1); // a run-time object takes over (0, 1)
    FileObjectLocation location;
    EXPECT_FALSE(table.GetLocation(a, location));
    ASSERT_TRUE(table.GetLocation(-10, location));
    EXPECT_EQ(location.localID, 1);
    EXPECT_EQ(table.GetOrCreateInstanceID(0, 1), -10);

    table.SetMapping(b, 3, 9); // moves b, freeing (0, 2)
    // The id b is still bound to (3, 9), so the freed pair has to get a new one.
    EXPECT_NE(table.GetOrCreateInstanceID(0, 2), b);
    table.EraseMapping(b);
    EXPECT_FALSE(table.GetLocation(b, location));
    // Ids are never handed out twice, even after erasing.
    EXPECT_GT(table.GetOrCreateInstanceID(7, 7), b);
}

TEST(InstanceIDTable, CollectsOnlyLiveObjectsOfOneFile)
{
    InstanceIDTable table;
    Object* live = CreateObjectOfClass(EditorExtension::kClassID);
    table.SetMapping(live->GetInstanceID(), 2, 1);
    table.GetOrCreateInstanceID(2, 2); // stored, not loaded
    Object* elsewhere = CreateObjectOfClass(EditorExtension::kClassID);
    table.SetMapping(elsewhere->GetInstanceID(), 3, 1);
    EXPECT_EQ(table.CollectLoadedOfFile(2), std::vector<InstanceID>{live->GetInstanceID()});
    DestroyObject(live);
    DestroyObject(elsewhere);
}

TEST(InstanceIDTable, ManyMappingsSurviveClearAndReuseOfPoolNodes)
{
    InstanceIDTable table;
    for (int i = 1; i <= 2000; ++i)
        table.GetOrCreateInstanceID(i % 7, i);
    EXPECT_EQ(table.GetMappingCount(), 2000u);
    table.Clear();
    EXPECT_EQ(table.GetMappingCount(), 0u);
    // All 2000 pairs differ in local id and use up the even ids 2 to 4000. Clear drops the
    // mappings but not the counter, so the next id is 4002.
    EXPECT_EQ(table.GetOrCreateInstanceID(0, 1), 4002);
}
} // namespace
