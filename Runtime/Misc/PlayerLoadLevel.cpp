#include "Runtime/Misc/PlayerLoadLevel.h"

#include "PlatformDependent/InputDevices/InputDevices.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/SceneQueries.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/RemapPointers.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/IMGUI/TextMeshCache.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/LoadManagers.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/UnusedAssets.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Video/VideoTexture.h"

#include <vector>

namespace
{
constexpr const char* kMainDataPath = "mainData";
constexpr const char* kStreamedLevelPrefix = "BuildPlayer-";

std::string LevelFileName(int32_t index)
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? settings->GetLevelFileName(index) : std::string();
}

bool CanOpenLevelFile(const std::string& fileName)
{
    // An empty name would test the data folder itself.
    return !fileName.empty() && IsFileCreated(fileName);
}

// A streamed level is a file the web archive registered with the file
// manager. A name from a script never becomes a path to open: only files the
// manager already knows count.
bool IsStreamedLevelKnown(std::string_view name)
{
    SerializedFileManager* fileManager = GetSerializedFileManager();
    if (fileManager == nullptr)
        return false;
    const int index = fileManager->PathToIndex(kStreamedLevelPrefix + std::string(name), false);
    return index >= 0 && fileManager->GetFileByIndex(index) != nullptr;
}

void SetKeptMark(Object& object, bool kept)
{
    // Only this object's flag: a game object would hand its flags on to its
    // components, whose marks are their own.
    const uint32_t flags = object.GetHideFlags();
    object.Object::SetHideFlags(kept ? flags | kHideFlagKeptAcrossLoads : flags & ~kHideFlagKeptAcrossLoads);
}

// A kept object under a parent that is not kept would go with its parent:
// it is kept as a root, where it is in the world.
void DetachFromUnkeptParent(Object& object, const std::set<InstanceID>& kept)
{
    auto* transform = ObjectCast<Transform>(&object);
    Transform* father = transform != nullptr ? transform->GetFather() : nullptr;
    if (father == nullptr || kept.count(father->GetInstanceID()) != 0)
        return;
    WarningStringObject("'" + transform->GetName() + "' is kept through the level load without its parent '" +
                            father->GetName() + "': it goes on as a root object.",
                        transform);
    transform->SetParent(nullptr);
}

// The assets the global managers list: the script classes, the
// shaders known by name, the resources, with everything those reach. They
// live for the whole run even when they are stored in a level's file, so a
// load leaves them bound to that file: the level's clean-up passes them by,
// a later load of the file finds them in memory under the ids the managers
// hold, and an asset a script unloads reads back from the file when used.
std::set<InstanceID> CollectGlobalManagerAssets()
{
    // The managers' lists are left out of the unused-asset collection (a
    // listed asset nothing else uses may be unloaded, to be read again), so
    // they are read here whatever their fields' flags.
    class ListedAssets final : public RemapCallback
    {
    public:
        InstanceID Remap(InstanceID id, uint32_t /*metaFlags*/) override
        {
            // Only what is in memory: the file being loaded is, and an asset
            // of another file that is not is bound to that file anyway.
            if (Object* object = FindObjectByInstanceID(id))
                assets.push_back(object);
            return id;
        }
        std::vector<Object*> assets;
    };
    ListedAssets listed;
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        if (GameManager* manager = GetManager(slot))
        {
            PointerRemapTransfer transfer(kTransferNoOptions);
            transfer.SetCallback(&listed);
            manager->RemapPointers(transfer);
        }
    }
    std::set<InstanceID> reached;
    DependencyCollector collector(false);
    collector.Collect(listed.assets, reached);
    return reached;
}

bool StaysBoundToFile(const Object* object, const std::set<InstanceID>& globalAssets)
{
    return object != nullptr &&
           (ObjectCast<GlobalGameManager>(object) != nullptr || globalAssets.count(object->GetInstanceID()) != 0);
}

