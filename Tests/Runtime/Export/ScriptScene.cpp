/*
 * Brings up the scripting runtime and the managers a script suite needs, and supplies the native
 * functions behind KorvaEngine.Tests.Scene. Scripts call these without a scene object, so the
 * constructor points three file-level pointers at its own members and the destructor clears them;
 * a second scene alive at the same time would take them over. Start-up goes from runtime to
 * managers to clock to functions, and the destructor takes the managers down before the runtime.
 */
#include "Tests/Runtime/Export/ScriptScene.h"

#include "Player/EngineSubsystems.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenshotRequest.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"

#include <utility>

namespace
{
// The scene of this process, for the native halves of KorvaEngine.Tests.Scene.
LogCapture* s_Log = nullptr;
double* s_ClockNow = nullptr;
// Points to the owning pointer, not to the manager, because the manager may not exist until
// GetFileManager makes it.
std::unique_ptr<PlayerFileManager>* s_Files = nullptr;

// Moves the scene's clock, then runs one frame of the player loop.
void AdvanceFrame(float realSeconds)
{
    *s_ClockNow += realSeconds;
    // The clock has already moved: from its initial 10.0, a call with 0.5 runs this frame with the
    // clock at 10.5.
    PlayerRunFrame();
}

void InjectKey(int key, ScriptingBool down)
{
    if (InputManager* input = GetInputManager())
        input->GetState().SetKeyState(static_cast<KeyCode>(key), down != 0);
}

MonoString* TakeLogText()
{
    // A copy, because the log is emptied before the text is converted; each call returns what was
    // logged since the last one.
    const std::string text = s_Log->GetText();
    s_Log->Clear();
    return ToScriptingString(text);
}

MonoString* TakeScreenshotRequest()
{
    return ToScriptingString(TakeQueuedScreenshot());
}

// Without an input manager the answer is false.
ScriptingBool IsQuitRequested()
{
    const InputManager* input = GetInputManager();
    return ToScriptingBool(input != nullptr && input->GetState().IsQuitRequested());
}

void RegisterTagForTest(int tag, MonoString* name)
{
    RegisterTag(static_cast<uint32_t>(tag), ManagedStringToString(name));
}

// An object of the class under that local id of the built-in resources
// file, as if already read from it, and its row in the built-in table.
void PlaceBuiltinResource(int localID, MonoString* name, MonoString* className)
{
    const std::string classText = ManagedStringToString(className);
    const InstanceID id = ScriptScene::GetFileManager().PathAndLocalIDToInstanceID(kBuiltinResourcesPath, localID);
    CreateObjectOfClass(GetClassRegistry().ClassIDFromName(classText), id);
    GetBuiltinResources().Register(localID, ManagedStringToString(name), classText);
}

// Makes a script asset for a class of the test assembly. Init stores the names first, since
// FindStoredClass takes no name and works from the script itself; Rebuild then receives the class
// found, and the manager gets the script by instance id.
void RegisterScript(MonoString* className)
{
    MonoManager* manager = GetMonoManager();
    MonoScript* script = CreateObject<MonoScript>();
    script->Init("", ManagedStringToString(className), "ExportTestScripts.dll", false);
    script->Rebuild(script->FindStoredClass(manager), manager);
    manager->AddScript(script->GetInstanceID());
}
} // namespace

// Static so that native test functions can reach it without the scene object, but a scene must be
// alive, as s_Files is dereferenced unchecked. The scene owns the result.
PlayerFileManager& ScriptScene::GetFileManager()
{
    if (*s_Files == nullptr)
        *s_Files = std::make_unique<InstalledFileManager>();
    return **s_Files;
}

ScriptScene::ScriptScene()
{
    s_Log = &m_Log;
    s_ClockNow = &m_Clock.now;
    s_Files = &m_Files;
    // IsRunning() stays false and no slot is filled, so tests must check it before running a
    // suite.
    if (!StartScriptTestRuntime({"ExportTestScripts.dll"}))
        return;

    // Held in an optional so that the managers can be made after the runtime starts and destroyed
    // before it stops.
    m_Managers.emplace(std::initializer_list<ManagersInSlots::Entry>{
        {TimeManager::kClassID, kTimeManagerSlot},
        {InputManager::kClassID, kInputManagerSlot},
        {DelayedCallManager::kClassID, kDelayedCallManagerSlot},
        {BehaviourManager::kClassID, kBehaviourManagerSlot},
        {FixedBehaviourManager::kClassID, kFixedBehaviourManagerSlot},
        {LateBehaviourManager::kClassID, kLateBehaviourManagerSlot},
        {UpdateManager::kClassID, kUpdateManagerSlot},
        {BuildSettings::kClassID, kBuildSettingsSlot},
        {PlayerSettings::kClassID, kPlayerSettingsSlot},
        {AnimationManager::kClassID, kAnimationManagerSlot},
    });
    // The manual clock goes in before the reset, so a reset that reads the clock sees the suite's
    // time and not the machine's.
    GetTimeManager()->SetRealtimeClock(&m_Clock);
    GetTimeManager()->ResetTime();
    GetEngineSubsystem(EngineLink::kGameClock).install();
    GetBuildSettings()->SetLevels({"Assets/Start.level"});

    const ScriptTestFunction functions[] = {
        {"KorvaEngine.Tests.Scene::AdvanceFrame", ToBindingFunction(&AdvanceFrame)},
        {"KorvaEngine.Tests.Scene::InjectKey", ToBindingFunction(&InjectKey)},
        {"KorvaEngine.Tests.Scene::TakeLogText", ToBindingFunction(&TakeLogText)},
        {"KorvaEngine.Tests.Scene::TakeScreenshotRequest", ToBindingFunction(&TakeScreenshotRequest)},
        {"KorvaEngine.Tests.Scene::IsQuitRequested", ToBindingFunction(&IsQuitRequested)},
        {"KorvaEngine.Tests.Scene::RegisterTag", ToBindingFunction(&RegisterTagForTest)},
        {"KorvaEngine.Tests.Scene::PlaceBuiltinResource", ToBindingFunction(&PlaceBuiltinResource)},
        {"KorvaEngine.Tests.Scene::RegisterScript", ToBindingFunction(&RegisterScript)},
    };
    AddScriptTestFunctions(functions);
    // Set last, so true means that the managers and script functions are in place.
    m_Running = true;
}

ScriptScene::~ScriptScene()
{
    GetEngineSubsystem(EngineLink::kGameClock).uninstall();
    // The managers go while the runtime still runs: delayed calls hold
    // script handles.
    m_Managers.reset();
    StopScriptTestRuntime();
    // The members themselves are destroyed after this body, the file manager before the log, so
    // logging is still captured while the file manager goes.
    s_Log = nullptr;
    s_ClockNow = nullptr;
    s_Files = nullptr;
}
