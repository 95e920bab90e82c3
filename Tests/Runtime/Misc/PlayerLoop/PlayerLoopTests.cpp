/*
 * Runs whole player frames against real managers, a fake clock and a recording device, and checks
 * which steps ran, in what order and at what time. PlayerRunFrame reports its steps to an
 * observer, which appends their names to the global g_Trace; the tracing behaviour and the delayed
 * calls append their own lines in between, so one list shows the nesting. RunFrame moves the
 * clock, clears the trace and returns what that frame wrote. The level tests extend the same
 * fixture but watch through an observer of their own, and the last test checks the mouse area
 * without a fixture.
 */
#include "Runtime/Misc/PlayerLoop.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerLoadLevel.h"
#include "Runtime/Misc/RealtimeClock.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Tests/Support/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Trace = std::vector<std::string>;

// Steps of the frame and what ran inside them, in order; what ran inside a
// step is indented.
Trace g_Trace;

// The loop calls the observer before the step does its work, which is why a step's name stands
// above the lines that its work adds.
void RecordStep(PlayerLoopStep step, void* /*userData*/)
{
    g_Trace.push_back(GetPlayerLoopStepName(step));
}

// A behaviour in all four update managers that writes each call into the
// trace, with what the game clock says at that moment.
class TracingBehaviour : public Behaviour
{
    KORVA_CLASS(TracingBehaviour, Behaviour, 1702)
public:
    void Update() override { Record("Update"); }
    void FixedUpdate() override
    {
        Record("FixedUpdate");
        // Inside a fixed step GetCurTime answers the fixed time, not the frame time. With a step
        // of 0.0625, a frame that reaches 0.30125 leaves 0.0625, 0.125, 0.1875 and 0.25 here.
        fixedTimes.push_back(GetTimeManager()->GetCurTime());
    }
    void LateUpdate() override
    {
        Record("LateUpdate");
        if (onLateUpdate)
            onLateUpdate();
    }

    std::vector<double> fixedTimes;
    // One entry for each Update call. A normal frame adds two, because both BehaviourManager and
    // UpdateManager hold the behaviour and call the same method.
    std::vector<bool> updateInsideFixedStep;
    std::function<void()> onLateUpdate;

protected:
    void AddToManager() override
    {
        // There is no null check here, so the four manager slots must be filled before the
        // behaviour is attached to its game object.
        for (BaseBehaviourManager* manager : Managers())
            manager->AddBehaviour(this);
    }
    void RemoveFromManager() override
    {
        for (BaseBehaviourManager* manager : Managers())
        {
            // The managers can be gone before the behaviour: one test destroys them all and leaves
            // the game object to TearDown.
            if (manager != nullptr)
                manager->RemoveBehaviour(this);
        }
    }

private:
    void Record(const char* call)
    {
        g_Trace.push_back(std::string("  ") + call);
        if (std::string(call) == "Update")
            updateInsideFixedStep.push_back(GetTimeManager()->IsInsideFixedStep());
    }
    static std::vector<BaseBehaviourManager*> Managers()
    {
        // Looked up afresh at each call and never cached, so a manager destroyed in the meantime
        // shows up as null and not as a stale pointer.
        return {GetBehaviourManager(), GetFixedBehaviourManager(), GetLateBehaviourManager(), GetUpdateManager()};
    }
};
KORVA_IMPLEMENT_CLASS(TracingBehaviour);

class FakeRealtimeClock final : public RealtimeClock
{
public:
    double GetRealtime() const override { return now; }
    // The start value need not be zero: ResetTime makes the game clock begin at 0 whatever the
    // real clock says, and the tests only add to it.
    double now = 50.0;
};

// A delayed call whose user data is the line it writes into the trace.
void TraceDelayedCall(Object* /*object*/, void* userData)
{
    // Only the pointer is stored with the call, so the text must live until the call runs; the
    // tests pass string literals.
    g_Trace.push_back(std::string("  ") + static_cast<const char*>(userData));
}

