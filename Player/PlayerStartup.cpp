/*
 * Brings the engine up in two stages, one before and one after the graphics device is made, and
 * takes it down again on quit. Subsystem rows go in once what they build on exists and come out
 * before it is destroyed. On quit, CleanupPlayer first lets the scripts object through
 * NotifyApplicationQuit, then destroys the objects, stops the scripting runtime and deletes the
 * file manager last.
 */
#include "Player/PlayerStartup.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/InputDevices/InputDevices.h"
#include "PlatformDependent/PlatformErrors/PlatformErrors.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefsStore.h"
#include "Player/EngineSubsystems.h"
#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/SceneQueries.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Misc/LoadManagers.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/ScreenManager/ScreenManager.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Shaders/BuiltinTextures.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassKinds.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Video/VideoTexture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr const char* kMainData = "mainData";
// Objects with this hide flag may survive CleanupAllObjects(true).
constexpr uint32_t kKeepHideFlag = 4;

// Owned here from stage one until CleanupPlayer resets it, after the file rows are out.
std::unique_ptr<PlayerFileManager> g_FileManager;

bool IsMarked(const Object& object)
{
    // A single bit is tested, so flags 6 (4 + 2) count as marked and flags 3 do not.
    return (object.GetHideFlags() & kKeepHideFlag) != 0;
}

// One pass over a fresh list of live objects: each that is still alive when
// its turn comes (a game object takes its components along) and that the
// test picks is destroyed.
void DestroyObjectsWhere(const std::function<bool(const Object&)>& pick)
{
    // Identifiers are listed instead of pointers because destroying one object can delete others
    // in the list; looking each one up again gives null for those.
    std::vector<InstanceID> ids;
    Object::FindAllDerivedObjects(Object::kClassID, &ids);
    for (InstanceID id : ids)
    {
        Object* object = FindObjectByInstanceID(id);
        if (object != nullptr && pick(*object))
            DestroyObject(object);
    }
}

bool DerivesFrom(const Object& object, ClassID classID)
{
    return GetClassRegistry().IsKnownAndDerivesFrom(object.QueryClassID(), classID);
}
} // namespace

bool StartScriptingRuntime(std::string_view runtimeFolder, std::string_view assemblyFolder, int argumentCount,
                           char** arguments)
{
    if (!InitializeScriptingRuntime(runtimeFolder, assemblyFolder, argumentCount, arguments))
        return false;
    // The rows need a running runtime, so a failed start installs none.
    InstallEngineSubsystems(EngineStage::kScripting);
    return true;
}

void StopScriptingRuntime()
{
    UninstallEngineSubsystems(EngineStage::kScripting);
    ShutdownScriptingRuntime();
}

bool PlayerInitEngineNoGraphics(std::string_view dataFolder)
{
    PrintToConsole("Player: init engine\n");
    // Checked first, so a missing file leaves no file manager behind.
    if (!IsFileReadable(AppendPathName(dataFolder, kMainData)))
    {
        PrintToConsole("No mainData file was found, quitting player!\n");
        return false;
    }

    g_FileManager = std::make_unique<PlayerFileManager>(0, 2);
    // The steps below name mainData without its folder, so the base folder is set before them.
    SetBaseFolder(dataFolder);
    InstallEngineSubsystems(EngineStage::kFiles);
    RedirectBuiltinResourcesFile(*g_FileManager);
    RegisterEngineClasses();

    const std::string problem = PreloadGlobalManagers(kMainData);
    if (!problem.empty())
    {
        ReportPlatformError("%s", problem.c_str());
        PrintToConsole("PlayerInitEngineNoGraphics settings: %s\n", problem.c_str());
        return false;
    }
    return true;
}

bool PlayerInitEngineGraphics()
{
    // First up and last down: CleanupEngine destroys the scheduler after everything else.
    CreateJobScheduler();
    InstallEngineSubsystems(EngineStage::kGraphics);
    InitShaderDefaults();
    InitializeEngineClasses();
    GetBuiltinResources().RegisterAll();
    // The placeholder every material falls back to.
    Shader::GetDefault();
    InitializeBuiltinTextures();
    GetBuiltinResources().RegisterSpecialScripts();

    // An empty text means success. The managers load only after the classes, the default shader
    // and the built-in resources are set up.
    const std::string problem = PlayerLoadGlobalManagers(kMainData);
    if (!problem.empty())
    {
        PrintToConsole("PlayerInitEngineGraphics: %s\n", problem.c_str());
        return false;
    }
    // These rows serve from the managers just loaded; CleanupAllObjects takes them out before it
    // destroys those managers.
    InstallEngineSubsystems(EngineStage::kManagers);
    return true;
}