// The scene objects: game objects and components not bound to a file, not
// marked and not managers. Assets, made at run time or read with the level,
// are left to the unused-asset collection of the scene load, which keeps what
// kept objects reach and what scripts still hold (a material in a static
// field).
std::vector<InstanceID> CollectLevelObjects()
{
    std::vector<Object*> candidates;
    Object::FindAllDerivedObjectPointers(EditorExtension::kClassID, &candidates);
    std::vector<InstanceID> objects;
    for (const Object* object : candidates)
    {
        if (object->IsPersistent() || IsKeptAcrossLoads(*object) || ObjectCast<GameManager>(object) != nullptr)
            continue;
        if (ObjectCast<GameObject>(object) == nullptr && ObjectCast<Component>(object) == nullptr)
            continue;
        objects.push_back(object->GetInstanceID());
    }
    return objects;
}
} // namespace

// Player

void Player::QueueLoadLevelByIndex(int32_t index, bool additive)
{
    if (!CanOpenLevelFile(LevelFileName(index)))
    {
        ErrorString(FormatString("Level %d couldn't be loaded because it is not added to the build settings.\nTo add "
                                 "a level to the build settings use the menu File->Build Settings...",
                                 index));
        return;
    }
    m_PendingLevelPath.clear();
    m_PendingLevelIndex = index;
    m_Additive = additive;
}

void Player::QueueLoadLevelByName(std::string_view name, bool additive)
{
    const BuildSettings* settings = GetBuildSettings();
    const int32_t index = settings != nullptr ? settings->GetLevelIndexByName(name) : -1;
    const std::string fileName = LevelFileName(index);
    if (CanOpenLevelFile(fileName))
    {
        QueueLoadLevelByIndex(index, additive);
        return;
    }
    if (fileName.empty() && QueueStreamedLevel(name, additive))
        return;
    ErrorString(FormatString("Level %s couldn't be loaded because it is not added to the build settings.\nTo add a "
                             "level to the build settings use the menu File->Build Settings...",
                             std::string(name).c_str()));
}

bool Player::QueueStreamedLevel(std::string_view name, bool additive)
{
    if (!IsStreamedLevelKnown(name))
        return false;
    m_PendingLevelPath = kStreamedLevelPrefix + std::string(name);
    m_PendingLevelIndex = -1;
    m_Additive = additive;
    return true;
}

bool Player::CanStreamedLevelBeLoaded(std::string_view name) const
{
    return IsStreamedLevelKnown(name);
}

void Player::PerformQueuedLevelLoad()
{
    if (m_PendingLevelIndex == -1 && m_PendingLevelPath.empty())
        return;
    const int32_t index = m_PendingLevelIndex;
    const std::string path = index == -1 ? m_PendingLevelPath : LevelFileName(index);
    m_PendingLevelIndex = -1;
    m_PendingLevelPath.clear();
    if (m_Additive)
    {
        VideoTexture::PauseAllVideoTextures();
        LoadLevelAdditive(path);
    }
    else
    {
        LoadLevelNow(index, path);
    }
}

void Player::LoadLevelNow(int32_t index, std::string_view path)
{
    // The kept objects with everything they own.
    std::set<InstanceID> working;
    for (InstanceID id : m_KeptObjects)
    {
        if (Object* object = LoadObjectByInstanceID(id))
            CollectOwnedObjects(*object, working);
    }

    std::vector<InstanceID> markedByThisLoad;
    std::vector<InstanceID> deactivatedByThisLoad;
    m_SwitchedOffByLoad.clear();
    for (InstanceID id : working)
    {
        Object* object = LoadObjectByInstanceID(id);
        if (object == nullptr)
            continue;
        DetachFromUnkeptParent(*object, working);
        if (!IsKeptAcrossLoads(*object))
        {
            SetKeptMark(*object, true);
            markedByThisLoad.push_back(id);
        }
        // The level-loading mode: coroutines, sounds and animations of the
        // kept objects stay where they are and go on after the load.
        GameObject* gameObject = ObjectCast<GameObject>(object);
        if (gameObject != nullptr && gameObject->IsActive())
        {
            deactivatedByThisLoad.push_back(id);
            m_SwitchedOffByLoad.insert(id);
            gameObject->Deactivate(kActivateFromLoad);
        }
    }

    VideoTexture::PauseAllVideoTextures();
    DestroyLevelObjects();
    m_LoadedLevel = index;

    // The marks stay through the scene load, so the unused-asset collection
    // counts the kept objects among its roots: a kept asset that nothing
    // else references is not unloaded under the script that kept it.
    const std::vector<InstanceID> loaded = LoadScene(path, true);
    for (InstanceID id : markedByThisLoad)
    {
        if (Object* object = FindObjectByInstanceID(id))
            SetKeptMark(*object, false);
    }

    // A script without OnEnable would wake only at the frame's first
    // delayed-call pass, after the load: the level's scripts are awake
    // before the kept objects come back and everything hears
    // "OnLevelWasLoaded".
    CallAwakeOfLoadedBehaviours(loaded);

    // What the new level's scripts switched off as they woke stays off.
    for (InstanceID id : deactivatedByThisLoad)
    {
        if (m_SwitchedOffByLoad.count(id) == 0)
            continue;
        GameObject* gameObject = ObjectCast<GameObject>(FindObjectByInstanceID(id));
        if (gameObject != nullptr && !gameObject->IsActive())
            gameObject->Activate(kActivateFromLoad);
    }
    m_SwitchedOffByLoad.clear();
    SendMessageToAllGameObjects(EngineMessages::kOnLevelWasLoaded, MessageData::FromInt(MessageParameter::kInt, index));
    if (TimeManager* time = GetTimeManager())
        time->ResetLevelLoadTime();
}

