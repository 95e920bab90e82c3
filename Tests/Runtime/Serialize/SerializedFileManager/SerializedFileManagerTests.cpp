#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Tests/Support/LoadSteps/LoadStepRecorder.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// A level file "level0" in a fresh data folder: local ids 1 "Player" game
// object, 2 its transform, 3 "Gun" game object, 4 its transform under the
// player's.
class SerializedFileManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetBaseFolder(m_Folder.GetPath());
        WriteLevel("level0", kFormatVersion);
        m_Manager = std::make_unique<InstalledFileManager>();
    }

    void TearDown() override
    {
        // Loaded objects go first: their destruction asks the manager.
        // Everything the test loaded (game objects first, then what is left,
        // such as a father loaded alone); a destroyed game object takes its
        // subtree along, so each id is looked up again.
        std::vector<InstanceID> loaded;
        Object::FindAllDerivedObjects(GameObject::kClassID, &loaded);
        Object::FindAllDerivedObjects(Object::kClassID, &loaded);
        for (InstanceID id : loaded)
        {
            if (id > 0)
                DestroyObject(FindObjectByInstanceID(id));
        }
        m_Manager.reset();
        SetBaseFolder("");
    }

    static constexpr int kFormatVersion = 6;

    void WriteLevel(const char* name, int version, bool swapped = false, const char* externalPath = nullptr)
    {
        GameObject* player = MakeGameObjectWithTransform("Player");
        GameObject* gun = MakeGameObjectWithTransform("Gun");
        Transform* playerTransform = player->GetComponent<Transform>();
        Transform* gunTransform = gun->GetComponent<Transform>();
        gunTransform->SetParent(playerTransform, false);
        gunTransform->SetLocalPosition({0, 1, 2});

        SerializedFileWriter writer(version, swapped);
        writer.MapInstanceID(player->GetInstanceID(), {0, 1});
        writer.MapInstanceID(playerTransform->GetInstanceID(), {0, 2});
        writer.MapInstanceID(gun->GetInstanceID(), {0, 3});
        writer.MapInstanceID(gunTransform->GetInstanceID(), {0, 4});
        writer.AddEngineObject(1, *player);
        writer.AddEngineObject(2, *playerTransform);
        writer.AddEngineObject(3, *gun);
        writer.AddEngineObject(4, *gunTransform);
        if (externalPath != nullptr)
        {
            ExternalFileRef reference;
            reference.pathName = externalPath;
            writer.AddExternalRef(reference);
            // A fifth object whose only component lives in that other file.
            GameObject* outsider = CreateObject<GameObject>();
            GameObject::ComponentPair entry(Transform::kClassID, LazyObjectRef<Component>());
            entry.second.SetUnresolved(-1000);
            outsider->GetComponentContainerInternal().push_back(entry);
            writer.MapInstanceID(-1000, {1, 7});
            writer.AddEngineObject(5, *outsider);
            outsider->GetComponentContainerInternal().clear();
            DestroyObject(outsider);
        }
        ASSERT_TRUE(writer.WriteFile(m_Folder.GetPath() + "/" + name));
        DestroyObject(player);
    }

    TemporaryFolder m_Folder;
    std::unique_ptr<PlayerFileManager> m_Manager;
};

