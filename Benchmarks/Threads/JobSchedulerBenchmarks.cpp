#include "PlatformDependent/SystemInfo/SystemInfo.h"
#include "Runtime/Threads/JobScheduler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Per-job cost of handing a batch of small jobs to the scheduler and
// waiting for it, against a plain pool of std::threads doing the same and
// against calling the same job inline.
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

int WorkerCountBesideTheMainThread()
{
    return std::max(GetProcessorCount() - 1, 1);
}

// No goal at this size; read beside the plain pool with as many workers.
void BM_JobBatchOnWorkers(benchmark::State& state)
{
    static JobScheduler scheduler(WorkerCountBesideTheMainThread(), 4);
    RunBatches(state, scheduler);
}

// Goal: per-job cost within 1.3x of the plain pool with one worker.
void BM_JobBatchOnOneWorker(benchmark::State& state)
{
    static JobScheduler scheduler(1, 4);
    RunBatches(state, scheduler);
}

// The fair reference for the workers: a plain pool of std::threads taking
// jobs from one mutex-guarded deque, woken through a condition variable; the
// waiting thread helps with what is queued, then spins until the jobs taken
// by workers are done, as the scheduler's wait does.
class PlainThreadPool
{
public:
    explicit PlainThreadPool(int workerCount)
    {
        for (int i = 0; i < workerCount; ++i)
            m_Workers.emplace_back([this] { WorkerMain(); });
    }
    ~PlainThreadPool()
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Quit = true;
        }
        m_Wake.notify_all();
        for (std::thread& worker : m_Workers)
            worker.join();
    }
    PlainThreadPool(const PlainThreadPool&) = delete;
    PlainThreadPool& operator=(const PlainThreadPool&) = delete;

    void Submit(JobFunction function, void* argument)
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Jobs.push_back({function, argument});
        }
        ++m_Submitted;
        m_Wake.notify_one();
    }

    void WaitForAll()
    {
        PlainJob job;
        while (TakeJob(job))
            Run(job);
        while (m_Done.load(std::memory_order_acquire) < m_Submitted)
            std::this_thread::yield();
        m_Done.store(0, std::memory_order_relaxed);
        m_Submitted = 0;
    }

    int GetWorkerCount() const { return static_cast<int>(m_Workers.size()); }

private:
    struct PlainJob
    {
        JobFunction function;
        void* argument;
    };

    bool TakeJob(PlainJob& job)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (m_Jobs.empty())
            return false;
        job = m_Jobs.front();
        m_Jobs.pop_front();
        return true;
    }

    void Run(const PlainJob& job)
    {
        job.function(job.argument);
        m_Done.fetch_add(1, std::memory_order_release);
    }

    void WorkerMain()
    {
        for (;;)
        {
            PlainJob job;
            {
                std::unique_lock<std::mutex> lock(m_Lock);
                m_Wake.wait(lock, [this] { return m_Quit || !m_Jobs.empty(); });
                if (m_Jobs.empty())
                    return;
                job = m_Jobs.front();
                m_Jobs.pop_front();
            }
            Run(job);
        }
    }

    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::deque<PlainJob> m_Jobs;
    bool m_Quit = false;
    std::atomic<int> m_Done{0};
    int m_Submitted = 0; // main thread only
    std::vector<std::thread> m_Workers;
};

void RunPlainBatches(benchmark::State& state, PlainThreadPool& pool)
{
    std::vector<SmallJob> jobs = MakeJobs(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        for (SmallJob& job : jobs)
            pool.Submit(SumSmallJob, &job);
        pool.WaitForAll();
        benchmark::DoNotOptimize(jobs.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["workers"] = pool.GetWorkerCount();
}

void BM_PlainPoolOnWorkers(benchmark::State& state)
{
    static PlainThreadPool pool(WorkerCountBesideTheMainThread());
    RunPlainBatches(state, pool);
}

void BM_PlainPoolOnOneWorker(benchmark::State& state)
{
    static PlainThreadPool pool(1);
    RunPlainBatches(state, pool);
}

// No goal: shows what the group bookkeeping adds to inline calls.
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
BENCHMARK(BM_PlainPoolOnWorkers)->Arg(100)->Arg(1000)->UseRealTime();
BENCHMARK(BM_JobBatchOnOneWorker)->Arg(100)->Arg(1000)->UseRealTime();
BENCHMARK(BM_PlainPoolOnOneWorker)->Arg(100)->Arg(1000)->UseRealTime();
BENCHMARK(BM_JobBatchWithoutWorkers)->Arg(100)->Arg(1000);
BENCHMARK(BM_JobBatchInline)->Arg(100)->Arg(1000);
