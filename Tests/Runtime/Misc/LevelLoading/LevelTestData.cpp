/*
 * Builds a small data folder from live objects and starts the player from it. The builder gives
 * objects local ids, writes them as one serialized file and then destroys them, so that a later
 * load has to bring them back from disk. The fixture points the engine at a temporary folder,
 * writes the main data, two levels and shared assets there, and undoes those global changes
 * afterwards. A test has to write its files before it loads them, and starting the player needs
 * the main data in place.
 */
#include "Tests/Runtime/Misc/LevelLoading/LevelTestData.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/PlayerPrefs/PlayerPrefsStore.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/LoadManagers.h"
#include "Runtime/Misc/PlayerLoadLevel.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Runtime/Misc/LevelLoading/LevelTestClasses.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"

#include <cstdlib>

// FileBuilder

void FileBuilder::Add(Object& object, int32_t localID)
{
    // File id 0 is the file being written, so pointers to this object become references within it.
    // The list keeps the instance id and not the pointer, because Write destroys objects that may
    // take others in the list with them.
    m_Writer.MapInstanceID(object.GetInstanceID(), {0, localID});
    m_Objects.emplace_back(localID, object.GetInstanceID());
}

int32_t FileBuilder::AddHierarchy(GameObject& root, int32_t firstLocalID)
{
    // Walks breadth first and numbers an object's components right after it. With "Tree" starting
    // at 3, the tree is 3, its transform 4, listener 5 and holder 6; "Branch" follows at 7 with
    // its transform at 8 and listener at 9, and 10 is returned.
    int32_t next = firstLocalID;
    std::vector<GameObject*> pending{&root};
    while (!pending.empty())
    {
        GameObject* gameObject = pending.front();
        pending.erase(pending.begin());
        Add(*gameObject, next++);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            Add(*gameObject->GetComponentAtIndex(i), next++);
        Transform& transform = TransformOf(*gameObject);
        for (int i = 0; i < transform.GetChildrenCount(); ++i)
            pending.push_back(&transform.GetChild(i)->GetGameObject());
    }
    return next;
}

void FileBuilder::AddExternalFile(const std::string& path)
{
    ExternalFileRef reference;
    reference.pathName = path;
    m_Writer.AddExternalRef(reference);
}

void FileBuilder::MapReference(InstanceID id, int32_t fileID, int32_t localID)
{
    m_Writer.MapInstanceID(id, {fileID, localID});
}

void FileBuilder::Write(const std::string& path)
{
    // Objects reach the writer only now, when their ids are mapped. A pointer set after Add, or
    // one to an object added later, is therefore still written as a reference.
    for (const auto& [localID, id] : m_Objects)
        m_Writer.AddEngineObject(localID, *FindObjectByInstanceID(id));
    ASSERT_TRUE(m_Writer.WriteFile(path));
    // Game objects take their components and children with them.
    for (const auto& entry : m_Objects)
    {
        if (GameObject* gameObject = ObjectCast<GameObject>(FindObjectByInstanceID(entry.second)))
            DestroyObject(gameObject);
    }
    // Takes what no game object owned, such as managers and assets. Looking up by id again matters
    // here, since a component may already have gone with its game object.
    for (const auto& entry : m_Objects)
        DestroyObject(FindObjectByInstanceID(entry.second));
    m_Objects.clear();
    // Destroying the source objects records events of its own, which would otherwise look like
    // results of the load under test.
    LevelTestEvents().clear();
}

// Scene helpers

GameObject& MakeGameObject(const char* name, std::initializer_list<ClassID> extraComponents)
{
    GameObject& gameObject = *MakeGameObjectWithTransform(name);
    // The cast is unchecked, so the ids passed in must name component classes. They are attached
    // after the transform, in the order given, which also fixes their local ids in a written file.
    for (ClassID classID : extraComponents)
        gameObject.AttachComponent(*static_cast<Component*>(CreateObjectOfClass(classID)));
    return gameObject;
}

Transform& TransformOf(GameObject& gameObject)
{
    // The game object must have a transform, as those from MakeGameObject do; the result is
    // dereferenced without a check.
    return *gameObject.GetComponent<Transform>();
}

std::vector<GameObject*> FindGameObjects(const std::string& name)
{
    std::vector<Object*> live;
    Object::FindAllDerivedObjectPointers(GameObject::kClassID, &live);
    std::vector<GameObject*> found;
    for (Object* object : live)
    {
        if (object->GetName() == name)
            found.push_back(static_cast<GameObject*>(object));
    }
    return found;
}

void DestroyAllObjects()
{
    // Game objects go first so that they take their components along; the second pass, over the
    // base class, picks up whatever is left.
    for (ClassID classID : {GameObject::kClassID, Object::kClassID})
    {
        // Ids are collected instead of pointers because destroying one object can destroy others
        // further down the list.
        std::vector<InstanceID> ids;
        Object::FindAllDerivedObjects(classID, &ids);
        for (InstanceID id : ids)
            DestroyObject(FindObjectByInstanceID(id));
    }
}

// LevelDataTest

void LevelDataTest::SetUp()
{
    // Quality and player settings reach the preference store: keep it here.
    if (const char* configHome = std::getenv("XDG_CONFIG_HOME"))
        m_OldConfigHome = configHome;
    setenv("XDG_CONFIG_HOME", m_Folder.MakeFolder("config").c_str(), 1);
    // Files are written under full paths but loaded by bare names such as "mainData", which are
    // looked up from this folder.
    SetBaseFolder(m_Folder.GetPath());
    m_FileManager = std::make_unique<InstalledFileManager>();
    GetPlayer().Reset(0);
    LevelTestEvents().clear();
}

