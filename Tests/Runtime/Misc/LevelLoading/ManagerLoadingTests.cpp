/*
 * Checks how manager slots are filled from files, from live objects and with defaults. Global
 * managers come in two steps, a preload of a few and a load of the rest, and both report trouble
 * as text that is empty on success. Level managers are replaced with each level and leave the
 * global ones alone. The sign of an instance id tells the sources apart: objects from a file have
 * positive ids here, those made at run time negative ones.
 */
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/LoadManagers.h"
#include "Runtime/Misc/PlayerLoadLevel.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Runtime/Misc/LevelLoading/LevelTestData.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"

#include <functional>

namespace
{
using ManagerLoadingTest = LevelDataTest;

TEST_F(ManagerLoadingTest, GlobalManagersLoadInTheirOrderAndMissingOnesGetDefaults)
{
    WriteMainData();
    ASSERT_EQ(PreloadGlobalManagers("mainData"), "");
    // Ids are handed out in order of first sight: the preload order shows.
    const int preloaded[] = {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kQualitySettingsSlot};
    // Starting from 0 also checks that the first id is positive. Asking for FileID inside the loop
    // cannot disturb the order, since the preload has already given these objects their ids.
    InstanceID previous = 0;
    for (int slot : preloaded)
    {
        GameManager* manager = GetManager(slot);
        ASSERT_NE(manager, nullptr) << slot;
        EXPECT_EQ(manager->GetInstanceID(), FileID("mainData", slot + 1)) << slot;
        EXPECT_GT(manager->GetInstanceID(), previous) << slot;
        previous = manager->GetInstanceID();
    }
    // The time manager is in the file but not among the preloaded ones, so its slot stays empty
    // until the second step.
    EXPECT_EQ(GetManager(kTimeManagerSlot), nullptr);

    ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    ASSERT_NE(GetTimeManager(), nullptr);
    EXPECT_EQ(GetTimeManager()->GetInstanceID(), FileID("mainData", kTimeManagerSlot + 1));
    // Level 0 is in "mainData", so the number in a level's file name is one less than its index: 2
    // gives "level1".
    EXPECT_EQ(GetBuildSettings()->GetLevelFileName(2), "level1");
    // Not in the file: made with defaults, at run-time ids, named by class.
    GameManager* delayedCalls = GetManager(kDelayedCallManagerSlot);
    ASSERT_NE(delayedCalls, nullptr);
    EXPECT_LT(delayedCalls->GetInstanceID(), 0);
    EXPECT_EQ(delayedCalls->GetName(), "DelayedCallManager");
    EXPECT_NE(GetManager(kTagManagerSlot), nullptr);
    EXPECT_NE(GetManager(kAudioManagerSlot), nullptr);
    EXPECT_NE(GetManager(kMasterServerInterfaceSlot), nullptr);
    // Level slots are not filled by the global load.
    EXPECT_EQ(GetManager(kBehaviourManagerSlot), nullptr);
}

TEST_F(ManagerLoadingTest, BrokenGlobalManagersAreReportedWithTheirSlot)
{
    struct Case
    {
        const char* name;
        MainDataOptions options;
        std::function<std::string()> load;
        std::string expected;
    };
    // The options are, in order, withPlayerSettings and wrongClassAtTimeManager. The first two
    // cases break the file and expect the slot number in the message. The last has an intact file
    // but makes a time manager beforehand, so that two are alive once the file's own is loaded.
    const Case cases[] = {
        {"no player settings",
         {false, false},
         [] { return PreloadGlobalManagers("mainData"); },
         "Could not preload global game manager #0"},
        {"build settings in the time manager's place",
         {true, true},
         [] { return PlayerLoadGlobalManagers("mainData"); },
         "Could not load global game manager #7\n"},
        {"a second time manager alive",
         {true, false},
         []
         {
             CreateObjectOfClass(TimeManager::kClassID);
             return PlayerLoadGlobalManagers("mainData");
         },
         "PlayerLoadGlobalManagers:  Too many instances of TimeManager\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteMainData(c.options);
        // "mainData" has just been rewritten under the same name, so a new manager is used to keep
        // the load from working on what an earlier case read.
        m_FileManager = std::make_unique<InstalledFileManager>();
        EXPECT_EQ(c.load(), c.expected);
        // Managers left alive would make the next case fail with too many instances and not with
        // its own message.
        DestroyAllObjects();
    }
}

TEST_F(ManagerLoadingTest, ValidationFillsEachSlotWithItsOnlyInstance)
{
    Object* time = CreateObjectOfClass(TimeManager::kClassID);
    Object* behaviours = CreateObjectOfClass(BehaviourManager::kClassID);
    // Two of a level manager: its slot stays empty without a message.
    CreateObjectOfClass(FixedBehaviourManager::kClassID);
    CreateObjectOfClass(FixedBehaviourManager::kClassID);

    // No file is involved: validation looks for live objects of each manager class and puts a
    // single one into its slot.
    const std::string problems = ValidateGlobalManagers();
    EXPECT_EQ(GetManager(kTimeManagerSlot), time);
    EXPECT_EQ(GetManager(kBehaviourManagerSlot), behaviours);
    EXPECT_EQ(GetManager(kFixedBehaviourManagerSlot), nullptr);
    EXPECT_NE(problems.find(" Missing InputManager"), std::string::npos) << problems;
    EXPECT_NE(problems.find(" Missing BuildSettings"), std::string::npos) << problems;
    EXPECT_EQ(problems.find("TimeManager"), std::string::npos) << problems;
    // The search text is also part of "FixedBehaviourManager" and "LateBehaviourManager", so this
    // shows that neither the doubled nor the absent level manager is reported.
    EXPECT_EQ(problems.find("BehaviourManager"), std::string::npos) << problems;
}

TEST_F(ManagerLoadingTest, LevelManagersTakeTheirSlotsAndMissingOnesAreMadeWithDefaults)
{
    WriteAll();
    // Taken before the load: the scene load unbinds the level's objects.
    const InstanceID firstBehaviours = FileID("mainData", kMainDataBehaviourManager);
    StartPlayer();
    EXPECT_EQ(GetManager(kBehaviourManagerSlot)->GetInstanceID(), firstBehaviours);
    // Kept as a pointer to show later that the very same object stays in its slot through both
    // level loads.
    GameManager* globalTime = GetManager(kTimeManagerSlot);

    // Empties the level slots first, so that what is found in them afterwards must come from the
    // load of "level0".
    DestroyLevelObjects();
    EXPECT_EQ(FindObjectByInstanceID(firstBehaviours), nullptr);
    EXPECT_EQ(GetManager(kBehaviourManagerSlot), nullptr);
    ASSERT_EQ(LoadLevelGameManagers("level0"), 0);
    EXPECT_EQ(GetManager(kBehaviourManagerSlot)->GetInstanceID(), FileID("level0", kLevelBehaviourManager));
    EXPECT_EQ(GetManager(kFixedBehaviourManagerSlot)->GetInstanceID(), FileID("level0", kLevelFixedBehaviourManager));
    // "level0" holds only the two other behaviour managers, so this one is made with defaults and
    // gets a negative id.
    GameManager* late = GetManager(kLateBehaviourManagerSlot);
    ASSERT_NE(late, nullptr);
    EXPECT_LT(late->GetInstanceID(), 0);
    EXPECT_EQ(late->GetName(), "LateBehaviourManager");
    EXPECT_EQ(GetManager(kTimeManagerSlot), globalTime);

    // A file that cannot be opened still leaves every slot filled.
    DestroyLevelObjects();
    // A result other than 0 reports the failure, yet the behaviour manager's slot is filled all
    // the same and the global manager is untouched.
    EXPECT_NE(LoadLevelGameManagers("no such level"), 0);
    EXPECT_NE(GetManager(kBehaviourManagerSlot), nullptr);
    EXPECT_EQ(GetManager(kTimeManagerSlot), globalTime);
}
} // namespace