// The managers a running game has (time on a fake clock, input, delayed
// calls, the four update managers) with one tracing behaviour, and a
// recording device.
class PlayerLoopTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The trace is global and would otherwise still hold the lines of the test before.
        g_Trace.clear();
        m_Time = CreateObject<TimeManager>();
        // The fake clock goes in before ResetTime, so that whatever the reset takes from the clock
        // comes from the fake one.
        m_Time->SetRealtimeClock(&m_Clock);
        m_Time->ResetTime();
        const std::pair<ClassID, ManagerSlot> managers[] = {
            {InputManager::kClassID, kInputManagerSlot},
            {DelayedCallManager::kClassID, kDelayedCallManagerSlot},
            {BehaviourManager::kClassID, kBehaviourManagerSlot},
            {FixedBehaviourManager::kClassID, kFixedBehaviourManagerSlot},
            {LateBehaviourManager::kClassID, kLateBehaviourManagerSlot},
            {UpdateManager::kClassID, kUpdateManagerSlot},
        };
        GetManagerTable().managers[kTimeManagerSlot] = m_Time;
        for (const auto& [classID, slot] : managers)
            GetManagerTable().managers[slot] = static_cast<GameManager*>(CreateObjectOfClass(classID));

        // Comes after the manager slots are filled, because the behaviour registers itself with
        // four of those managers.
        m_GameObject = CreateObject<GameObject>();
        m_Behaviour = CreateObject<TracingBehaviour>();
        m_GameObject->AttachComponent(*m_Behaviour);

        {
            LogCapture quiet;
            // The first creator yields no device, so the second one is used. The cast below relies
            // on this: the current device must be the RecordingGfxDevice.
            ASSERT_TRUE(InitializeGfxDeviceWith(
                {[]() -> GfxDevice* { return nullptr; }, []() -> GfxDevice* { return new RecordingGfxDevice(); }}));
        }
        m_Device = static_cast<RecordingGfxDevice*>(&GetGfxDevice());
        SetPlayerLoopObserver(&RecordStep, nullptr);
    }

    void TearDown() override
    {
        SetPlayerLoopObserver(nullptr, nullptr);
        DestroyGfxDevice();
        // The game object goes while the managers still exist, so that its behaviour can take
        // itself out of their lists.
        DestroyObject(m_GameObject);
        for (int slot = 0; slot < kManagerSlotCount; ++slot)
        {
            if (GameManager* manager = GetManager(slot))
                DestroyObject(manager);
        }
    }

    void ScheduleTracedCall(const char* line, int mode)
    {
        // With zero times the call is due as soon as the pass named by mode runs next. The
        // const_cast only makes the text fit the void pointer; TraceDelayedCall does not write to
        // it.
        GetDelayedCallManager()->ScheduleCall(&TraceDelayedCall, m_GameObject->GetInstanceID(), 0.0f,
                                              const_cast<char*>(line), 0.0f, nullptr, mode);
    }

    // One frame that took realSeconds; answers its trace.
    Trace RunFrame(double realSeconds)
    {
        // The clock moves before the frame, so that TimeManager::Update sees the new time within
        // this very frame. Clearing the trace leaves the lines of this frame alone in the result.
        m_Clock.now += realSeconds;
        g_Trace.clear();
        EXPECT_TRUE(PlayerRunFrame());
        return g_Trace;
    }

    static int Count(const Trace& trace, const std::string& line)
    {
        // Compares whole lines, indent included: "  Update" matches the behaviour's own calls but
        // not "BehaviourManager::Update" or "  FixedUpdate".
        return static_cast<int>(std::count(trace.begin(), trace.end(), line));
    }

    FakeRealtimeClock m_Clock;
    TimeManager* m_Time = nullptr;
    GameObject* m_GameObject = nullptr;
    TracingBehaviour* m_Behaviour = nullptr;
    RecordingGfxDevice* m_Device = nullptr;
};

