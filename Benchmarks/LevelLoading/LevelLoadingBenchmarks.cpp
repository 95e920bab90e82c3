// Loading generated levels of 5 000, 50 000 and 500 000 game objects with
// transforms through the serialized-file manager, beside a raw read of the
// same file, and beside a bare loader: the fastest a loader of these objects
// could be. Goals: the cost per game object at 500 000 within 1.3x of that
// at 5 000 (loading in linear time), every size within 3x of the bare
// loader, and at most 400 bytes of heap per game object with its transform
// at the load's peak (peak_heap_bytes_per_game_object: the most the C++
// allocations held during the load beyond what was held before it, the
// caller's list of ids included; held_... is what stays once it returned).
// Beside them a wide level, one father with 10 000 or 100 000 children
// (goal: the cost per game object at 100 000 within 1.3x of that at 10 000,
// so a father's children are checked in linear time).
// Run: build/release/Benchmarks/LevelLoading/LevelLoadingBenchmarks
#include "Benchmarks/LevelLoading/HeapCounter.h"
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoadLevel.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
// The common levels are roots with 49 children each; a wide level is one
// root with all the others its children, stored in the order their father
// lists them or in the reverse one.
constexpr int kChildrenPerRoot = 49;

enum class Shape
{
    kRootsOf50,
    kOneWideFather,
    kOneWideFatherStoredInReverse,
};

int ChildrenPerRoot(Shape shape, int gameObjectCount)
{
    return shape == Shape::kRootsOf50 ? kChildrenPerRoot : gameObjectCount - 1;
}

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

std::string LevelName(int gameObjectCount, Shape shape = Shape::kRootsOf50)
{
    const char* prefix[] = {"level-", "wide-", "wide-reversed-"};
    return prefix[int(shape)] + std::to_string(gameObjectCount);
}

// The data folder with one level per size and shape, each written on first
// use.
const std::string& LevelFolder(int gameObjectCount, Shape shape = Shape::kRootsOf50)
{
    static GeneratedFolder generated;
    static std::set<std::pair<int, Shape>> written;
    std::string& folder = generated.path;
    if (folder.empty())
    {
        InitializeEngineForBenchmarks();
        std::string pattern = (std::filesystem::temp_directory_path() / "korva-level-XXXXXX").string();
        folder = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        SetBaseFolder(folder);
    }
    if (!written.insert({gameObjectCount, shape}).second)
        return folder;

    SerializedFileWriter writer(6, false);
    std::vector<GameObject*> gameObjects;
    gameObjects.reserve(gameObjectCount);
    const int childrenPerRoot = ChildrenPerRoot(shape, gameObjectCount);
    for (int root = 0; root < gameObjectCount / (childrenPerRoot + 1); ++root)
    {
        GameObject* rootObject = MakeGameObject(nullptr);
        gameObjects.push_back(rootObject);
        for (int child = 0; child < childrenPerRoot; ++child)
            gameObjects.push_back(MakeGameObject(rootObject->GetComponent<Transform>()));
    }
    if (shape == Shape::kOneWideFatherStoredInReverse)
        std::reverse(gameObjects.begin() + 1, gameObjects.end());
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
    writer.WriteFile(folder + "/" + LevelName(gameObjectCount, shape));
    DestroyAllGameObjects();
    return folder;
}

std::string LevelPath(int gameObjectCount)
{
    return LevelFolder(gameObjectCount) + "/" + LevelName(gameObjectCount);
}

// The level file's bytes into bytes; the benchmark is skipped when it
// cannot be read.
void ReadLevelFile(const std::string& path, std::string& bytes, benchmark::State& state)
{
    if (!ReadWholeFile(bytes, path))
        state.SkipWithError("the level file cannot be read");
}

// A buffer per level file, kept across runs and repetitions and filled once
// before it is returned, so that no timed read includes making and first
// touching a fresh buffer of its size, whichever benchmark runs first.
std::string& KeptFileBuffer(const std::string& path, benchmark::State& state)
{
    static std::map<std::string, std::string> buffers;
    std::string& bytes = buffers[path];
    if (bytes.empty())
        ReadLevelFile(path, bytes, state);
    return bytes;
}

// The scene load of a level: its managers take their slots, every object is
// read with its after-load steps, then unbound from the file.
void LoadSceneOfShape(benchmark::State& state, Shape shape)
{
    const int gameObjectCount = static_cast<int>(state.range(0));
    // Each game object is stored with its transform.
    const size_t storedObjectCount = static_cast<size_t>(gameObjectCount) * 2;
    LevelFolder(gameObjectCount, shape);
    size_t peakBytes = 0;
    size_t heldBytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto fileManager = std::make_unique<InstalledFileManager>();
        const size_t heapBefore = HeapBytesHeld();
        ResetHeapPeak();
        state.ResumeTiming();
        const std::vector<InstanceID> objects = ::LoadScene(LevelName(gameObjectCount, shape), false);
        state.PauseTiming();
        peakBytes = HeapBytesPeak() - heapBefore;
        heldBytes = HeapBytesHeld() - heapBefore;
        if (objects.size() != storedObjectCount)
            state.SkipWithError("the level did not load whole");
        DestroyAllGameObjects();
        fileManager.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * gameObjectCount);
    state.counters["peak_heap_bytes_per_game_object"] = double(peakBytes) / gameObjectCount;
    state.counters["held_heap_bytes_per_game_object"] = double(heldBytes) / gameObjectCount;
}