TEST_F(SerializedFileManagerTest, ObjectsLoadOnFirstUseWithIDsInOrderOfFirstSight)
{
    const InstanceID playerID = m_Manager->PathAndLocalIDToInstanceID("level0", 1);
    EXPECT_EQ(playerID, 2);
    EXPECT_EQ(FindObjectByInstanceID(playerID), nullptr);
    EXPECT_TRUE(IsInstanceIDAvailable(playerID));

    GameObject* player = PPtr<GameObject>(playerID).Dereference();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetName(), "Player");
    EXPECT_TRUE(player->IsPersistent());
    // Reading the player met its transform, which its after-load step loaded
    // (the feature mask asks every component); the transform met its child.
    EXPECT_EQ(m_Manager->PathAndLocalIDToInstanceID("level0", 2), 4);
    EXPECT_EQ(m_Manager->PathAndLocalIDToInstanceID("level0", 4), 6);
    EXPECT_EQ(FindObjectByInstanceID(6), nullptr);
    EXPECT_EQ(m_Manager->PathAndLocalIDToInstanceID("level0", 3), 8);
    EXPECT_EQ(FindObjectByInstanceID(8), nullptr);

    Transform* transform = player->GetComponent<Transform>();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->GetInstanceID(), 4);
    ASSERT_EQ(transform->GetChildrenCount(), 1);
    Transform* gunTransform = transform->GetChild(0);
    ASSERT_NE(gunTransform, nullptr);
    EXPECT_EQ(gunTransform->GetGameObject().GetName(), "Gun");
    EXPECT_EQ(gunTransform->GetFather(), transform);
    EXPECT_EQ(gunTransform->GetPosition(), (Vector3f{0, 1, 2}));
    EXPECT_EQ(m_Manager->GetPathOfInstanceID(playerID), "level0");
    EXPECT_EQ(m_Manager->GetStoredClassID(playerID), GameObject::kClassID);
}

TEST_F(SerializedFileManagerTest, LoadingAWholeFileFinishesEachObjectInLocalIDOrder)
{
    EXPECT_EQ(m_Manager->LoadObjectsOfFile("level0", nullptr), 0);
    const InstanceID ids[] = {
        m_Manager->PathAndLocalIDToInstanceID("level0", 1), m_Manager->PathAndLocalIDToInstanceID("level0", 2),
        m_Manager->PathAndLocalIDToInstanceID("level0", 3), m_Manager->PathAndLocalIDToInstanceID("level0", 4)};
    EXPECT_EQ(ids[0], 2);
    for (InstanceID id : ids)
        EXPECT_NE(FindObjectByInstanceID(id), nullptr) << id;
    EXPECT_EQ(m_Manager->CountObjectsOfFile("level0"), 4u);
    EXPECT_EQ(m_Manager->LoadObjectsOfFile("missing", nullptr), 1);
}

TEST_F(SerializedFileManagerTest, CollectedIDsAreTheListedAndTheBoundLiveOnesAscendingEachOnce)
{
    // Ids in order of first sight, against the file's order: local 4 gets 2,
    // local 3 gets 4; loading the gun loads its transform, which names its
    // father (local 2 gets 6); listing the file gives local 1 the id 8.
    EXPECT_EQ(m_Manager->PathAndLocalIDToInstanceID("level0", 4), 2);
    EXPECT_EQ(m_Manager->PathAndLocalIDToInstanceID("level0", 3), 4);
    ASSERT_NE(LoadObjectByInstanceID(4), nullptr);
    // A run-time object bound under a local id the file does not list, and
    // one bound to another file.
    Object* bound = CreateObjectOfClass(EditorExtension::kClassID);
    Object* elsewhere = CreateObjectOfClass(EditorExtension::kClassID);
    m_Manager->BindObjectToFile(bound->GetInstanceID(), 9, "level0");
    m_Manager->BindObjectToFile(elsewhere->GetInstanceID(), 1, "other");
    ASSERT_LT(bound->GetInstanceID(), 0);

    const std::vector<InstanceID> expected{bound->GetInstanceID(), 2, 4, 6, 8};
    EXPECT_EQ(m_Manager->CollectInstanceIDsOfFile("level0"), expected);
    EXPECT_EQ(m_Manager->CountObjectsOfFile("level0"), expected.size());
    // Only the live ones: the game object at local 3 loaded its transform.
    EXPECT_EQ(m_Manager->CollectLoadedObjectsOfFile("level0"), (std::vector<InstanceID>{bound->GetInstanceID(), 2, 4}));
    DestroyObject(bound);
    DestroyObject(elsewhere);
    EXPECT_EQ(m_Manager->CollectInstanceIDsOfFile("level0"), (std::vector<InstanceID>{2, 4, 6, 8}));
}