// One call is scheduled for each delayed-call pass, so the expected list also proves which pass
// takes which call: "early call" appears under Update(4), "fixed call" under Update(1), "update
// call" under the first Update(2) and "end of frame call" under Update(32).
TEST_F(PlayerLoopTest, AFrameWithAFixedStepDueRunsEveryStepInItsPlace)
{
    ScheduleTracedCall("early call", kDelayedCallEarlyPass);
    ScheduleTracedCall("fixed call", kDelayedCallFixedPass);
    ScheduleTracedCall("update call", kDelayedCallUpdatePass);
    ScheduleTracedCall("end of frame call", kDelayedCallEndOfFramePass);
    // Due during late update: the second update pass takes it.
    m_Behaviour->onLateUpdate = [this]()
    {
        m_Behaviour->onLateUpdate = nullptr;
        ScheduleTracedCall("call from late update", kDelayedCallUpdatePass);
    };
    GetInputManager()->GetState().SetKeyState(KeyCode(97), true);

    // The first frame after a reset grants one fixed step.
    EXPECT_EQ(RunFrame(0.0), (Trace{
                                 "UpdateCursorVisibility",
                                 "GfxDevice::BeginFrame",
                                 "TimeManager::Update",
                                 "Player::PerformQueuedLevelLoad",
                                 "RenderBufferManager::GarbageCollect",
                                 "TextMeshCache::Purge",
                                 "ProcessQueuedWWWReleases",
                                 "InputManager::Update",
                                 "DelayedCallManager::Update(4)",
                                 "  early call",
                                 "PhysicsManager::SyncRigidbodyTransforms",
                                 "AudioManager::FixedUpdate",
                                 "FixedBehaviourManager::Update",
                                 "  FixedUpdate",
                                 "AnimationManager::Update(fixed)",
                                 "PhysicsManager::FixedUpdate",
                                 "DelayedCallManager::Update(1)",
                                 "  fixed call",
                                 "PhysicsManager::InterpolateBodies",
                                 "GUIEventDispatcher::DispatchQueuedEvents",
                                 "SendMouseEvents.DoSendMouseEvents",
                                 "BehaviourManager::Update",
                                 "  Update",
                                 "DelayedCallManager::Update(2)",
                                 "  update call",
                                 "AnimationManager::Update",
                                 "CharacterController::UpdateAllControllers",
                                 "NetworkManager::NetworkUpdate",
                                 "MasterServerInterface::NetworkUpdate",
                                 "LateBehaviourManager::Update",
                                 "  LateUpdate",
                                 "DelayedCallManager::Update(2) after late update",
                                 "  call from late update",
                                 "AudioManager::Update",
                                 "UpdateAllParticleEmitters",
                                 "Renderer::UpdateAllSceneNodes",
                                 "SkinnedMeshRenderer::SkinAllVisible",
                                 "UpdateManager::Update",
                                 "  Update",
                                 "UpdateAllVideoTextures",
                                 "UpdateAudioChannelMovies",
                                 "RenderManager::RenderOffscreenCameras",
                                 "RenderManager::RenderCameras",
                                 "GUIEventDispatcher::SendRepaintEvent",
                                 "DelayedCallManager::Update(32)",
                                 "  end of frame call",
                                 "Scene::ClearIntermediateRenderers",
                                 "GfxDeviceStats::ResetFrame",
                                 "CaptureScreenshotIfRequested",
                                 "GfxDevice::EndFrame",
                                 "GfxDevice::PresentFrame",
                                 "WritePendingPlayerPrefs",
                                 "InputManager::EndFrame",
                             }));
    EXPECT_EQ(m_Device->GetCalls(), (std::vector<std::string>{"BeginFrame", "EndFrame", "PresentFrame"}));
    // The fixed step ran on fixed time; the updates on frame time.
    EXPECT_EQ(m_Behaviour->fixedTimes, std::vector<double>{0.0});
    // Both Update calls come after the fixed steps, so the flag must already be off again for the
    // one from BehaviourManager and the one from UpdateManager.
    EXPECT_EQ(m_Behaviour->updateInsideFixedStep, (std::vector<bool>{false, false}));
    EXPECT_FALSE(m_Time->IsInsideFixedStep());
    // The input frame ended: the key is held but no longer went down.
    EXPECT_TRUE(GetInputManager()->GetState().GetKey(KeyCode(97)));
    // SetKeyState ran before the frame, so the key counted as pressed in it;
    // InputManager::EndFrame, the last step, drops that mark and keeps the held state.
    EXPECT_FALSE(GetInputManager()->GetState().GetKeyDown(KeyCode(97)));
}

