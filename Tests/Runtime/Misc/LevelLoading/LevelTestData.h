#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Transform;

// Builds one serialized file from live objects: each object added is stored
// under its local id (pointers between them become references inside the
// file), then destroyed once the file is written.
class FileBuilder
{
public:
    void Add(Object& object, int32_t localID);
    // A game object with each of its components and, below its transform,
    // its children, at consecutive local ids from firstLocalID; returns the
    // next free local id.
    int32_t AddHierarchy(GameObject& root, int32_t firstLocalID);
    // Makes the file refer to another one; the first is file id 1.
    void AddExternalFile(const std::string& path);
    // Stores pointers to id as (fileID, localID).
    void MapReference(InstanceID id, int32_t fileID, int32_t localID);
    void Write(const std::string& path);

private:
    SerializedFileWriter m_Writer{6, false};
    std::vector<std::pair<int32_t, InstanceID>> m_Objects;
};

// A new game object with a transform and the named extra components.
GameObject& MakeGameObject(const char* name, std::initializer_list<ClassID> extraComponents = {});
Transform& TransformOf(GameObject& gameObject);
// Every live game object of that name.
std::vector<GameObject*> FindGameObjects(const std::string& name);
// Destroys every live object, game objects first.
void DestroyAllObjects();

// Local ids of the data folder written by LevelDataTest.
enum LevelDataLocalIDs : int32_t
{
    // In "mainData": global slot k at k + 1, then the first level's
    // behaviour manager and its scene.
    kMainDataBehaviourManager = 18,
    kMainDataScene = 19,
    // In the two levels: the managers come first.
    kLevelBehaviourManager = 1,
    kLevelFixedBehaviourManager = 2,
    kLevelScene = 3,
    // In "sharedassets0".
    kBarkAsset = 1,
    kBarkTextureAsset = 2,
    kMossAsset = 3,
};

// A temporary data folder with "mainData" (levels "Intro", "Forest" and
// "Cave"; the scene has the game object "Camera" with a child "Lens"),
// "level0" ("Forest": two behaviour managers and the game object "Tree"
// with a child "Branch", an asset holder pointing at "Bark"), "level1"
// ("Cave": the game object "Rock") and "sharedassets0" ("Bark", which points
// at "BarkTexture", and "Moss"). The serialized-file manager lives for the
// test. Every game object of the scenes carries a level listener.
class LevelDataTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    struct MainDataOptions
    {
        bool withPlayerSettings = true;
        // Stores a build settings object where the time manager belongs.
        bool wrongClassAtTimeManager = false;
    };
    void WriteMainData(const MainDataOptions& options);
    void WriteMainData() { WriteMainData(MainDataOptions()); }
    void WriteForest();
    void WriteCave();
    void WriteSharedAssets();
    void WriteAll();
    // Global managers and the first scene, as start-up loads them.
    void StartPlayer();

    std::string PathInFolder(const std::string& name) const { return m_Folder.GetPath() + "/" + name; }
    static InstanceID FileID(const char* path, int32_t localID)
    {
        return GetSerializedFileManager()->PathAndLocalIDToInstanceID(path, localID);
    }

    TemporaryFolder m_Folder;
    std::unique_ptr<PlayerFileManager> m_FileManager;
    std::optional<std::string> m_OldConfigHome;
};
