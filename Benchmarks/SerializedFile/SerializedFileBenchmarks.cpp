// Loading every object of a large generated file, read directly (stored
// layout equals the current one) and by name through the stored type trees
// (a version-3 file, whose trees carry no field flags), beside a raw read of
// the same bytes. Run: build/release/Benchmarks/SerializedFile/SerializedFileBenchmarks
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/TemporaryFolder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kGameObjectCount = 5000;

// kGameObjectCount game objects with transforms, every tenth a root.
struct GeneratedFiles
{
    // Builds the hierarchy once and feeds the same objects under the same IDs to both writers, so
    // the two files hold the same scene. The engine must be initialized before the first object is
    // made.
    GeneratedFiles()
    {
        InitializeEngineForBenchmarks();
        std::vector<GameObject*> roots;
        SerializedFileWriter direct(6, false);
        SerializedFileWriter byName(3, false);
        Transform* father = nullptr;
        int32_t localID = 1;
        std::vector<GameObject*> all;
        for (int i = 0; i < kGameObjectCount; ++i)
        {
            GameObject* gameObject = MakeGameObjectWithTransform("Object");
            Transform* transform = gameObject->GetComponent<Transform>();
            // Each object hangs below the one before it until the next multiple of ten. Objects 0
            // to 9 form one chain, object 10 starts another, and 5000 objects give 500 chains ten
            // deep.
            if (i % 10 != 0 && father != nullptr)
                transform->SetParent(father, false);
            else
                roots.push_back(gameObject);
            father = transform;
            all.push_back(gameObject);
            for (SerializedFileWriter* writer : {&direct, &byName})
            {
                // A game object takes an odd ID and its transform the next even one: object 0 gets
                // 1 and 2, object 3 gets 7 and 8.
                writer->MapInstanceID(gameObject->GetInstanceID(), {0, localID});
                writer->MapInstanceID(transform->GetInstanceID(), {0, localID + 1});
            }
            localID += 2;
        }
        // Adding waits for a second pass so that all IDs are mapped first and a reference to a
        // later object can be resolved. The numbering restarts at 1 and must step exactly as in
        // the first pass.
        localID = 1;
        for (GameObject* gameObject : all)
        {
            for (SerializedFileWriter* writer : {&direct, &byName})
            {
                writer->AddEngineObject(localID, *gameObject);
                writer->AddEngineObject(localID + 1, *gameObject->GetComponent<Transform>());
            }
            localID += 2;
        }
        directPath = folder.GetPath() + "/direct";
        byNamePath = folder.GetPath() + "/byname";
        direct.WriteFile(directPath);
        byName.WriteFile(byNamePath);
        // The generated objects have to go before loading is measured, because LoadAll looks up
        // game objects by class and not by file.
        for (GameObject* root : roots)
            DestroyObject(root);
    }

    TemporaryFolder folder;
    std::string directPath;
    std::string byNamePath;
};

GeneratedFiles& GetFiles()
{
    // Built on the first call and shared by the benchmarks. They call this before their timed
    // loops, so generation is not measured.
    static GeneratedFiles files;
    return files;
}

void LoadAll(benchmark::State& state, const std::string& path)
{
    const int64_t bytes = GetFileLength(path);
    for (auto _ : state)
    {
        // A new manager for each iteration keeps one load from reusing the manager state of the
        // previous one.
        InstalledFileManager manager;
        manager.LoadObjectsOfFile(path, nullptr);
        // Cleanup is not timed. The IDs are collected before anything is destroyed, so the search
        // is finished when objects start to disappear.
        state.PauseTiming();
        std::vector<InstanceID> loaded;
        Object::FindAllDerivedObjects(GameObject::kClassID, &loaded);
        for (InstanceID id : loaded)
            DestroyObject(FindObjectByInstanceID(id));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    // Two items per game object, itself and its transform, make 10000 per iteration.
    state.SetItemsProcessed(state.iterations() * kGameObjectCount * 2);
}

void BM_LoadDirect(benchmark::State& state)
{
    LoadAll(state, GetFiles().directPath);
}
BENCHMARK(BM_LoadDirect)->Unit(benchmark::kMillisecond);

void BM_LoadByName(benchmark::State& state)
{
    LoadAll(state, GetFiles().byNamePath);
}
BENCHMARK(BM_LoadByName)->Unit(benchmark::kMillisecond);

// Reference: the same bytes read whole, nothing interpreted.
void BM_RawRead(benchmark::State& state)
{
    const std::string& path = GetFiles().directPath;
    std::string bytes;
    for (auto _ : state)
    {
        ReadWholeFile(bytes, path);
        benchmark::DoNotOptimize(bytes.data());
    }
    // The size is read after the loop, since the string is empty until the first read fills it.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond);
} // namespace