TEST_F(PlayerLoopTest, TheFixedStepsOfAFrameAreTheOnesTheTimeManagerGrants)
{
    // A step of 1/16 s; after the first frame and the nominal 0.02 s frame,
    // frame time follows the fake clock.
    m_Time->SetFixedDeltaTime(0.0625f);
    const struct
    {
        // Seconds added to the fake clock, which is not always what the game clock gains: 0.5
        // moves it by 0.02 in the second row and 1.0 by a third of a second in the fifth.
        double realSeconds;
        int fixedSteps;
        const char* why;
    } frames[] = {
        {0.0, 1, "first frame after the reset: one step at fixed time 0"},
        {0.5, 0, "nominal frame: time moves to 0.02"},
        {0.03125, 0, "frame time 0.05125 is short of the next step"},
        {0.25, 4, "frame time 0.30125: steps up to 0.25"},
        {1.0, 6, "the advance stops at a third of a second: frame time 0.634583"},
        {0.001, 0, "frame time 0.635583"},
    };
    // The rows build on each other, so their order matters. After the four steps up to 0.25 the
    // next is due at 0.3125; the fifth frame reaches 0.634583 and takes 0.3125, 0.375, 0.4375,
    // 0.5, 0.5625 and 0.625, which makes six. The next one, at 0.6875, lies beyond the last
    // frame's 0.635583.
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.why);
        // The behaviour keeps adding to this list over all frames, so it is emptied to hold the
        // steps of this row alone.
        m_Behaviour->fixedTimes.clear();
        const Trace trace = RunFrame(frame.realSeconds);
        EXPECT_EQ(Count(trace, "  FixedUpdate"), frame.fixedSteps);
        EXPECT_EQ(Count(trace, "PhysicsManager::FixedUpdate"), frame.fixedSteps);
        EXPECT_EQ(Count(trace, "DelayedCallManager::Update(1)"), frame.fixedSteps);
        // The bodies are synced before the first step only; interpolation
        // runs in every frame.
        EXPECT_EQ(Count(trace, "PhysicsManager::SyncRigidbodyTransforms"), frame.fixedSteps > 0 ? 1 : 0);
        EXPECT_EQ(Count(trace, "PhysicsManager::InterpolateBodies"), 1);
        for (double fixedTime : m_Behaviour->fixedTimes)
            EXPECT_LE(fixedTime, m_Time->GetFrameRecord().time);
        // After the fixed steps GetCurTime must answer the frame time again, or the later updates
        // would run on the time of the last fixed step.
        EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetFrameRecord().time);
    }
}

TEST_F(PlayerLoopTest, AFrameTheDeviceCannotRenderSkipsOnlyTheRenderingSteps)
{
    ScheduleTracedCall("end of frame call", kDelayedCallEndOfFramePass);
    m_Device->SetBeginFrameResult(false);
    // This has to be the first frame after the reset: it grants exactly one fixed step, so each
    // step that does not render shows up exactly once, as the expected list below assumes.
    const Trace lost = RunFrame(0.0);

    const PlayerLoopStep renderingSteps[] = {
        PlayerLoopStep::kRenderOffscreenCameras, PlayerLoopStep::kRenderCameras, PlayerLoopStep::kGUIRepaintEvent,
        PlayerLoopStep::kDelayedCallsEndOfFramePass, PlayerLoopStep::kClearIntermediateRenderers};
    Trace expected;
    // Builds the expected list by walking the enum from 0 to kCount, so the enumerators must stand
    // in the order in which the steps run. A new rendering step must also be added to the array
    // above.
    for (int step = 0; step < static_cast<int>(PlayerLoopStep::kCount); ++step)
    {
        if (std::find(std::begin(renderingSteps), std::end(renderingSteps), PlayerLoopStep(step)) ==
            std::end(renderingSteps))
            expected.push_back(GetPlayerLoopStepName(PlayerLoopStep(step)));
    }
    Trace stepsOnly;
    // Drops the indented lines that scripts and delayed calls wrote. With start position 0, rfind
    // can match only at the beginning of the line, so it acts as a prefix test.
    std::copy_if(lost.begin(), lost.end(), std::back_inserter(stepsOnly),
                 [](const std::string& line) { return line.rfind("  ", 0) != 0; });
    EXPECT_EQ(stepsOnly, expected);
    // Scripts still ran, and the device still ended and presented the frame.
    EXPECT_EQ(Count(lost, "  Update"), 2);
    EXPECT_EQ(Count(lost, "  end of frame call"), 0);
    EXPECT_EQ(m_Device->GetCalls(), (std::vector<std::string>{"BeginFrame", "EndFrame", "PresentFrame"}));

    // The end-of-frame call waits for a frame that renders.
    m_Device->SetBeginFrameResult(true);
    // Being skipped did not use the call up: it stayed in the queue and runs once, in the first
    // frame whose BeginFrame succeeds.
    EXPECT_EQ(Count(RunFrame(0.5), "  end of frame call"), 1);
}