void LevelDataTest::TearDown()
{
    // Objects go while the file manager that loaded some of them still exists.
    DestroyAllObjects();
    GetPlayer().Reset(0);
    m_FileManager.reset();
    SetBaseFolder("");
    LevelTestEvents().clear();
    ClearPlayerPrefsLocation();
    // An empty optional means the variable was not set before the test, so it is removed again and
    // not left as an empty string.
    if (m_OldConfigHome)
        setenv("XDG_CONFIG_HOME", m_OldConfigHome->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

void LevelDataTest::WriteMainData(const MainDataOptions& options)
{
    // A global manager in slot k gets local id k + 1, so the player settings in slot 0 are stored
    // at 1. Slots without an object here, such as the delayed call manager's, are those the load
    // has to fill with defaults.
    FileBuilder builder;
    if (options.withPlayerSettings)
        builder.Add(*CreateObjectOfClass(PlayerSettings::kClassID), kPlayerSettingsSlot + 1);
    builder.Add(*CreateObjectOfClass(InputManager::kClassID), kInputManagerSlot + 1);
    builder.Add(*CreateObjectOfClass(RenderManager::kClassID), kRenderManagerSlot + 1);
    builder.Add(*CreateObjectOfClass(options.wrongClassAtTimeManager ? BuildSettings::kClassID : TimeManager::kClassID),
                kTimeManagerSlot + 1);
    auto* buildSettings = CreateObject<BuildSettings>();
    // The list index is the level number. Level 0 is the scene inside "mainData" itself, so level
    // 1 ("Forest") is in "level0" and level 2 ("Cave") in "level1".
    buildSettings->SetLevels({"Assets/Scenes/Intro.scene", "Assets/Scenes/Forest.scene", "Assets/Caves/Cave.scene"});
    builder.Add(*buildSettings, kBuildSettingsSlot + 1);
    builder.Add(*CreateObjectOfClass(QualitySettings::kClassID), kQualitySettingsSlot + 1);
    builder.Add(*CreateObjectOfClass(BehaviourManager::kClassID), kMainDataBehaviourManager);

    GameObject& camera = MakeGameObject("Camera", {LevelListener::kClassID});
    GameObject& lens = MakeGameObject("Lens", {LevelListener::kClassID});
    TransformOf(lens).SetParent(&TransformOf(camera), false);
    builder.AddHierarchy(camera, kMainDataScene);
    builder.Write(PathInFolder("mainData"));
}

void LevelDataTest::WriteForest()
{
    FileBuilder builder;
    builder.AddExternalFile("sharedassets0");
    builder.Add(*CreateObjectOfClass(BehaviourManager::kClassID), kLevelBehaviourManager);
    builder.Add(*CreateObjectOfClass(FixedBehaviourManager::kClassID), kLevelFixedBehaviourManager);

    GameObject& tree = MakeGameObject("Tree", {LevelListener::kClassID, AssetHolder::kClassID});
    GameObject& branch = MakeGameObject("Branch", {LevelListener::kClassID});
    TransformOf(branch).SetParent(&TransformOf(tree), false);
    // The holder points into "sharedassets0" through an id that stands for
    // "Bark" while the file is written.
    constexpr InstanceID kBarkStandIn = 1000000;
    // "sharedassets0" is the only external file added, hence file id 1. The holder's pointer is
    // stored as file 1, local id 1, without "Bark" having to be alive.
    builder.MapReference(kBarkStandIn, 1, kBarkAsset);
    tree.GetComponent<AssetHolder>()->m_Asset.SetInstanceID(kBarkStandIn);
    builder.AddHierarchy(tree, kLevelScene);
    builder.Write(PathInFolder("level0"));
}

void LevelDataTest::WriteCave()
{
    FileBuilder builder;
    builder.Add(*CreateObjectOfClass(BehaviourManager::kClassID), kLevelBehaviourManager);
    // This level has no fixed behaviour manager, so local id 2 stays unused and "Rock" still
    // starts at 3, as the scene does in "level0".
    builder.AddHierarchy(MakeGameObject("Rock", {LevelListener::kClassID}), kLevelScene);
    builder.Write(PathInFolder("level1"));
}

void LevelDataTest::WriteSharedAssets()
{
    FileBuilder builder;
    auto makeAsset = [&](const char* name, int32_t localID) -> LevelTestAsset&
    {
        auto& asset = *CreateObject<LevelTestAsset>();
        asset.SetName(name);
        builder.Add(asset, localID);
        return asset;
    };
    LevelTestAsset& bark = makeAsset("Bark", kBarkAsset);
    // Set after "Bark" was added, which works because contents are read only in Write.
    bark.m_Reference.AssignObject(&makeAsset("BarkTexture", kBarkTextureAsset));
    makeAsset("Moss", kMossAsset);
    builder.Write(PathInFolder("sharedassets0"));
}

void LevelDataTest::WriteAll()
{
    WriteMainData();
    WriteForest();
    WriteCave();
    WriteSharedAssets();
    LevelTestEvents().clear();
}

void LevelDataTest::StartPlayer()
{
    // The steps build on each other: preloaded managers, then the remaining global ones, then the
    // scene. An empty string means success. A failed assertion returns from this helper only, not
    // from the test that called it.
    ASSERT_EQ(PreloadGlobalManagers("mainData"), "");
    ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    LoadFirstScene();
    LevelTestEvents().clear();
}
