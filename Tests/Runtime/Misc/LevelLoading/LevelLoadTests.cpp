/*
 * Runs the player through level loads on a folder of written test scenes and checks which objects
 * live on, which managers are bound and what the listeners recorded. Tests start with WriteAll and
 * then StartPlayer, which brings up the first scene. A request by index or name fills a single
 * pending slot that PerformQueuedLevelLoad later takes, while LoadLevelNow loads at once. Level 0
 * is the file "mainData", and level n above it is "level" followed by n - 1. Listeners append to
 * the shared list from LevelTestEvents, which tests clear when earlier events would get in the
 * way.
 */
#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerLoadLevel.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/UnusedAssets.h"
#include "Tests/Runtime/Misc/LevelLoading/LevelTestClasses.h"
#include "Tests/Runtime/Misc/LevelLoading/LevelTestData.h"
#include "Tests/Support/LogCapture.h"

#include <algorithm>
#include <cstdio>

namespace
{
using LevelLoadTest = LevelDataTest;

// Matches text anywhere in an event and returns the hits sorted, so comparisons do not depend on
// which listener was told first. Repeats are kept, which lets a test count messages; a test about
// order has to read LevelTestEvents itself.
std::vector<std::string> EventsContaining(const std::string& text)
{
    std::vector<std::string> found;
    for (const std::string& event : LevelTestEvents())
    {
        if (event.find(text) != std::string::npos)
            found.push_back(event);
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST_F(LevelLoadTest, FirstSceneLoadsAsSceneObjectsWithTheGlobalManagersStillBound)
{
    WriteAll();
    StartPlayer();
    ASSERT_EQ(FindGameObjects("Camera").size(), 1u);
    GameObject& camera = *FindGameObjects("Camera")[0];
    EXPECT_FALSE(camera.IsPersistent());
    EXPECT_EQ(TransformOf(camera).GetChild(0)->GetGameObject().GetName(), "Lens");
    // The time manager has to stay persistent while the scene's own objects do not, or the next
    // level load would take it away with them.
    EXPECT_TRUE(GetTimeManager()->IsPersistent());
    EXPECT_EQ(GetLoadedLevel(), 0);
    EXPECT_EQ(GetLoadedLevelName(), "Intro");
    EXPECT_EQ(GetLevelCount(), 3);
    // The first scene sends no "OnLevelWasLoaded".
    EXPECT_TRUE(EventsContaining(" level ").empty());
}

TEST_F(LevelLoadTest, TwoRequestsInOneFrameLoadOnlyTheSecondOnTheNextFrame)
{
    WriteAll();
    StartPlayer();
    LoadLevelByIndex(1, false);
    // There is one pending slot, so this request replaces the one for level 1 instead of lining up
    // behind it.
    LoadLevelByIndex(2, false);
    EXPECT_TRUE(IsLoadingLevel());
    // Nothing happens before the next frame takes the request.
    EXPECT_EQ(FindGameObjects("Rock").size(), 0u);
    EXPECT_EQ(FindGameObjects("Camera").size(), 1u);

    GetPlayer().PerformQueuedLevelLoad();
    EXPECT_FALSE(IsLoadingLevel());
    EXPECT_EQ(FindGameObjects("Rock").size(), 1u);
    // The tree belongs to level 1, so finding one would mean that the replaced request was loaded
    // as well.
    EXPECT_EQ(FindGameObjects("Tree").size(), 0u);
    EXPECT_EQ(FindGameObjects("Camera").size(), 0u);
    EXPECT_EQ(GetLoadedLevel(), 2);
    EXPECT_EQ(GetLoadedLevelName(), "Cave");
    EXPECT_EQ(EventsContaining(" level "), (std::vector<std::string>{"Rock level 2"}));

    // An empty queue loads nothing.
    LevelTestEvents().clear();
    GetPlayer().PerformQueuedLevelLoad();
    EXPECT_TRUE(LevelTestEvents().empty());
}

TEST_F(LevelLoadTest, RequestsForLevelsThatCannotLoadAreRefusedAndKeepTheQueue)
{
    WriteAll();
    StartPlayer();
    // Removes the file of level 2 while the list of levels still names it, which sets up the two
    // "file gone" cases.
    ASSERT_EQ(std::remove(PathInFolder("level1").c_str()), 0);
    // The queued request is additive and the refused ones are not. A refused request that touched
    // the queue would therefore show in the index or in the additive flag.
    LoadLevelByIndex(1, true);

    struct Case
    {
        const char* name;
        void (*request)();
        const char* message;
    };
    // Three levels give the indices 0 to 2, so 3 is the first one past the end and -1 lies just
    // before the start.
    const Case cases[] = {
        {"index past the list", [] { LoadLevelByIndex(3, false); }, "Level 3 couldn't be loaded"},
        {"negative index", [] { LoadLevelByIndex(-1, false); }, "Level -1 couldn't be loaded"},
        {"listed but its file is gone", [] { LoadLevelByIndex(2, false); }, "Level 2 couldn't be loaded"},
        {"listed by name, file gone", [] { LoadLevelByName("cave", false); }, "Level cave couldn't be loaded"},
        {"unknown name", [] { LoadLevelByName("Swamp", false); }, "Level Swamp couldn't be loaded"},
        {"name leaving the data folder", [] { LoadLevelByName("../mainData", false); },
         "Level ../mainData couldn't be loaded"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps an earlier refusal's message from satisfying this one.
        LogCapture capture;
        c.request();
        EXPECT_TRUE(capture.Contains(c.message)) << capture.GetText();
        EXPECT_TRUE(capture.Contains("To add a level to the build settings use the menu File->Build Settings..."));
        EXPECT_EQ(GetPlayer().GetPendingLevelIndex(), 1);
        EXPECT_TRUE(GetPlayer().IsPendingLoadAdditive());
    }
}

TEST_F(LevelLoadTest, NamesMatchTheLevelsBaseNameAndStreamedLevelsQueueByPath)
{
    WriteAll();
    StartPlayer();
    // The name differs in case from the level's own and still finds index 1, since case is
    // ignored.
    LoadLevelByName("FOREST", true);
    EXPECT_EQ(GetPlayer().GetPendingLevelIndex(), 1);
    EXPECT_TRUE(GetPlayer().IsPendingLoadAdditive());

    // A streamed level is a file the file manager already holds.
    std::vector<uint8_t> bytes;
    {
        std::string contents;
        ASSERT_TRUE(ReadWholeFile(contents, PathInFolder("level1")));
        bytes.assign(contents.begin(), contents.end());
    }
    // The streamed level is a copy of level 2's file, so loading it must produce the rock. The
    // buffer is declared outside the inner block and stays alive through the load below.
    ASSERT_TRUE(m_FileManager->AddMemoryFile("BuildPlayer-Dungeon", bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_TRUE(CanStreamedLevelBeLoaded("Dungeon"));
    EXPECT_FALSE(CanStreamedLevelBeLoaded("Attic"));
    LoadLevelByName("Dungeon", false);
    // This replaces the additive request for "FOREST". The level is found under the prefixed file
    // name and has no place in the list, so it is queued by path with index -1.
    EXPECT_EQ(GetPlayer().GetPendingLevelPath(), "BuildPlayer-Dungeon");
    EXPECT_EQ(GetPlayer().GetPendingLevelIndex(), -1);
    // A load queued by path does not count here: the answer is false although the load is still
    // pending, unlike a load queued by index.
    EXPECT_FALSE(IsLoadingLevel());

    GetPlayer().PerformQueuedLevelLoad();
    EXPECT_EQ(FindGameObjects("Rock").size(), 1u);
    EXPECT_EQ(GetLoadedLevel(), -1);
    EXPECT_EQ(EventsContaining(" level "), (std::vector<std::string>{"Rock level -1"}));
}

TEST_F(LevelLoadTest, KeptHierarchySurvivesWithItsComponentsAndIsActivatedAgain)
{
    WriteAll();
    StartPlayer();
    GameObject& camera = *FindGameObjects("Camera")[0];
    // The ids taken here show later that these are the same objects, and not copies that carry the
    // same names.
    const InstanceID cameraID = camera.GetInstanceID();
    // Just the camera is marked below; its child Lens has to be kept as part of the hierarchy.
    const InstanceID lensTransformID = TransformOf(camera).GetChild(0)->GetInstanceID();
    DontDestroyOnLoad(&camera);
    // A kept game object that was inactive stays so.
    GameObject& sleeper = MakeGameObject("Sleeper", {LevelListener::kClassID});
    sleeper.Deactivate();
    DontDestroyOnLoad(&sleeper);
    DontDestroyOnLoad(nullptr);
    // Drops the event from switching the sleeper off by hand, so whatever is recorded from here on
    // comes from the load.
    LevelTestEvents().clear();

    LoadLevelByIndex(1, false);
    GetPlayer().PerformQueuedLevelLoad();

    // Compares addresses before the old reference is used, and stops the test if the camera is
    // gone.
    ASSERT_EQ(FindObjectByInstanceID(cameraID), &camera);
    EXPECT_TRUE(camera.IsActive());
    Transform* lens = TransformOf(camera).GetChild(0);
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(lens->GetInstanceID(), lensTransformID);
    EXPECT_NE(lens->GetGameObject().GetComponent<LevelListener>(), nullptr);
    EXPECT_FALSE(sleeper.IsActive());
    // The marks made for the load are gone again.
    EXPECT_EQ(camera.GetHideFlags(), 0u);
    EXPECT_EQ(lens->GetHideFlags(), 0u);

    // Kept and active: off around the load, on again before the message.
    const std::vector<std::string>& events = LevelTestEvents();
    // An event that is missing gets the position events.size(), so a missing left side fails its
    // comparison. The third check could pass without "Camera level 1", but the full list at the
    // end requires that event.
    auto position = [&](const std::string& event)
    { return std::find(events.begin(), events.end(), event) - events.begin(); };
    EXPECT_LT(position("Camera deactivate"), position("Camera activate"));
    EXPECT_LT(position("Camera activate"), position("Camera level 1"));
    // An object that was off from the start is neither switched by the load nor sent the message.
    EXPECT_EQ(EventsContaining("Sleeper"), std::vector<std::string>{});
    // Every active game object hears the message once, with the index.
    EXPECT_EQ(EventsContaining(" level "),
              (std::vector<std::string>{"Branch level 1", "Camera level 1", "Lens level 1", "Tree level 1"}));
}

TEST_F(LevelLoadTest, KeptObjectsSwitchedOffByTheNewLevelAsItWakesStayOff)
{
    WriteAll();
    StartPlayer();
    GameObject& camera = *FindGameObjects("Camera")[0];
    DontDestroyOnLoad(&camera);
    GameObject& lamp = MakeGameObject("Lamp", {LevelListener::kClassID});
    DontDestroyOnLoad(&lamp);
    GameObject& sleeper = MakeGameObject("Sleeper", {LevelListener::kClassID});
    sleeper.Deactivate();
    DontDestroyOnLoad(&sleeper);
    // As the new level's scripts wake, they switch the kept objects about:
    // the camera off, the lamp off and on again, the sleeper on.
    struct Hook
    {
        ~Hook() { LevelListener::LoadedHook() = nullptr; }
    } resetHook;
    // The hook gets each listener that wakes and ignores which one it is. Running the sequence
    // again ends in the same states: camera off, lamp on, sleeper on.
    LevelListener::LoadedHook() = [&](LevelListener&)
    {
        GetPlayer().SetActiveByScript(camera, false);
        GetPlayer().SetActiveByScript(lamp, false);
        GetPlayer().SetActiveByScript(lamp, true);
        GetPlayer().SetActiveByScript(sleeper, true);
    };
    LevelTestEvents().clear();

    LoadLevelByIndex(1, false);
    GetPlayer().PerformQueuedLevelLoad();
    // Taken out before the second load, where the hook would switch the camera off and the lamp on
    // again.
    LevelListener::LoadedHook() = nullptr;

    EXPECT_FALSE(camera.IsActive());
    EXPECT_TRUE(lamp.IsActive());
    EXPECT_TRUE(sleeper.IsActive());
    // The camera was on before the load, but the script's later switch wins, so it stays off and
    // hears no message. The lamp was switched off and on again and hears it exactly once.
    EXPECT_EQ(EventsContaining("Camera level"), std::vector<std::string>{});
    EXPECT_EQ(EventsContaining("Lamp level"), std::vector<std::string>{"Lamp level 1"});

    // Outside a load a script's switch takes effect at once, and the next
    // load switches off and back on only what is on.
    GetPlayer().SetActiveByScript(camera, true);
    EXPECT_TRUE(camera.IsActive());
    GetPlayer().SetActiveByScript(lamp, false);
    // The kept objects are not marked again, so this also shows that a mark lasts for more than
    // one load.
    LoadLevelByIndex(1, false);
    GetPlayer().PerformQueuedLevelLoad();
    EXPECT_TRUE(camera.IsActive());
    EXPECT_FALSE(lamp.IsActive());
}

TEST_F(LevelLoadTest, ObjectsMadeWhileTheOldLevelGoesGoWithIt)
{
    WriteAll();
    StartPlayer();
    // As each of the old level's listeners is switched off it leaves a puff
    // of smoke, and the camera's puff leaves a spark as it goes.
    struct Hook
    {
        ~Hook() { LevelListener::DeactivateHook() = nullptr; }
    } resetHook;
    // Each generation appears while the one before it is being switched off: Camera and Lens leave
    // smoke, and the camera's smoke leaves a spark. The spark has no listener, so the chain ends
    // there. A single pass over the objects present at the start would miss the later ones.
    LevelListener::DeactivateHook() = [&](LevelListener& listener)
    {
        const std::string name = listener.GetName();
        if (name == "Camera Smoke")
            MakeGameObject("Spark");
        else if (name == "Camera" || name == "Lens")
            MakeGameObject((name + " Smoke").c_str(), {LevelListener::kClassID});
    };
    LogCapture capture;

    GetPlayer().LoadLevelNow(1, "level0");
    LevelListener::DeactivateHook() = nullptr;

    EXPECT_EQ(FindGameObjects("Camera Smoke").size(), 0u);
    EXPECT_EQ(FindGameObjects("Lens Smoke").size(), 0u);
    EXPECT_EQ(FindGameObjects("Spark").size(), 0u);
    EXPECT_EQ(FindGameObjects("Tree").size(), 1u);
    EXPECT_FALSE(capture.Contains("!objects.empty ()")) << capture.GetText();
}

TEST_F(LevelLoadTest, KeptObjectsKeepTheAssetsTheyReachButNotTheLevelsObjects)
{
    WriteAll();
    StartPlayer();
    // A kept child under a parent that is not kept, a kept holder that points
    // at a scene object it does not own, and one that points at an asset
    // made at run time, which no file holds.
    GameObject& parent = MakeGameObject("Parent");
    GameObject& child = MakeGameObject("Child");
    // The child's place comes wholly from its parent, so it would drop back to the origin if the
    // load cut the link without carrying the world position over.
    TransformOf(parent).SetPosition(Vector3f{1.0f, 2.0f, 3.0f});
    TransformOf(child).SetParent(&TransformOf(parent), false);
    GameObject& holder = MakeGameObject("Holder", {AssetHolder::kClassID});
    GameObject& target = MakeGameObject("Target");
    // Unlike the asset below, the target is a scene object, and a reference from a kept holder
    // must not save it.
    holder.GetComponent<AssetHolder>()->m_Asset.AssignObject(&target);
    GameObject& assetHolder = MakeGameObject("Asset Holder", {AssetHolder::kClassID});
    auto& asset = *CreateObject<LevelTestAsset>();
    const InstanceID assetID = asset.GetInstanceID();
    // The asset is not marked itself; this reference from a kept holder is what has to save it.
    assetHolder.GetComponent<AssetHolder>()->m_Asset.AssignObject(&asset);
    // Neither marked nor referred to, so it shows that unmarked objects really are destroyed. Its
    // id is taken now because the object will be gone when it is checked.
    GameObject& bystander = MakeGameObject("Bystander");
    const InstanceID bystanderID = bystander.GetInstanceID();
    DontDestroyOnLoad(&child);
    DontDestroyOnLoad(&holder);
    DontDestroyOnLoad(&assetHolder);

    LogCapture capture;
    GetPlayer().LoadLevelNow(2, "level1");
    // The child goes on as a root where it was.
    ASSERT_EQ(FindGameObjects("Child").size(), 1u);
    EXPECT_EQ(TransformOf(child).GetFather(), nullptr);
    EXPECT_TRUE(ApproximatelyEqual(TransformOf(child).GetPosition(), Vector3f{1.0f, 2.0f, 3.0f}, 1e-5f));
    EXPECT_TRUE(capture.Contains("'Child' is kept through the level load without its parent 'Parent'"))
        << capture.GetText();
    EXPECT_EQ(FindGameObjects("Parent").size(), 0u);
    EXPECT_EQ(FindGameObjects("Target").size(), 0u);
    // The reference has to resolve to null, since the target went with the old level.
    EXPECT_EQ(holder.GetComponent<AssetHolder>()->m_Asset.Dereference(), nullptr);
    EXPECT_EQ(FindObjectByInstanceID(assetID), &asset);
    EXPECT_EQ(FindObjectByInstanceID(bystanderID), nullptr);
    EXPECT_EQ(FindGameObjects("Camera").size(), 0u);
    // The spared asset is not taken for a left-over of the clean-up.
    EXPECT_FALSE(capture.Contains("!objects.empty ()")) << capture.GetText();
}

TEST_F(LevelLoadTest, LevelLoadsAgainAsFreshCopiesAndItsManagersReplaceTheOldOnes)
{
    WriteAll();
    StartPlayer();
    const InstanceID introManager = GetManager(kBehaviourManagerSlot)->GetInstanceID();

    GetPlayer().LoadLevelNow(1, "level0");
    ASSERT_EQ(FindGameObjects("Tree").size(), 1u);
    const InstanceID firstTree = FindGameObjects("Tree")[0]->GetInstanceID();
    const InstanceID firstManager = GetManager(kBehaviourManagerSlot)->GetInstanceID();
    EXPECT_EQ(FindObjectByInstanceID(introManager), nullptr);
    EXPECT_NE(GetManager(kLateBehaviourManagerSlot), nullptr);

    // Loads the level that is already loaded, which must build it anew instead of keeping the
    // current objects.
    GetPlayer().LoadLevelNow(1, "level0");
    ASSERT_EQ(FindGameObjects("Tree").size(), 1u);
    EXPECT_NE(FindGameObjects("Tree")[0]->GetInstanceID(), firstTree);
    EXPECT_EQ(FindObjectByInstanceID(firstTree), nullptr);
    EXPECT_NE(GetManager(kBehaviourManagerSlot)->GetInstanceID(), firstManager);
    // One live manager in all means that the replaced ones were destroyed and not just taken out
    // of their slot.
    EXPECT_EQ(Object::FindAllDerivedObjects(BehaviourManager::kClassID, nullptr), 1u);
    EXPECT_EQ(EventsContaining("Tree level"), (std::vector<std::string>{"Tree level 1", "Tree level 1"}));
}

TEST_F(LevelLoadTest, AdditiveLoadOnlyAddsTheLevelsObjects)
{
    WriteAll();
    StartPlayer();
    const InstanceID managerBefore = GetManager(kBehaviourManagerSlot)->GetInstanceID();
    LoadLevelByIndex(1, true);
    GetPlayer().PerformQueuedLevelLoad();

    EXPECT_EQ(FindGameObjects("Camera").size(), 1u);
    ASSERT_EQ(FindGameObjects("Tree").size(), 1u);
    EXPECT_FALSE(FindGameObjects("Tree")[0]->IsPersistent());
    // The added level brings no change of manager: the same one stays bound and no second one is
    // left alive. The loaded level's index stays as it was too, and no message is sent.
    EXPECT_EQ(GetManager(kBehaviourManagerSlot)->GetInstanceID(), managerBefore);
    EXPECT_EQ(Object::FindAllDerivedObjects(BehaviourManager::kClassID, nullptr), 1u);
    EXPECT_EQ(GetLoadedLevel(), 0);
    EXPECT_TRUE(EventsContaining(" level ").empty());

    // Adding "mainData" beside the scene leaves its global managers bound,
    // so loading it again later reads no second copy of them.
    GetPlayer().LoadLevelNow(0, "mainData");
    LoadLevelAdditive("mainData");
    EXPECT_TRUE(GetTimeManager()->IsPersistent());
    GetPlayer().LoadLevelNow(0, "mainData");
    EXPECT_EQ(Object::FindAllDerivedObjects(TimeManager::kClassID, nullptr), 1u);
}

TEST_F(LevelLoadTest, CallsWaitingForALevelLoadRunDuringTheLoadAndTimeRestarts)
{
    WriteAll();
    StartPlayer();
    GameObject& keeper = MakeGameObject("Keeper");
    // The waiting call is tied to this object by its id, so the object is kept and still exists
    // when the call comes due.
    DontDestroyOnLoad(&keeper);
    // A lambda that is passed as a plain function pointer cannot capture, so the counter is
    // static. It is reset by hand because a static keeps its value if the test runs again in the
    // same process.
    static int s_Runs;
    s_Runs = 0;
    ASSERT_TRUE(GetDelayedCallManager()->ScheduleCall([](Object*, void*) { ++s_Runs; }, keeper.GetInstanceID(), 0.0f,
                                                      nullptr, 0.0f, nullptr, kDelayedCallLevelLoadPass));
    // Moves the clock away from zero, so that the zero expected after the load shows a restart and
    // not a clock that stood still.
    GetTimeManager()->SetTime(5.0);
    GetPlayer().LoadLevelNow(2, "level1");
    EXPECT_EQ(s_Runs, 1);
    EXPECT_EQ(GetTimeManager()->GetTimeSinceLevelLoad(), 0.0);
}

TEST_F(LevelLoadTest, MissingSceneFileIsReportedAndLeavesDefaultLevelManagers)
{
    WriteAll();
    StartPlayer();
    LogCapture capture;
    GetPlayer().LoadLevelNow(2, "level9");
    EXPECT_TRUE(capture.Contains("couldn't load scene: level9"));
    // The old scene is gone even though the new one could not be read. The level managers still
    // have to be bound, and the index is the one that was asked for.
    EXPECT_EQ(FindGameObjects("Camera").size(), 0u);
    EXPECT_NE(GetManager(kBehaviourManagerSlot), nullptr);
    EXPECT_EQ(GetLoadedLevel(), 2);
}
} // namespace