void Player::SetActiveByScript(GameObject& gameObject, bool active)
{
    // Switched on, it comes back with the others, its sounds and animations
    // where they were.
    if (m_SwitchedOffByLoad.count(gameObject.GetInstanceID()) != 0)
    {
        if (!active)
            m_SwitchedOffByLoad.erase(gameObject.GetInstanceID());
        return;
    }
    if (active)
        gameObject.Activate();
    else
        gameObject.Deactivate();
}

void Player::Reset(int32_t loadedLevel)
{
    m_PendingLevelIndex = -1;
    m_PendingLevelPath.clear();
    m_Additive = false;
    m_KeptObjects.clear();
    m_SwitchedOffByLoad.clear();
    m_LoadedLevel = loadedLevel;
}

Player& GetPlayer()
{
    static Player player;
    return player;
}

// Script-facing requests

void LoadLevelByIndex(int32_t index, bool additive)
{
    GetPlayer().QueueLoadLevelByIndex(index, additive);
}

void LoadLevelByName(std::string_view name, bool additive)
{
    GetPlayer().QueueLoadLevelByName(name, additive);
}

bool IsLoadingLevel()
{
    return GetPlayer().GetPendingLevelIndex() != -1;
}

int32_t GetLoadedLevel()
{
    return GetPlayer().GetLoadedLevel();
}

std::string GetLoadedLevelName()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? settings->GetLevelName(GetLoadedLevel()) : std::string();
}

bool CanStreamedLevelBeLoaded(std::string_view name)
{
    return GetPlayer().CanStreamedLevelBeLoaded(name);
}

void DontDestroyOnLoad(Object* object)
{
    GetPlayer().KeepAcrossLoads(object != nullptr ? object->GetInstanceID() : 0);
}

// Loading

void LoadFirstScene()
{
    GetPlayer().Reset(0);
    LoadScene(kMainDataPath, false);
    if (TimeManager* time = GetTimeManager())
        time->ResetTime();
}

void LoadLevelAdditive(std::string_view path)
{
    SerializedFileManager* fileManager = GetSerializedFileManager();
    if (fileManager == nullptr)
        return;
    std::vector<int32_t> localIDs;
    fileManager->ListLocalIDsOfFile(path, localIDs);
    const size_t managerCount = CountLeadingManagerEntries(path);
    const std::vector<int32_t> sceneIDs(localIDs.begin() + static_cast<std::ptrdiff_t>(managerCount), localIDs.end());
    fileManager->LoadObjectsOfFile(path, &sceneIDs);

    const std::set<InstanceID> globalAssets = CollectGlobalManagerAssets();
    for (InstanceID id : fileManager->CollectInstanceIDsOfFile(path))
    {
        if (!StaysBoundToFile(FindObjectByInstanceID(id), globalAssets))
            fileManager->ForgetObject(id, 0);
    }
}

