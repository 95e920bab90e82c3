/*
 * Checks the table that maps slots to managers. The first test puts one manager into the shared
 * table and destroys it, expecting the slots to be cleared; the second runs Init on a local table
 * and compares its class IDs with the registry's.
 */
#include "Runtime/BaseClasses/GameManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class TestTimeManager : public GlobalGameManager
{
    KORVA_CLASS(TestTimeManager, GlobalGameManager, 1100)
};
KORVA_IMPLEMENT_CLASS(TestTimeManager);

TEST(ManagerTable, DestroyingAManagerEmptiesEverySlotHoldingIt)
{
    GameManager* manager = CreateObject<TestTimeManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetName(), "TestTimeManager");
    GetManagerTable().managers[kTimeManagerSlot] = manager;
    // The same manager sits in two slots, so clearing just the first match would leave a dangling
    // pointer here.
    GetManagerTable().managers[kAudioManagerSlot] = manager;
    EXPECT_EQ(GetManager(kTimeManagerSlot), manager);
    DestroyObject(manager);
    EXPECT_EQ(GetManager(kTimeManagerSlot), nullptr);
    EXPECT_EQ(GetManager(kAudioManagerSlot), nullptr);
    // Slots just below and just past the valid range read as null.
    EXPECT_EQ(GetManager(-1), nullptr);
    EXPECT_EQ(GetManager(kManagerSlotCount), nullptr);
}

TEST(ManagerTable, InitTakesExpectedClassesFromTheRegistry)
{
    ManagerTable table;
    table.Init();
    // Only the classes linked into this program are known; the others stay -1.
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        EXPECT_EQ(table.expectedClassIDs[slot], GetClassRegistry().ClassIDFromName(GetManagerSlotClassName(slot)));
    EXPECT_EQ(std::string(GetManagerSlotClassName(kMonoManagerSlot)), "MonoManager");
    EXPECT_EQ(std::string(GetManagerSlotClassName(kLightmapSettingsSlot)), "LightmapSettings");
    EXPECT_TRUE(GetClassRegistry().DerivesFrom(TestTimeManager::kClassID, GameManager::kClassID));
}
} // namespace