TEST_F(SerializedFileManagerTest, DestroyedObjectsStayDestroyedUntilTheFileIsOpenedAgain)
{
    const InstanceID gunID = m_Manager->PathAndLocalIDToInstanceID("level0", 3);
    GameObject* gun = PPtr<GameObject>(gunID).Dereference();
    ASSERT_NE(gun, nullptr);
    DestroyObject(gun);
    EXPECT_EQ(FindObjectByInstanceID(gunID), nullptr);

    const InstanceID again = m_Manager->PathAndLocalIDToInstanceID("level0", 3);
    EXPECT_NE(again, gunID);
    EXPECT_EQ(LoadObjectByInstanceID(again), nullptr);
    EXPECT_FALSE(m_Manager->IsInstanceIDLoadable(again));

    m_Manager->UnloadFile("level0");
    Object* fresh = LoadObjectByInstanceID(again);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetName(), "Gun");
}

TEST_F(SerializedFileManagerTest, ForgottenObjectsLoadAgainAsFreshCopies)
{
    const InstanceID playerID = m_Manager->PathAndLocalIDToInstanceID("level0", 1);
    GameObject* first = PPtr<GameObject>(playerID).Dereference();
    ASSERT_NE(first, nullptr);
    m_Manager->ForgetObject(playerID, 0); // what a level load does with scene objects
    EXPECT_FALSE(first->IsPersistent());
    m_Manager->UnloadFile("level0");

    const InstanceID secondID = m_Manager->PathAndLocalIDToInstanceID("level0", 1);
    EXPECT_NE(secondID, playerID);
    GameObject* second = PPtr<GameObject>(secondID).Dereference();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetName(), "Player");
    first->GetComponentContainerInternal().clear();
    DestroyObject(first);

    // The same by the object already found in memory: unbound, and its local
    // id gets a fresh id again.
    m_Manager->ForgetLiveObject(*second);
    EXPECT_FALSE(second->IsPersistent());
    EXPECT_EQ(m_Manager->GetPathOfInstanceID(secondID), "");
    EXPECT_NE(m_Manager->PathAndLocalIDToInstanceID("level0", 1), secondID);
}

TEST_F(SerializedFileManagerTest, PathsMatchWithoutCaseAndKeepTheirFirstSpelling)
{
    const int index = m_Manager->PathToIndex("mainData", true);
    EXPECT_EQ(m_Manager->PathToIndex("MAINDATA", false), index);
    EXPECT_EQ(m_Manager->IndexToPath(index), "mainData");
    EXPECT_EQ(m_Manager->PathToIndex("unknown", false), -1);
    m_Manager->UnloadFile("never registered");

    m_Manager->SetPathRedirect("library/korva default resources", m_Folder.GetPath() + "/level0");
    EXPECT_NE(m_Manager->GetFileByPath("Library/Korva Default Resources"), nullptr);
    EXPECT_EQ(m_Manager->GetFileByPath("nothing here"), nullptr);
}

TEST_F(SerializedFileManagerTest, NullAndUnknownReferencesResolveToNothing)
{
    EXPECT_EQ(m_Manager->FileIDToInstanceID(FileReference{3, 0}), 0); // path id 0 is null
    EXPECT_EQ(m_Manager->LoadObject(12345), nullptr);
    EXPECT_EQ(m_Manager->GetStoredClassID(12345), kNoClassID);
    FileReference reference;
    EXPECT_FALSE(m_Manager->InstanceIDToFileID(12345, reference));
    EXPECT_TRUE(m_Manager->InstanceIDToFileID(0, reference));
}

TEST_F(SerializedFileManagerTest, ReferencesLeavingTheDataFolderAreRefused)
{
    WriteLevel("escaping", kFormatVersion, false, "../outside");
    const InstanceID id = m_Manager->PathAndLocalIDToInstanceID("escaping", 5);
    LogCapture capture;
    GameObject* outsider = PPtr<GameObject>(id).Dereference();
    ASSERT_NE(outsider, nullptr);
    EXPECT_TRUE(capture.Contains("lies outside the data folder"));
    // The entry that leads outside is dropped, and the game object gets a
    // transform of its own in place of the one it named there.
    ASSERT_EQ(outsider->GetComponentCount(), 1);
    Transform* transform = outsider->GetComponent<Transform>();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(m_Manager->GetPathOfInstanceID(transform->GetInstanceID()), "");
    EXPECT_EQ(m_Manager->PathToIndex("../outside", false), -1);
}

