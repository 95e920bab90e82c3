#include "PlatformDependent/SystemInfo/SystemInfo.h"
#include "Runtime/Threads/JobScheduler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// Per-job cost of handing a batch of small jobs to the scheduler and
// waiting for it, against calling the same job inline.
namespace
{
struct SmallJob
{
    float values[16];
    float sum;
};

intptr_t SumSmallJob(void* argument)
{
    SmallJob& job = *static_cast<SmallJob*>(argument);
    float sum = 0.0f;
    for (const float value : job.values)
        sum += value * value;
    job.sum = sum;
    return 0;
}

std::vector<SmallJob> MakeJobs(size_t count)
{
    std::vector<SmallJob> jobs(count);
    for (size_t i = 0; i < count; ++i)
        for (int v = 0; v < 16; ++v)
            jobs[i].values[v] = static_cast<float>(i + static_cast<size_t>(v)) * 0.25f;
    return jobs;
}

void RunBatches(benchmark::State& state, JobScheduler& scheduler)
{
    std::vector<SmallJob> jobs = MakeJobs(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        const int group = scheduler.BeginGroup();
        for (SmallJob& job : jobs)
            scheduler.RunOrExecute(group, SumSmallJob, &job, nullptr);
        scheduler.WaitForGroup(group);
        benchmark::DoNotOptimize(jobs.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["workers"] = scheduler.GetWorkerCount();
}

void BM_JobBatchOnWorkers(benchmark::State& state)
{
    static JobScheduler scheduler(std::max(GetProcessorCount() - 1, 1), 4);
    RunBatches(state, scheduler);
}

void BM_JobBatchWithoutWorkers(benchmark::State& state)
{
    static JobScheduler scheduler(0, 4);
    RunBatches(state, scheduler);
}

// The reference: the same jobs called one after the other.
void BM_JobBatchInline(benchmark::State& state)
{
    std::vector<SmallJob> jobs = MakeJobs(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        for (SmallJob& job : jobs)
            SumSmallJob(&job);
        benchmark::DoNotOptimize(jobs.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
} // namespace

BENCHMARK(BM_JobBatchOnWorkers)->Arg(100)->Arg(1000)->UseRealTime();
BENCHMARK(BM_JobBatchWithoutWorkers)->Arg(100)->Arg(1000);
BENCHMARK(BM_JobBatchInline)->Arg(100)->Arg(1000);