TEST_F(PlayerLoopTest, EachFrameCollectsTheTemporaryRenderTexturesIdleForMoreThanFiveFrames)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* texture = pool.GetTempBuffer(32, 32, kRTDepth24, kRTFormatARGB32, false, false);
    ASSERT_NE(texture, nullptr);
    // The test keeps the ID because the pool may destroy the texture; looking up the ID then gives
    // null, where the pointer would dangle.
    const InstanceID id = texture->GetInstanceID();
    pool.ReleaseTempBuffer(texture);
    for (int frame = 1; frame <= 5; ++frame)
    {
        RunFrame(0.02);
        EXPECT_NE(FindObjectByInstanceID(id), nullptr) << "frame " << frame;
    }
    // The sixth frame after the release is the first in which the texture has been idle for more
    // than five, so its collection step destroys it.
    RunFrame(0.02);
    EXPECT_EQ(FindObjectByInstanceID(id), nullptr);
    pool.Cleanup();
}

TEST_F(PlayerLoopTest, WithoutManagersOrDeviceAFrameStillRunsToItsEnd)
{
    // TearDown calls DestroyGfxDevice once more after this test and walks the same slots, so both
    // must cope with things already gone.
    DestroyGfxDevice();
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        if (GameManager* manager = GetManager(slot))
            DestroyObject(manager);
    }
    LogCapture log;
    const Trace trace = RunFrame(0.0);
    EXPECT_EQ(log.GetText(), "");
    // The last step is still reported, so the frame did not stop early, while the fixed steps and
    // the camera rendering are left out and nothing is logged.
    EXPECT_EQ(trace.back(), "InputManager::EndFrame");
    EXPECT_EQ(Count(trace, "RenderManager::RenderCameras"), 0);
    EXPECT_EQ(Count(trace, "FixedBehaviourManager::Update"), 0);
}

// Scripts of the running game that ask for levels.
void LoadFirstLevel(Object* /*object*/, void* /*userData*/)
{
    LoadLevelByIndex(1, false);
}
void LoadSecondLevel(Object* /*object*/, void* /*userData*/)
{
    LoadLevelByIndex(2, false);
}

bool HasGameObjectNamed(const std::string& name)
{
    // Searches all living game objects, including those that a level load has just created, so the
    // answer changes as soon as a level is in.
    std::vector<Object*> gameObjects;
    Object::FindAllDerivedObjectPointers(GameObject::kClassID, &gameObjects);
    return std::any_of(gameObjects.begin(), gameObjects.end(),
                       [&](const Object* object) { return object->GetName() == name; });
}

// Two levels in a data folder, each one game object named after it, with
// build settings that list them.
class PlayerLoopLevelTest : public PlayerLoopTest
{
protected:
    void SetUp() override
    {
        // The base class comes first: the level files are made from engine objects, and
        // m_GameObject must exist before its ID is taken below.
        PlayerLoopTest::SetUp();
        SetBaseFolder(m_Folder.GetPath());
        // Level index 2 in the build settings is read from "level1", so file numbers run one
        // behind the indices. The scene at index 0 has no file here and no test loads it.
        WriteLevel("level0", "first level");
        WriteLevel("level1", "second level");
        m_Files = std::make_unique<InstalledFileManager>();
        BuildSettings* settings = CreateObject<BuildSettings>();
        settings->SetLevels({"Scenes/Main.scene", "Scenes/First.scene", "Scenes/Second.scene"});
        settings->AfterLoad(kAfterLoadDefault);
        GetManagerTable().managers[kBuildSettingsSlot] = settings;
        // The player is shared by all tests, so a level request or a loaded index left over from
        // another one is cleared here and again in TearDown.
        GetPlayer().Reset(0);
        // A level load destroys this object, after which m_GameObject must not be followed; the ID
        // still lets TearDown ask whether it lives.
        m_GameObjectID = m_GameObject->GetInstanceID();
    }

    void TearDown() override
    {
        GetPlayer().Reset(0);
        // Collects IDs, not pointers, because destroying one object may take others with it; each
        // ID is looked up again just before use.
        std::vector<InstanceID> gameObjects;
        Object::FindAllDerivedObjects(GameObject::kClassID, &gameObjects);
        for (InstanceID id : gameObjects)
        {
            if (Object* object = FindObjectByInstanceID(id); object != nullptr && object != m_GameObject)
                DestroyObject(object);
        }
        // The level load destroyed the fixture's game object with the old level.
        if (FindObjectByInstanceID(m_GameObjectID) == nullptr)
            m_GameObject = CreateObject<GameObject>();
        // The base class destroys m_GameObject without a check, so by now it must point at a
        // living object, be it the first one or the replacement made above.
        PlayerLoopTest::TearDown();
        // The file manager goes last, after the objects that may have come from its files.
        m_Files.reset();
        SetBaseFolder("");
    }

