#include "Runtime/Threads/JobScheduler.h"

#include "PlatformDependent/SystemInfo/SystemInfo.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <thread>
#include <type_traits>

struct JobScheduler::Group
{
    // Main thread only: groups are begun, fed and waited on there.
    int tasks = 0; // jobs queued for the group
    bool free = true;
    // Raised by whichever thread ran a job; on a cache line of its own, so
    // the workers' writes do not keep taking the submitter's line away.
    alignas(64) std::atomic<int> done{0};
};

// Four machine words, copied into the queue's ring buffer. A job without a
// function tells the worker that takes it to quit.
struct JobScheduler::Job
{
    JobFunction function;
    void* argument;
    intptr_t* result;
    Group* group;
};

namespace
{
constexpr int kJobGroupCount = 4;
constexpr int kSpinsBeforeYielding = 64;

std::unique_ptr<JobScheduler> g_JobScheduler;

inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
} // namespace

JobScheduler::JobScheduler(int workerCount, int groupCount, int queueCapacity)
    : m_Groups(std::make_unique<Group[]>(static_cast<size_t>(groupCount > 0 ? groupCount : 0)))
    , m_GroupCount(groupCount > 0 ? groupCount : 0)
    , m_WorkerCount(0)
{
    static_assert(std::is_trivially_copyable_v<Job>, "jobs are copied into the queue bytewise");
    if (workerCount <= 0)
        return;

    m_Queue = std::make_unique<JobQueue>();
    if (!m_Queue->Init(sizeof(Job), queueCapacity))
    {
        m_Queue.reset();
        return;
    }
    m_Workers = std::make_unique<Thread[]>(static_cast<size_t>(workerCount));
    for (int i = 0; i < workerCount; ++i)
    {
        if (!m_Workers[i].Run(WorkerThreadMain, this))
            break;
        ++m_WorkerCount;
    }
    if (m_WorkerCount == 0)
    {
        m_Workers.reset();
        m_Queue.reset();
    }
}

JobScheduler::~JobScheduler()
{
    Shutdown();
}

bool JobScheduler::IsValidGroup(int group) const
{
    if (group >= 0 && group < m_GroupCount)
        return true;
    ErrorString("Invalid job group ID");
    return false;
}

int JobScheduler::BeginGroup()
{
    for (int i = 0; i < m_GroupCount; ++i)
    {
        Group& group = m_Groups[i];
        if (!group.free)
            continue;
        group.tasks = 0;
        group.done.store(0, std::memory_order_relaxed);
        group.free = false;
        return i;
    }
    ErrorString("JobScheduler: too many job groups");
    return kInvalidJobGroup;
}

bool JobScheduler::SubmitJob(int group, JobFunction function, void* argument, intptr_t* outResult)
{
    if (!IsValidGroup(group))
        return false;
    // A job without a function would stop a worker for good.
    if (function == nullptr)
    {
        ErrorString("JobScheduler: a job needs a function");
        return false;
    }
    if (m_Queue == nullptr)
        return RunOrExecute(group, function, argument, outResult);

    Group& target = m_Groups[group];
    const Job job = {function, argument, outResult, &target};
    if (!m_Queue->Push(&job, false))
        return false;
    // Counted only once queued, so a refused job never holds up the wait.
    // A worker may finish the job first; the wait only starts after the
    // last submission, when the count is complete.
    ++target.tasks;
    return true;
}

bool JobScheduler::RunOrExecute(int group, JobFunction function, void* argument, intptr_t* outResult)
{
    if (m_Queue != nullptr)
        return SubmitJob(group, function, argument, outResult);
    if (function == nullptr)
    {
        ErrorString("JobScheduler: a job needs a function");
        return false;
    }
    const intptr_t result = function(argument);
    if (outResult != nullptr)
        *outResult = result;
    return true;
}

void JobScheduler::ExecuteJob(const Job& job)
{
    const intptr_t result = job.function(job.argument);
    if (job.result != nullptr)
        *job.result = result;
    // Release: whoever sees the count rise sees the result.
    if (job.group != nullptr)
        job.group->done.fetch_add(1, std::memory_order_release);
}

intptr_t JobScheduler::WorkerThreadMain(void* scheduler)
{
    JobQueue& queue = *static_cast<JobScheduler*>(scheduler)->m_Queue;
    for (;;)
    {
        Job job;
        if (!queue.Pop(&job, true))
            continue;
        if (job.function == nullptr)
            return 0;
        ExecuteJob(job);
    }
}

void JobScheduler::WaitForGroup(int group)
{
    if (!IsValidGroup(group))
        return;
    Group& target = m_Groups[group];
    if (m_Queue != nullptr)
    {
        // Help instead of idling: any queued job is taken, whatever its group.
        Job job;
        while (m_Queue->TryPop(&job))
            ExecuteJob(job);
        // Only jobs already running on workers remain. They are short, so a
        // few pauses usually see them end; after that the processor is
        // given up each round, as a worker that lost its processor cannot
        // finish while this thread spins on it.
        for (int round = 0; target.done.load(std::memory_order_acquire) < target.tasks; ++round)
        {
            if (round < kSpinsBeforeYielding)
                SpinPause();
            else
                std::this_thread::yield();
        }
    }
    target.free = true;
}

void JobScheduler::Shutdown()
{
    if (m_Queue == nullptr)
        return;

    const Job quit = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        // A queue that cannot grow right now has room again once the
        // workers have taken what is queued.
        while (!m_Queue->Push(&quit, true))
            Thread::Sleep(0.001);
    }
    while (m_Queue->Count() > 0)
        Thread::Sleep(0.001);
    for (int i = 0; i < m_WorkerCount; ++i)
        m_Workers[i].WaitForExit();

    m_Workers.reset();
    m_Queue.reset();
    m_WorkerCount = 0;
}

void CreateJobScheduler()
{
    if (g_JobScheduler != nullptr)
    {
        ErrorString("JobScheduler already exists");
        return;
    }
    // Workers beyond the processors the player may run on would only take
    // turns with the main thread.
    g_JobScheduler = std::make_unique<JobScheduler>(GetUsableProcessorCount() - 1, kJobGroupCount);
}

void DestroyJobScheduler()
{
    g_JobScheduler.reset();
}

JobScheduler* GetJobScheduler()
{
    return g_JobScheduler.get();
}
