// One delayed-call pass over 10 000 calls, most of them due in other passes,
// and one update walk over 1 000 to 1 000 000 behaviours, each beside a plain
// loop doing the same job. Run: build/release/Benchmarks/GameCode/GameCodeBenchmarks
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Tests/Support/GameCode/FakeGameClock.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr int kCount = 10000;
// One call in this many is due in the update pass; the rest wait for the
// end-of-frame pass.
constexpr int kUpdateEvery = 100;

// A final class: the manager keeps a direct call of its own Update, as it
// keeps the script component's own member call.
class CountingBehaviour final : public Behaviour
{
    KORVA_CLASS(CountingBehaviour, Behaviour, 1702)
public:
    void Update() override { ++updates; }
    BehaviourCall GetCall(BehaviourOperation operation) const override
    {
        return DirectBehaviourCalls<CountingBehaviour>::Get(operation);
    }

    int updates = 0;

protected:
    void AddToManager() override { GetBehaviourManager()->AddBehaviour(this); }
    void RemoveFromManager() override { GetBehaviourManager()->RemoveBehaviour(this); }
};
KORVA_IMPLEMENT_CLASS(CountingBehaviour);

// The same, called through the virtual Update (a class that is not final).
class VirtualCountingBehaviour : public Behaviour
{
    KORVA_CLASS(VirtualCountingBehaviour, Behaviour, 1703)
public:
    void Update() override { ++updates; }

    int updates = 0;

protected:
    void AddToManager() override { GetBehaviourManager()->AddBehaviour(this); }
    void RemoveFromManager() override { GetBehaviourManager()->RemoveBehaviour(this); }
};
KORVA_IMPLEMENT_CLASS(VirtualCountingBehaviour);

void CountCall(Object* /*object*/, void* userData)
{
    ++*static_cast<int*>(userData);
}

// Goal: within 3x of the plain loop below.
void BM_DelayedCallPass(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    FakeGameClock clock;
    auto* manager = CreateObject<DelayedCallManager>();
    Object* owner = CreateObjectOfClass(GameObject::kClassID);
    int calls = 0;
    for (int i = 0; i < kCount; ++i)
    {
        // The update calls repeat every pass (a negative rate keeps them due).
        const bool update = i % kUpdateEvery == 0;
        manager->ScheduleCall(&CountCall, owner->GetInstanceID(), -1.0f, &calls, update ? -1.0f : 0.0f, nullptr,
                              update ? kDelayedCallUpdatePass : kDelayedCallEndOfFramePass);
    }
    for (auto _ : state)
        manager->Update(kDelayedCallUpdatePass);
    state.counters["calls run"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
    DestroyObject(owner);
    DestroyObject(manager);
}
BENCHMARK(BM_DelayedCallPass)->Unit(benchmark::kMicrosecond);

// The reference: the same records in a flat vector, tested by mask.
void BM_PlainCallLoop(benchmark::State& state)
{
    struct Record
    {
        float time;
        int mode;
        void (*callback)(Object*, void*);
        void* userData;
    };
    int calls = 0;
    std::vector<Record> records;
    for (int i = 0; i < kCount; ++i)
        records.push_back(
            {-1.0f, i % kUpdateEvery == 0 ? kDelayedCallUpdatePass : kDelayedCallEndOfFramePass, &CountCall, &calls});
    for (auto _ : state)
    {
        for (const Record& record : records)
        {
            if (record.time <= 0.0f && (record.mode & kDelayedCallUpdatePass) != 0)
                record.callback(nullptr, record.userData);
        }
        benchmark::ClobberMemory();
    }
    state.counters["calls run"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlainCallLoop)->Unit(benchmark::kMicrosecond);

// The walk sizes: up to a million behaviours, where neither the behaviours
// nor the manager's array stay in the caches.
void WalkSizes(benchmark::internal::Benchmark* benchmark)
{
    for (int count : {1000, 10000, 100000, 1000000})
        benchmark->Arg(count);
}

// Goal: within 2x of the plain virtual-call loop below at every size.
template <class BehaviourClass> void BM_BehaviourUpdateWalk(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    auto* manager = CreateObject<BehaviourManager>();
    GetManagerTable().managers[kBehaviourManagerSlot] = manager;
    std::vector<GameObject*> gameObjects;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        auto* gameObject = CreateObject<GameObject>();
        gameObject->AttachComponent(*CreateObject<BehaviourClass>());
        gameObjects.push_back(gameObject);
    }
    for (auto _ : state)
        GetBehaviourManager()->Update();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (GameObject* gameObject : gameObjects)
        DestroyObject(gameObject);
    GetManagerTable().managers[kBehaviourManagerSlot] = nullptr;
    DestroyObject(manager);
}
BENCHMARK(BM_BehaviourUpdateWalk<CountingBehaviour>)->Apply(WalkSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BehaviourUpdateWalk<VirtualCountingBehaviour>)->Apply(WalkSizes)->Unit(benchmark::kMicrosecond);

// The reference: virtual calls through a vector of kept pointers.
void BM_PlainVirtualCallLoop(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    std::vector<std::unique_ptr<Behaviour>> behaviours;
    for (int64_t i = 0; i < state.range(0); ++i)
        behaviours.emplace_back(new CountingBehaviour(kCreateObjectUnregistered));
    for (auto _ : state)
    {
        for (const std::unique_ptr<Behaviour>& behaviour : behaviours)
            behaviour->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainVirtualCallLoop)->Apply(WalkSizes)->Unit(benchmark::kMicrosecond);

// The same loop over behaviours made as the walk's are, each after a game
// object of its own, so the two differ only in what walks them: where the
// behaviours lie in memory is the same for both.
void BM_PlainVirtualCallLoopBesideGameObjects(benchmark::State& state)
{
    InitializeEngineForBenchmarks();
    // Attaching adds each behaviour to the manager, as in the walk; the
    // manager is never walked here.
    auto* manager = CreateObject<BehaviourManager>();
    GetManagerTable().managers[kBehaviourManagerSlot] = manager;
    std::vector<GameObject*> gameObjects;
    std::vector<Behaviour*> behaviours;
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        auto* gameObject = CreateObject<GameObject>();
        auto* behaviour = CreateObject<CountingBehaviour>();
        gameObject->AttachComponent(*behaviour);
        gameObjects.push_back(gameObject);
        behaviours.push_back(behaviour);
    }
    for (auto _ : state)
    {
        for (Behaviour* behaviour : behaviours)
            behaviour->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (GameObject* gameObject : gameObjects)
        DestroyObject(gameObject);
    GetManagerTable().managers[kBehaviourManagerSlot] = nullptr;
    DestroyObject(manager);
}
BENCHMARK(BM_PlainVirtualCallLoopBesideGameObjects)->Apply(WalkSizes)->Unit(benchmark::kMicrosecond);
} // namespace