bool PlayerInitScreenMode()
{
    if (QualitySettings* quality = GetQualitySettings())
        quality->LoadCurrentQuality();
    const int fullscreen = PlayerPrefs::GetInt("Screenmanager Is Fullscreen mode", 1);
    const int height = PlayerPrefs::GetInt("Screenmanager Resolution Height", 480);
    const int width = PlayerPrefs::GetInt("Screenmanager Resolution Width", 640);
    ScreenManager& screen = GetScreenManager();
    // The answer is held back until the cursor is shown, which happens whether or not the switch
    // worked.
    const bool switched = screen.SetResolution(width, height, fullscreen != 0, 0);
    screen.ShowCursor(true);
    return switched;
}

bool NotifyApplicationQuit()
{
    if (GetManager(kPlayerSettingsSlot) == nullptr)
        return true;
    // The request is set before the scripts run and read again after them: a script cancels the
    // quit by clearing it in between. Without an input manager there is nothing to clear, and the
    // quit stands.
    InputManager* input = GetInputManager();
    if (input != nullptr)
        input->GetState().SetQuitRequested(true);
    VideoTexture::StopAllVideoTextures();
    SendMessageToAllGameObjects(EngineMessages::kOnApplicationQuit);
    if (NetworkManager* network = GetNetworkManager())
        network->ShutdownOnQuit();
    if (MasterServerInterface* master = GetMasterServerInterface())
        master->ShutdownOnQuit();

    const bool quitStands = input == nullptr || input->GetState().IsQuitRequested();
    // A cancelled quit leaves the cursor and the focus as they were.
    if (quitStands)
    {
        ScreenManager& screen = GetScreenManager();
        screen.ShowCursor(true);
        screen.SetMouseInside(false);
        screen.SetCursorLock(false);
        screen.SetHasFocus(false);
        screen.SetCursorLock(false);
    }
    return quitStands;
}

bool CleanupPlayer(bool cleanupEngine, bool forced)
{
    // The left side runs first, so the game hears of the quit even when it is forced; a cancel
    // then changes nothing.
    if (!NotifyApplicationQuit() && !forced)
        return false;
    PrintToConsole("Cleanup player\n");
    if (cleanupEngine)
    {
        // Objects go while the runtime still runs, since their scripts' destroy calls need it.
        CleanupEngine();
        StopScriptingRuntime();
    }
    // What the last frame and the scripts' quit and destroy calls set.
    WritePendingPlayerPrefs();
    ShutdownInputDevices();
    UninstallEngineSubsystems(EngineStage::kFiles);
    g_FileManager.reset();
    return true;
}

void CleanupEngine()
{
    CleanupAllObjects(false);
    CleanupEngineClasses();
    CleanupShaderSystem();
    UninstallEngineSubsystems(EngineStage::kGraphics);
    DestroyJobScheduler();
}

void CleanupAllObjects(bool keepMarked)
{
    // With keepMarked false this spares nothing, so the passes that use it also take marked
    // objects.
    const auto spared = [keepMarked](const Object& object) { return keepMarked && IsMarked(object); };

    DestroyObjectsWhere([](const Object& object)
                        { return DerivesFrom(object, GameObject::kClassID) && !IsMarked(object); });
    DestroyObjectsWhere([](const Object& object) { return DerivesFrom(object, GameObject::kClassID); });
    // Unmarked objects go before marked ones: with keepMarked false, an object with flags 0 goes
    // in this pass and one with flags 4 in the next.
    DestroyObjectsWhere([](const Object& object)
                        { return !DerivesFrom(object, GameManager::kClassID) && !IsMarked(object); });
    DestroyObjectsWhere([&spared](const Object& object)
                        { return !DerivesFrom(object, GameManager::kClassID) && !spared(object); });
    ClearShaderPassList();
    GetRenderBufferManager().Cleanup();

    // What the managers serve goes before the managers do.
    UninstallEngineSubsystems(EngineStage::kManagers);
    ManagerTable& table = GetManagerTable();
    SerializedFileManager* fileManager = GetSerializedFileManager();
    // Highest slot first, stopping at 1, so slot 0 is left for the last pass. Each slot is emptied
    // as soon as its manager is destroyed, so no later step reads a deleted one.
    for (int slot = kManagerSlotCount - 1; slot >= 1; --slot)
    {
        GameManager* manager = table.managers[slot];
        if (manager == nullptr)
            continue;
        if (fileManager != nullptr)
            fileManager->ForgetObject(manager->GetInstanceID(), 0);
        DestroyObject(manager);
        table.managers[slot] = nullptr;
    }
    // The identifier is taken while the settings are alive; after the last pass the slot's pointer
    // can no longer tell whether they survived.
    const InstanceID playerSettings =
        table.managers[kPlayerSettingsSlot] != nullptr ? table.managers[kPlayerSettingsSlot]->GetInstanceID() : 0;
    DestroyObjectsWhere([&spared](const Object& object) { return !spared(object); });
    // The player settings went with the rest: nothing may find them in
    // their slot any more (a second close would read a deleted manager).
    if (FindObjectByInstanceID(playerSettings) == nullptr)
        table.managers[kPlayerSettingsSlot] = nullptr;
}
