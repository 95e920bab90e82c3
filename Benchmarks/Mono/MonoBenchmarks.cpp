// One frame's Update dispatch to 10 000 script components (the behaviour
// manager's run: id lookup, the Start test, the active test and the call),
// beside a bare loop of mono_runtime_invoke on the same methods and
// instances (goal: the dispatch within 1.2x of it), and beside a loop of the
// runtime's unmanaged thunks of the same method, which shows what a faster
// call path than mono_runtime_invoke would give.
// Run: build/release/Benchmarks/Mono/MonoBenchmarks
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "PlatformDependent/RuntimeLibraries/DynamicLibrary.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace MonoAPI;

constexpr int kBehaviourCount = 10000;

struct UpdateScene
{
    std::vector<MonoBehaviour*> behaviours;
    MonoMethod* update = nullptr;
};

// The runtime and the scene start once per process; Start has run for every
// behaviour before any measurement.
const UpdateScene* GetScene()
{
    static const UpdateScene* scene = []() -> const UpdateScene*
    {
        InitializeEngineForBenchmarks();
        if (!StartScriptTestRuntime({"MonoBenchmarkScripts.dll"}))
            return nullptr;
        GetManagerTable().managers[kDelayedCallManagerSlot] = CreateObject<DelayedCallManager>();
        GetManagerTable().managers[kBehaviourManagerSlot] = CreateObject<BehaviourManager>();
        MonoScript* script = CreateObject<MonoScript>();
        script->Init("", "CountingUpdate", "MonoBenchmarkScripts.dll", false);
        if (!script->Rebuild(script->FindStoredClass()))
            return nullptr;

        auto* result = new UpdateScene();
        result->update = script->GetMethod(kUpdateMethod);
        for (int i = 0; i < kBehaviourCount; ++i)
        {
            GameObject& gameObject = *CreateObject<GameObject>();
            gameObject.ResetToDefaults();
            auto& behaviour = *CreateObject<MonoBehaviour>();
            gameObject.AttachComponent(behaviour);
            behaviour.SetScript(script->GetInstanceID());
            behaviour.AfterLoad(kAfterLoadFromFile);
            result->behaviours.push_back(&behaviour);
        }
        GetBehaviourManager()->Update();
        return result;
    }();
    return scene;
}

void BM_UpdateDispatch(benchmark::State& state)
{
    if (GetScene() == nullptr)
    {
        state.SkipWithError("the scripting runtime or the scene did not start");
        return;
    }
    BaseBehaviourManager& manager = *GetBehaviourManager();
    for (auto _ : state)
        manager.Update();
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_UpdateDispatch);

// Calls call(instance) for every behaviour once per iteration.
template <class Call> void RunOverInstances(benchmark::State& state, const UpdateScene& scene, Call call)
{
    for (auto _ : state)
    {
        for (MonoBehaviour* behaviour : scene.behaviours)
            call(behaviour->GetInstance());
    }
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}

void BM_RuntimeInvokeLoop(benchmark::State& state)
{
    const UpdateScene* scene = GetScene();
    if (scene == nullptr)
    {
        state.SkipWithError("the scripting runtime or the scene did not start");
        return;
    }
    RunOverInstances(state, *scene,
                     [scene](MonoObject* instance)
                     {
                         MonoObject* exception = nullptr;
                         mono_runtime_invoke(scene->update, instance, nullptr, &exception);
                     });
}
BENCHMARK(BM_RuntimeInvokeLoop);

// The thunk is not one of the entry points the player binds, so it is looked
// up here in the runtime library the benchmark loaded.
void BM_UnmanagedThunkLoop(benchmark::State& state)
{
    const UpdateScene* scene = GetScene();
    DynamicLibrary library;
    using GetThunk = void* (*)(MonoMethod*);
    GetThunk getThunk = nullptr;
    if (scene != nullptr && library.Open(AppendPathName(GetTestDataFolder(), "korva/mono-1-vc.dll")))
        getThunk = reinterpret_cast<GetThunk>(library.FindSymbol("mono_method_get_unmanaged_thunk"));
    if (getThunk == nullptr)
    {
        state.SkipWithError("no scene, or the runtime library has no mono_method_get_unmanaged_thunk");
        return;
    }
    using UpdateThunk = void (*)(MonoObject*, MonoObject**);
    auto thunk = reinterpret_cast<UpdateThunk>(getThunk(scene->update));
    RunOverInstances(state, *scene,
                     [thunk](MonoObject* instance)
                     {
                         MonoObject* exception = nullptr;
                         thunk(instance, &exception);
                     });
}
BENCHMARK(BM_UnmanagedThunkLoop);
} // namespace