void LoadScene(benchmark::State& state)
{
    LoadSceneOfShape(state, Shape::kRootsOf50);
}
BENCHMARK(LoadScene)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);

void LoadWideFather(benchmark::State& state)
{
    LoadSceneOfShape(state, Shape::kOneWideFather);
}
BENCHMARK(LoadWideFather)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void LoadWideFatherStoredInReverse(benchmark::State& state)
{
    LoadSceneOfShape(state, Shape::kOneWideFatherStoredInReverse);
}
BENCHMARK(LoadWideFatherStoredInReverse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The bare loader's objects: the stored fields, copied; links are indices.
struct BareGameObject
{
    std::vector<std::pair<int32_t, int32_t>> components;
    uint32_t layer = 0;
    std::string name;
    uint16_t tag = 0;
    uint8_t active = 0;
};

struct BareTransform
{
    int32_t gameObject = 0;
    float rotation[4] = {};
    float position[3] = {};
    float scale[3] = {};
    std::vector<int32_t> children;
    int32_t father = 0;
};

// Reads the stored little-endian values one after another.
class ByteCursor
{
public:
    explicit ByteCursor(const uint8_t* at)
        : m_At(at)
    {
    }
    template <class T> T Read()
    {
        T value;
        std::memcpy(&value, m_At, sizeof value);
        m_At += sizeof value;
        return value;
    }
    void ReadFloats(float* out, int count)
    {
        std::memcpy(out, m_At, sizeof(float) * size_t(count));
        m_At += sizeof(float) * size_t(count);
    }
    std::string ReadString()
    {
        const auto length = size_t(Read<int32_t>());
        std::string text(reinterpret_cast<const char*>(m_At), length);
        m_At += (length + 3) & ~size_t(3);
        return text;
    }

private:
    const uint8_t* m_At;
};

// The file read whole, its object table read by the engine's reader, then
// every game object and transform made with plain new from its bytes and the
// hierarchy linked by local id: what any loader of these objects must do.
void BareLoadOfTheLevelFile(benchmark::State& state)
{
    const int gameObjectCount = static_cast<int>(state.range(0));
    const std::string path = LevelPath(gameObjectCount);
    std::string& bytes = KeptFileBuffer(path, state);
    for (auto _ : state)
    {
        ReadLevelFile(path, bytes, state);
        SerializedFile file;
        file.OpenFromMemory(path, bytes.data(), int(bytes.size()), 0);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        const auto& table = file.GetObjects();
        const int32_t lastLocalID = table.empty() ? 0 : std::prev(table.end())->first;
        std::vector<BareGameObject*> gameObjects(size_t(lastLocalID) + 1, nullptr);
        std::vector<BareTransform*> transforms(size_t(lastLocalID) + 1, nullptr);
        for (const auto& [localID, entry] : table)
        {
            ByteCursor cursor(data + entry.byteStart);
            if (entry.classID == GameObject::kClassID)
            {
                auto* gameObject = new BareGameObject;
                gameObject->components.resize(size_t(cursor.Read<int32_t>()));
                for (auto& [classID, component] : gameObject->components)
                {
                    classID = cursor.Read<int32_t>();
                    cursor.Read<int32_t>();
                    component = cursor.Read<int32_t>();
                }
                gameObject->layer = cursor.Read<uint32_t>();
                gameObject->name = cursor.ReadString();
                gameObject->tag = cursor.Read<uint16_t>();
                gameObject->active = cursor.Read<uint8_t>();
                gameObjects[size_t(localID)] = gameObject;
            }
            else if (entry.classID == Transform::kClassID)
            {
                auto* transform = new BareTransform;
                cursor.Read<int32_t>();
                transform->gameObject = cursor.Read<int32_t>();
                cursor.ReadFloats(transform->rotation, 4);
                cursor.ReadFloats(transform->position, 3);
                cursor.ReadFloats(transform->scale, 3);
                transform->children.resize(size_t(cursor.Read<int32_t>()));
                for (int32_t& child : transform->children)
                {
                    cursor.Read<int32_t>();
                    child = cursor.Read<int32_t>();
                }
                transforms[size_t(localID)] = transform;
            }
        }
        for (size_t localID = 0; localID < transforms.size(); ++localID)
        {
            if (transforms[localID] == nullptr)
                continue;
            for (int32_t child : transforms[localID]->children)
                transforms[size_t(child)]->father = int32_t(localID);
        }
        state.PauseTiming();
        if (transforms[2] == nullptr || gameObjects[1] == nullptr || gameObjects[1]->components.size() != 1)
            state.SkipWithError("the bare loader misread the level");
        for (BareGameObject* gameObject : gameObjects)
            delete gameObject;
        for (BareTransform* transform : transforms)
            delete transform;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * gameObjectCount);
}
BENCHMARK(BareLoadOfTheLevelFile)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);

// The same file's bytes read whole, as the floor any load stands on.
void RawReadOfTheLevelFile(benchmark::State& state)
{
    const int gameObjectCount = static_cast<int>(state.range(0));
    const std::string path = LevelPath(gameObjectCount);
    std::string& bytes = KeptFileBuffer(path, state);
    for (auto _ : state)
    {
        ReadLevelFile(path, bytes, state);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * gameObjectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(RawReadOfTheLevelFile)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond);
} // namespace
