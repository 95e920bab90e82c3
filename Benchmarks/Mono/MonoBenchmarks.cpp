// One frame's Update dispatch to 10 000 script components (the behaviour
// manager's run over its kept calls, the Start test, the active test and the
// call),
// beside its reference, a loop of the runtime's unmanaged thunks of the same
// method on the same instances: the call path the dispatch itself takes, so
// the difference is what the walk over the behaviours costs (goal: the
// dispatch within 1.3x of the thunk loop). A loop of mono_runtime_invoke on
// the same methods and instances is measured too, as the slower generic
// entry the dispatch no longer uses.
// Run: build/release/Benchmarks/Mono/MonoBenchmarks
#include "Benchmarks/Support/ScriptBenchmarkScene.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"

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
        auto* result = new UpdateScene();
        MonoScript* script = StartScriptBenchmarkScene("MonoBenchmarkScripts.dll", "CountingUpdate", kBehaviourCount,
                                                       result->behaviours);
        if (script == nullptr)
            return nullptr;
        result->update = script->GetMethod(kUpdateMethod);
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

void BM_UnmanagedThunkLoop(benchmark::State& state)
{
    const UpdateScene* scene = GetScene();
    if (scene == nullptr)
    {
        state.SkipWithError("the scripting runtime or the scene did not start");
        return;
    }
    using UpdateThunk = void (*)(MonoObject*, MonoObject**);
    auto thunk = reinterpret_cast<UpdateThunk>(mono_method_get_unmanaged_thunk(scene->update));
    RunOverInstances(state, *scene,
                     [thunk](MonoObject* instance)
                     {
                         MonoObject* exception = nullptr;
                         thunk(instance, &exception);
                     });
}
BENCHMARK(BM_UnmanagedThunkLoop);
} // namespace