TEST_F(SerializedFileManagerTest, SwappedAndOlderFilesLoadTheSameScene)
{
    // Version 3 trees store no meta flags, so they never equal the current
    // layout: that file is read by name through its stored trees.
    for (int version : {2, 3, 4, 5, 6})
    {
        for (bool swapped : {false, true})
        {
            const std::string name = "level-" + std::to_string(version) + (swapped ? "-swapped" : "");
            WriteLevel(name.c_str(), version, swapped);
            GameObject* player = PPtr<GameObject>(m_Manager->PathAndLocalIDToInstanceID(name, 1)).Dereference();
            ASSERT_NE(player, nullptr) << name;
            Transform* transform = player->GetComponent<Transform>();
            ASSERT_NE(transform, nullptr) << name;
            ASSERT_EQ(transform->GetChildrenCount(), 1) << name;
            EXPECT_EQ(transform->GetChild(0)->GetLocalPosition(), (Vector3f{0, 1, 2})) << name;
        }
    }
}
TEST_F(SerializedFileManagerTest, EachObjectOfAFileRunsItsLoadStepsBeforeTheNextIsRead)
{
    SerializedFileWriter writer(kFormatVersion, false);
    std::vector<ObjectPtr<LoadStepRecorder>> recorders;
    for (const char* label : {"a", "b"})
    {
        recorders.push_back(CreateOwnedObject<LoadStepRecorder>());
        recorders.back()->m_Label = label;
        const int32_t localID = static_cast<int32_t>(recorders.size());
        writer.MapInstanceID(recorders.back()->GetInstanceID(), {0, localID});
        writer.AddEngineObject(localID, *recorders.back());
    }
    ASSERT_TRUE(writer.WriteFile(m_Folder.GetPath() + "/recorders"));
    LoadStepRecorder::Steps().clear();
    EXPECT_EQ(m_Manager->LoadObjectsOfFile("recorders", nullptr), 0);
    EXPECT_EQ(LoadStepRecorder::Steps(),
              (std::vector<std::string>{"a check", "a post", "a after 1", "b check", "b post", "b after 1"}));
}

TEST_F(SerializedFileManagerTest, AScriptDestroyingItsGameObjectAsItLoadsWaitsForTheGameObjectsSteps)
{
    // "Doomed" (local ids 1 to 3) has a component whose after-load work
    // destroys it; "Next" (4, 5) follows in the file. Reading the game object
    // reads its components as its consistency check resolves them.
    GameObject* doomed = MakeGameObjectWithTransform("Doomed");
    auto* destroyer = CreateObject<GameObjectDestroyingRecorder>();
    destroyer->m_Label = "destroyer";
    doomed->AttachComponent(*destroyer);
    GameObject* next = MakeGameObjectWithTransform("Next");
    SerializedFileWriter writer(kFormatVersion, false);
    Object* objects[] = {doomed, doomed->GetComponent<Transform>(), destroyer, next, next->GetComponent<Transform>()};
    for (int32_t localID = 1; localID <= 5; ++localID)
        writer.MapInstanceID(objects[localID - 1]->GetInstanceID(), {0, localID});
    for (int32_t localID = 1; localID <= 5; ++localID)
        writer.AddEngineObject(localID, *objects[localID - 1]);
    ASSERT_TRUE(writer.WriteFile(m_Folder.GetPath() + "/doomed"));
    DestroyObject(doomed);
    DestroyObject(next);

    LoadStepRecorder::Steps().clear();
    EXPECT_EQ(m_Manager->LoadObjectsOfFile("doomed", nullptr), 0);
    EXPECT_EQ(LoadStepRecorder::Steps(),
              (std::vector<std::string>{"destroyer check", "destroyer post", "destroyer after 1"}));
    for (int32_t localID = 1; localID <= 3; ++localID)
        EXPECT_EQ(FindObjectByInstanceID(m_Manager->PathAndLocalIDToInstanceID("doomed", localID)), nullptr) << localID;
    GameObject* loaded = PPtr<GameObject>(m_Manager->PathAndLocalIDToInstanceID("doomed", 4)).Dereference();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetName(), "Next");
    EXPECT_NE(loaded->GetComponentOfClass(Transform::kClassID), nullptr);
}

} // namespace
