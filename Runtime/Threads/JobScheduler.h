#pragma once

#include <cstdint>
#include <memory>

class JobQueue;
class Thread;

// A job: runs on a worker thread or on the thread waiting for its group.
// The argument is the caller's data, pointer-sized; the result is stored
// where the submitter asked, if anywhere.
using JobFunction = intptr_t (*)(void* argument);

constexpr int kInvalidJobGroup = -1;

// A pool of worker threads fed from one shared queue, with job groups that
// the main thread waits on. Without workers every job runs at once on the
// submitting thread.
//
// Threads: only the main thread creates groups, submits, waits and shuts
// down. Workers run the jobs handed to them and nothing else, so a job must
// not touch engine objects other than through the data it was given.
//
// Use: BeginGroup; RunOrExecute once per job; WaitForGroup. When the wait
// returns, every result of the group is stored and the group is free again.
class JobScheduler
{
public:
    // Starts workerCount worker threads and makes groupCount groups, all
    // free. queueCapacity 0 gives a growable queue (pushing never blocks);
    // a positive capacity gives a fixed queue that refuses jobs when full.
    // Workers that cannot be started are logged and left out.
    JobScheduler(int workerCount, int groupCount, int queueCapacity = 0);
    // Shuts down when Shutdown has not run yet.
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // Takes the free group with the lowest index and clears its counts.
    // With every group in use, logs "JobScheduler: too many job groups" and
    // returns kInvalidJobGroup.
    int BeginGroup();

    // Queues a job for the workers. An invalid group index is logged as
    // "Invalid job group ID" and the job is not run. Returns false, with
    // nothing counted for the group, when the queue refuses the job.
    bool SubmitJob(int group, JobFunction function, void* argument, intptr_t* outResult);

    // With workers, SubmitJob. Without, runs the job at once, stores its
    // result when outResult is given and returns true.
    bool RunOrExecute(int group, JobFunction function, void* argument, intptr_t* outResult);

    // Runs queued jobs on the calling thread until the queue is empty
    // (whichever group they belong to), then spins until every job of the
    // group has finished, and frees the group. An invalid index is logged as
    // "Invalid job group ID" and nothing is waited for.
    void WaitForGroup(int group);

    // Lets the workers finish every queued job, stops them and joins them.
    // Afterwards jobs run at once on the submitting thread.
    void Shutdown();

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }

private:
    struct Group;
    struct Job;

    static intptr_t WorkerThreadMain(void* scheduler);
    static void ExecuteJob(const Job& job);
    bool IsValidGroup(int group) const;

    std::unique_ptr<Group[]> m_Groups;
    int m_GroupCount;
    std::unique_ptr<JobQueue> m_Queue; // null without workers
    std::unique_ptr<Thread[]> m_Workers;
    int m_WorkerCount;
};

// Creates the process's scheduler with one worker fewer than the processors
// and 4 groups. Main thread, once at start-up.
void CreateJobScheduler();
// Shuts down and deletes the process's scheduler; GetJobScheduler is null
// afterwards.
void DestroyJobScheduler();
// The process's scheduler; null before CreateJobScheduler.
JobScheduler* GetJobScheduler();
