// Dispatching one repaint event to 10 script components with an OnGUI (the
// layout pass over every receiver, the depth sort, the window pass and the
// repaint walk, each receiver's pass with its managed Event and the managed
// GUI's begin and end), beside a bare loop of mono_runtime_invoke calling
// the same 10 OnGUI methods once (goal: the dispatch within 1.3x), and the
// same loop calling each twice: every event reaches each receiver once for
// layout and once for itself, which the single loop leaves out.
// Run: build/release/Benchmarks/Gui/GUIBenchmarks
#include "Benchmarks/Support/ScriptBenchmarkScene.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Gui/GUIEventDispatcher.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace MonoAPI;

constexpr int kReceiverCount = 10;

struct GUIScene
{
    std::vector<MonoBehaviour*> behaviours;
    MonoMethod* onGUI = nullptr;
};

GUIEvent MakeRepaint()
{
    GUIEvent event;
    event.type = GUIEvent::kRepaint;
    return event;
}

// The runtime and the receivers start once per process; Start has run for
// every receiver before any measurement.
const GUIScene* GetScene()
{
    static const GUIScene* scene = []() -> const GUIScene*
    {
        auto* result = new GUIScene();
        MonoScript* script =
            StartScriptBenchmarkScene("GUIBenchmarkScripts.dll", "CountingGUI", kReceiverCount, result->behaviours);
        if (script == nullptr)
            return nullptr;
        result->onGUI = script->GetMethod(kOnGUIMethod);
        GUIEventDispatcher& dispatcher = GetGUIEventDispatcher();
        dispatcher.DispatchQueuedEvents();
        if (dispatcher.GetReceivers().GetMembers().size() != kReceiverCount || result->onGUI == nullptr)
            return nullptr;
        GUIEvent event = MakeRepaint();
        dispatcher.DispatchEvent(event, false);
        return result;
    }();
    return scene;
}

void BM_DispatchToTenReceivers(benchmark::State& state)
{
    if (GetScene() == nullptr)
    {
        state.SkipWithError("the scripting runtime or the receivers did not start");
        return;
    }
    GUIEventDispatcher& dispatcher = GetGUIEventDispatcher();
    for (auto _ : state)
    {
        GUIEvent event = MakeRepaint();
        dispatcher.DispatchEvent(event, false);
    }
    state.SetItemsProcessed(state.iterations() * kReceiverCount);
}
BENCHMARK(BM_DispatchToTenReceivers);

// Each OnGUI called `passes` times through the runtime's general path.
void RunInvokeLoop(benchmark::State& state, int passes)
{
    const GUIScene* scene = GetScene();
    if (scene == nullptr)
    {
        state.SkipWithError("the scripting runtime or the receivers did not start");
        return;
    }
    for (auto _ : state)
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            for (MonoBehaviour* behaviour : scene->behaviours)
            {
                MonoObject* exception = nullptr;
                mono_runtime_invoke(scene->onGUI, behaviour->GetInstance(), nullptr, &exception);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kReceiverCount);
}

void BM_RuntimeInvokeLoop(benchmark::State& state)
{
    RunInvokeLoop(state, 1);
}
BENCHMARK(BM_RuntimeInvokeLoop);

void BM_RuntimeInvokeLoopLayoutAndEvent(benchmark::State& state)
{
    RunInvokeLoop(state, 2);
}
BENCHMARK(BM_RuntimeInvokeLoopLayoutAndEvent);
} // namespace