    void WriteLevel(const char* fileName, const char* gameObjectName)
    {
        // This object serves only to fill the file and is destroyed at once. If it stayed alive,
        // HasGameObjectNamed would find the level's name before any level was loaded.
        GameObject* gameObject = CreateObject<GameObject>();
        gameObject->SetName(gameObjectName);
        SerializedFileWriter writer(6, false);
        writer.AddEngineObject(1, *gameObject);
        DestroyObject(gameObject);
        ASSERT_TRUE(writer.WriteFile(m_Folder.GetPath() + "/" + fileName));
    }

    TemporaryFolder m_Folder;
    std::unique_ptr<PlayerFileManager> m_Files;
    InstanceID m_GameObjectID = 0;
};

// Where in the frame the second level appeared and whether the first ever did.
struct LevelSightings
{
    // Names of the steps at whose start the second level's object existed; the first entry
    // therefore is the step right after the load.
    std::vector<std::string> stepsWithSecondLevel;
    bool firstLevelSeen = false;
};

void WatchLevels(PlayerLoopStep step, void* userData)
{
    LevelSightings& sightings = *static_cast<LevelSightings*>(userData);
    if (HasGameObjectNamed("second level"))
        sightings.stepsWithSecondLevel.push_back(GetPlayerLoopStepName(step));
    sightings.firstLevelSeen |= HasGameObjectNamed("first level");
}

TEST_F(PlayerLoopLevelTest, TheLastLevelQueuedInAFrameLoadsInTheNextAfterTheTimeUpdate)
{
    // A fixed-step script asks for the first level, a later update for the
    // second; the later request replaces the earlier one.
    GetDelayedCallManager()->ScheduleCall(&LoadFirstLevel, m_GameObjectID, 0.0f, nullptr, 0.0f, nullptr,
                                          kDelayedCallFixedPass);
    // The fixed pass runs before the update pass, so this request is the later one although both
    // are scheduled before the frame.
    GetDelayedCallManager()->ScheduleCall(&LoadSecondLevel, m_GameObjectID, 0.0f, nullptr, 0.0f, nullptr,
                                          kDelayedCallUpdatePass);
    LevelSightings sightings;
    // Replaces RecordStep, so no step names reach the trace in this test. The observer holds a
    // pointer to a local, so no frame may run after the test body until TearDown has removed it.
    SetPlayerLoopObserver(&WatchLevels, &sightings);

    // The load step is already over when the two calls run, so the request stays pending until the
    // end of this frame.
    RunFrame(0.0);
    EXPECT_TRUE(sightings.stepsWithSecondLevel.empty());
    EXPECT_TRUE(IsLoadingLevel());
    EXPECT_EQ(GetPlayer().GetPendingLevelIndex(), 2);

    RunFrame(0.5);
    EXPECT_FALSE(sightings.firstLevelSeen);
    ASSERT_FALSE(sightings.stepsWithSecondLevel.empty());
    // The load happens inside "Player::PerformQueuedLevelLoad", but the observer is called before
    // that step's work and so first sees the object one step later.
    EXPECT_EQ(sightings.stepsWithSecondLevel.front(), "RenderBufferManager::GarbageCollect");
    EXPECT_FALSE(IsLoadingLevel());
    EXPECT_EQ(GetLoadedLevel(), 2);
    // The time since the level load restarted after this frame's time moved.
    EXPECT_GT(m_Time->GetFrameRecord().time, 0.0);
    // Exactly zero, because TimeManager::Update runs before the load in the same frame and nothing
    // moves the time after it.
    EXPECT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0);
    // The new level's update managers ran in the same frame.
    EXPECT_NE(GetBehaviourManager(), nullptr);
}

TEST(PlayerLoopCursorTest, TheMouseIsInsideUpToAndIncludingBothEdges)
{
    const struct
    {
        float x;
        float y;
        bool inside;
    } rows[] = {
        {0.0f, 0.0f, true},     {640.0f, 480.0f, true}, {320.0f, 240.0f, true},  {-0.5f, 10.0f, false},
        {640.5f, 10.0f, false}, {10.0f, -0.01f, false}, {10.0f, 480.01f, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsMouseInsidePlayerArea(row.x, row.y, 640, 480), row.inside) << row.x << ", " << row.y;
}
} // namespace