std::vector<InstanceID> LoadScene(std::string_view path, bool collectUnused)
{
    if (LoadLevelGameManagers(path) != 0)
        ErrorString("couldn't load scene: " + std::string(path));

    std::vector<InstanceID> objects;
    if (SerializedFileManager* fileManager = GetSerializedFileManager())
    {
        const std::set<InstanceID> globalAssets = CollectGlobalManagerAssets();
        objects = fileManager->CollectInstanceIDsOfFile(path);
        // The walk reads every object once, in id order, which is not quite
        // their order in memory: the objects a few places ahead are looked up
        // and fetched early so their reads overlap. An object not in memory
        // yet is loaded, which may make or destroy others: the objects looked
        // up ahead are then looked up again.
        constexpr size_t kFetchAhead = 8;
        Object* ahead[kFetchAhead] = {};
        const auto lookAhead = [&](size_t k)
        {
            Object* object = k < objects.size() ? FindObjectByInstanceID(objects[k]) : nullptr;
            if (object != nullptr)
                __builtin_prefetch(object);
            ahead[k % kFetchAhead] = object;
        };
        for (size_t k = 0; k < kFetchAhead; ++k)
            lookAhead(k);
        for (size_t k = 0; k < objects.size(); ++k)
        {
            const InstanceID id = objects[k];
            Object* live = ahead[k % kFetchAhead];
            lookAhead(k + kFetchAhead);
            if (live != nullptr)
            {
                if (!StaysBoundToFile(live, globalAssets))
                    fileManager->ForgetLiveObject(*live);
                continue;
            }
            if (!StaysBoundToFile(LoadObjectByInstanceID(id), globalAssets))
                fileManager->ForgetObject(id, 0);
            for (size_t later = k + 1; later <= k + kFetchAhead; ++later)
                lookAhead(later);
        }
    }
    ResetInput(GetInputManager());

    if (collectUnused)
    {
        GarbageCollectUnusedAssets(true, true);
        TextMeshCache::Clear();
        RenderTexture::ReleaseAll();
        InvalidateGraphicsDeviceState();
        CollectManagedGarbage();
        ParticleEmitter::UpdateAllParticleEmitters();
        Renderer::UpdateAllSceneNodes();
    }

    if (GameManager* physics = GetManager(kPhysicsManagerSlot))
        physics->AfterLoad(kAfterLoadDefault);
    if (DelayedCallManager* delayedCalls = GetDelayedCallManager())
        delayedCalls->Update(kDelayedCallLevelLoadPass);
    if (const QualitySettings* quality = GetQualitySettings())
        quality->ApplyTextureSettings();
    return objects;
}

void DestroyLevelObjects()
{
    Culler::FlushAllCullers();
    // A script switched off as its level goes may make objects (the smoke an
    // enemy leaves): they go with the level too. What those make in turn
    // goes in the next round, for a few rounds.
    constexpr int kTeardownRounds = 4;
    std::vector<InstanceID> objects = CollectLevelObjects();
    for (int round = 0; round < kTeardownRounds && !objects.empty(); ++round)
    {
        // Game objects first: each takes its components and its subtree along.
        for (InstanceID id : objects)
        {
            if (GameObject* gameObject = ObjectCast<GameObject>(FindObjectByInstanceID(id)))
                DestroyObject(gameObject);
        }
        for (InstanceID id : objects)
            DestroyObject(FindObjectByInstanceID(id));
        objects = CollectLevelObjects();
    }

    std::vector<InstanceID> levelManagers;
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        if (ObjectCast<LevelGameManager>(GetManager(slot)) != nullptr)
            levelManagers.push_back(GetManager(slot)->GetInstanceID());
    }
    for (InstanceID id : levelManagers)
        DestroyObject(FindObjectByInstanceID(id));

    if (PhysicsManager* physics = GetPhysicsManager())
        physics->ResetEmptyScene();

    if (!CollectLevelObjects().empty())
        LogStringMessage("!objects.empty ()", 0, __FILE__, __LINE__, kLogAssert, nullptr);
    if (Object::FindAllDerivedObjects(LevelGameManager::kClassID, nullptr) != 0)
        LogStringMessage("Object::FindAllDerivedObjects (ClassID (LevelGameManager), NULL)", 0, __FILE__, __LINE__,
                         kLogAssert, nullptr);
}
