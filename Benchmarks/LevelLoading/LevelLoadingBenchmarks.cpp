// Loading a generated level of 50 000 game objects with transforms through
// the serialized-file manager, beside a raw read of the same file.
// Run: build/release/Benchmarks/LevelLoading/LevelLoadingBenchmarks
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoadLevel.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr int kRootCount = 1000;
constexpr int kChildrenPerRoot = 49;
constexpr int kGameObjectCount = kRootCount * (kChildrenPerRoot + 1);
// Each game object is stored with its transform.
constexpr int kStoredObjectCount = kGameObjectCount * 2;
constexpr const char* kLevelName = "level0";

GameObject* MakeGameObject(Transform* father)
{
    GameObject* gameObject = CreateObject<GameObject>();
    gameObject->SetName("Node");
    Transform* transform = CreateObject<Transform>();
    transform->ResetToDefaults();
    gameObject->AttachComponent(*transform);
    if (father != nullptr)
        transform->SetParent(father, false);
    return gameObject;
}

void DestroyAllGameObjects()
{
    std::vector<InstanceID> ids;
    Object::FindAllDerivedObjects(GameObject::kClassID, &ids);
    for (InstanceID id : ids)
        DestroyObject(FindObjectByInstanceID(id));
    ids.clear();
    Object::FindAllDerivedObjects(Object::kClassID, &ids);
    for (InstanceID id : ids)
        DestroyObject(FindObjectByInstanceID(id));
}

// The generated data folder, removed when the program ends.
struct GeneratedFolder
{
    std::string path;
    ~GeneratedFolder()
    {
        if (!path.empty())
            std::filesystem::remove_all(path);
    }
};

// Writes the level once into a fresh folder that becomes the data folder.
const std::string& LevelFolder()
{
    static GeneratedFolder generated;
    std::string& folder = generated.path;
    if (!folder.empty())
        return folder;
    InitializeEngineForBenchmarks();
    std::string pattern = (std::filesystem::temp_directory_path() / "korva-level-XXXXXX").string();
    folder = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    SetBaseFolder(folder);

    SerializedFileWriter writer(6, false);
    std::vector<GameObject*> gameObjects;
    gameObjects.reserve(kGameObjectCount);
    for (int root = 0; root < kRootCount; ++root)
    {
        GameObject* rootObject = MakeGameObject(nullptr);
        gameObjects.push_back(rootObject);
        for (int child = 0; child < kChildrenPerRoot; ++child)
            gameObjects.push_back(MakeGameObject(rootObject->GetComponent<Transform>()));
    }
    int32_t localID = 1;
    for (GameObject* gameObject : gameObjects)
    {
        writer.MapInstanceID(gameObject->GetInstanceID(), {0, localID++});
        writer.MapInstanceID(gameObject->GetComponent<Transform>()->GetInstanceID(), {0, localID++});
    }
    localID = 1;
    for (GameObject* gameObject : gameObjects)
    {
        writer.AddEngineObject(localID++, *gameObject);
        writer.AddEngineObject(localID++, *gameObject->GetComponent<Transform>());
    }
    writer.WriteFile(folder + "/" + kLevelName);
    DestroyAllGameObjects();
    return folder;
}

// The scene load of a level: its managers take their slots, every object is
// read with its after-load steps, then unbound from the file.
void LoadScene(benchmark::State& state)
{
    LevelFolder();
    for (auto _ : state)
    {
        state.PauseTiming();
        auto fileManager = std::make_unique<PlayerFileManager>();
        std::set<InstanceID> objects;
        state.ResumeTiming();
        ::LoadScene(kLevelName, objects, false);
        state.PauseTiming();
        if (objects.size() != static_cast<size_t>(kStoredObjectCount))
            state.SkipWithError("the level did not load whole");
        DestroyAllGameObjects();
        fileManager.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kStoredObjectCount);
}
BENCHMARK(LoadScene)->Unit(benchmark::kMillisecond);

// The same file's bytes read whole, as the floor any load stands on.
void RawReadOfTheLevelFile(benchmark::State& state)
{
    const std::string path = LevelFolder() + "/" + kLevelName;
    std::string bytes;
    for (auto _ : state)
    {
        if (!ReadWholeFile(bytes, path))
            state.SkipWithError("the level file cannot be read");
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kStoredObjectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(RawReadOfTheLevelFile)->Unit(benchmark::kMillisecond);
} // namespace
