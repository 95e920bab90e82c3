/*
 * Checks a scheduler that runs jobs in numbered groups, on its workers or, without any, on the
 * calling thread. The tests own the job records and result slots, and the job functions write into
 * them; they are read once a wait, a shutdown or a run on the calling thread has finished the
 * jobs. WaitForGroup also gives the group's number back for BeginGroup to hand out again. Where
 * the outcome depends on a busy worker, a gate job holds that worker until the test opens it.
 */
#include "Runtime/Threads/JobScheduler.h"

#include "PlatformDependent/SystemInfo/SystemInfo.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
// One job's record: how often it ran and on which thread.
struct CountedJob
{
    int index = 0;
    std::atomic<int> runs{0};
    // A plain field: the running thread writes it, and the tests read it after the job has
    // finished.
    std::thread::id ranOn;
};

// The result is odd and differs for each index, so it can't be mistaken for the -1 a result slot
// starts with, and a result in the wrong slot shows.
intptr_t RunCountedJob(void* argument)
{
    CountedJob& job = *static_cast<CountedJob*>(argument);
    job.ranOn = std::this_thread::get_id();
    job.runs.fetch_add(1, std::memory_order_relaxed);
    return job.index * 2 + 1;
}

// Holds whichever thread runs it until the gate opens.
struct Gate
{
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    std::atomic<int> runs{0};
};

intptr_t WaitAtGate(void* argument)
{
    Gate& gate = *static_cast<Gate*>(argument);
    gate.runs.fetch_add(1);
    // Set before the spin, so whoever sees it knows that a thread has taken this job and is held
    // here.
    gate.entered.store(true);
    while (!gate.open.load())
        std::this_thread::yield();
    return 0;
}

void WaitUntilEntered(const Gate& gate)
{
    while (!gate.entered.load())
        std::this_thread::yield();
}

class JobSchedulerStress : public testing::TestWithParam<int>
{
};

// Every job runs exactly once and stores its result, with four groups open
// at once and waited on out of order; afterwards every group is free again.
TEST_P(JobSchedulerStress, RunsEveryJobOnceAcrossFourGroups)
{
    constexpr int kJobCount = 100000;
    constexpr int kGroups = 4;
    JobScheduler scheduler(GetParam(), kGroups);
    ASSERT_EQ(scheduler.GetWorkerCount(), GetParam());

    // Made at full size and not resized later, since queued jobs keep pointers to the elements.
    std::vector<CountedJob> jobs(kJobCount);
    std::vector<intptr_t> results(kJobCount, -1);
    int groups[kGroups];
    for (int g = 0; g < kGroups; ++g)
    {
        groups[g] = scheduler.BeginGroup();
        ASSERT_EQ(groups[g], g);
    }
    for (int i = 0; i < kJobCount; ++i)
    {
        jobs[i].index = i;
        // Jobs are dealt out in turn, 25000 to each group: job 6 goes to group 2.
        ASSERT_TRUE(scheduler.RunOrExecute(groups[i % kGroups], RunCountedJob, &jobs[i], &results[i]));
    }
    for (const int g : {2, 0, 3, 1})
        scheduler.WaitForGroup(groups[g]);

    for (int i = 0; i < kJobCount; ++i)
    {
        ASSERT_EQ(jobs[i].runs.load(), 1) << "job " << i;
        ASSERT_EQ(results[i], i * 2 + 1) << "job " << i;
    }
    // Getting 0 to 3 again shows that each wait freed its group.
    for (int g = 0; g < kGroups; ++g)
        EXPECT_EQ(scheduler.BeginGroup(), g);
}

// No workers, one, three, and one fewer than the processors but at least two: 8 processors give 7,
// and 2 give 2.
INSTANTIATE_TEST_SUITE_P(WorkerCounts, JobSchedulerStress,
                         testing::Values(0, 1, 3, std::max(GetProcessorCount() - 1, 2)));

// Refusals behave the same with and without workers: logged, nothing run,
// and the group can still be waited on.
struct RefusalCase
{
    const char* name;
    int group; // kUseOpenGroup: the group BeginGroup handed out
    bool withFunction;
    const char* message;
};

// A marker rather than a group number; it has to differ from the bad numbers in the cases, such as
// -5.
constexpr int kUseOpenGroup = -100;

class JobSchedulerRefusal : public testing::TestWithParam<std::tuple<RefusalCase, int>>
{
};

TEST_P(JobSchedulerRefusal, LogsAndRunsNothing)
{
    const RefusalCase& c = std::get<0>(GetParam());
    const int workers = std::get<1>(GetParam());
    JobScheduler scheduler(workers, 4);
    const int open = scheduler.BeginGroup();
    ASSERT_EQ(open, 0);

    CountedJob job;
    intptr_t result = -1;
    LogCapture capture;
    const int group = c.group == kUseOpenGroup ? open : c.group;
    EXPECT_FALSE(scheduler.SubmitJob(group, c.withFunction ? RunCountedJob : nullptr, &job, &result));
    EXPECT_TRUE(capture.Contains(c.message)) << capture.GetText();
    // Returns because a refused job is not counted in its group; if it were, this wait would never
    // end.
    scheduler.WaitForGroup(open);
    EXPECT_EQ(job.runs.load(), 0);
    EXPECT_EQ(result, -1);
}

// Five refusals with 0 and 2 workers make ten tests, named like NoGroup_Workers0. Groups run from
// 0 to 3 here, so 4 is the first number past the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobSchedulerRefusal,
    testing::Combine(testing::Values(RefusalCase{"NoGroup", kInvalidJobGroup, true, "Invalid job group ID"},
                                     RefusalCase{"PastLastGroup", 4, true, "Invalid job group ID"},
                                     RefusalCase{"FarOutOfRange", 1000, true, "Invalid job group ID"},
                                     RefusalCase{"Negative", -5, true, "Invalid job group ID"},
                                     RefusalCase{"NoFunction", kUseOpenGroup, false,
                                                 "JobScheduler: a job needs a function"}),
                     testing::Values(0, 2)),
    [](const testing::TestParamInfo<std::tuple<RefusalCase, int>>& info)
    { return std::string(std::get<0>(info.param).name) + "_Workers" + std::to_string(std::get<1>(info.param)); });

class JobSchedulerGroups : public testing::TestWithParam<int>
{
};

TEST_P(JobSchedulerGroups, FifthOpenGroupIsRefusedAndWaitingFreesAGroup)
{
    JobScheduler scheduler(GetParam(), 4);
    for (int g = 0; g < 4; ++g)
        ASSERT_EQ(scheduler.BeginGroup(), g);

    LogCapture capture;
    const int fifth = scheduler.BeginGroup();
    EXPECT_EQ(fifth, kInvalidJobGroup);
    EXPECT_TRUE(capture.Contains("JobScheduler: too many job groups"));

    capture.Clear();
    // Waiting on the refused number logs an error and returns instead of blocking.
    scheduler.WaitForGroup(fifth);
    EXPECT_TRUE(capture.Contains("Invalid job group ID"));

    capture.Clear();
    scheduler.WaitForGroup(2);
    EXPECT_EQ(capture.GetText(), "");
    // Group 2 is the only free one, so it comes back; with all four open again, the next call is
    // refused.
    EXPECT_EQ(scheduler.BeginGroup(), 2);
    EXPECT_EQ(scheduler.BeginGroup(), kInvalidJobGroup);
}

INSTANTIATE_TEST_SUITE_P(WorkerCounts, JobSchedulerGroups, testing::Values(0, 2));

TEST(JobScheduler, WithoutWorkersRunsEachJobAtOnceOnTheCallingThread)
{
    JobScheduler scheduler(0, 4);
    EXPECT_EQ(scheduler.GetWorkerCount(), 0);
    const int group = scheduler.BeginGroup();

    CountedJob job;
    job.index = 20;
    intptr_t result = 0;
    ASSERT_TRUE(scheduler.RunOrExecute(group, RunCountedJob, &job, &result));
    // Checked before any wait: the job has already run when RunOrExecute returns.
    EXPECT_EQ(job.runs.load(), 1);
    EXPECT_EQ(job.ranOn, std::this_thread::get_id());
    EXPECT_EQ(result, 41);

    // A null result pointer is allowed; the job runs and its return value is dropped.
    CountedJob withoutResult;
    ASSERT_TRUE(scheduler.RunOrExecute(group, RunCountedJob, &withoutResult, nullptr));
    EXPECT_EQ(withoutResult.runs.load(), 1);
    scheduler.WaitForGroup(group);
}

// With its only worker held up, the waiting thread runs every queued job
// itself, those of other groups included, and the wait for a group that
// the worker cannot serve still returns.
TEST(JobScheduler, WaitingThreadRunsQueuedJobsOfEveryGroup)
{
    JobScheduler scheduler(1, 4);
    Gate gate;
    const int held = scheduler.BeginGroup();
    ASSERT_TRUE(scheduler.RunOrExecute(held, WaitAtGate, &gate, nullptr));
    // Without this the gate job might still be queued when the test thread starts to wait. That
    // thread could then take it and spin for ever, as it alone opens the gate.
    WaitUntilEntered(gate);

    const int waited = scheduler.BeginGroup();
    std::vector<CountedJob> jobs(12);
    // Jobs 0, 3, 6 and 9 go to the held group, the other eight to the waited one. The last queued
    // job, 11, belongs to the waited group, so a thread working in queue order passes all four
    // held ones before its wait ends.
    for (size_t i = 0; i < jobs.size(); ++i)
        ASSERT_TRUE(scheduler.RunOrExecute(i % 3 == 0 ? held : waited, RunCountedJob, &jobs[i], nullptr));
    scheduler.WaitForGroup(waited);
    for (const CountedJob& job : jobs)
    {
        EXPECT_EQ(job.runs.load(), 1);
        EXPECT_EQ(job.ranOn, std::this_thread::get_id());
    }

    // Opened only after the checks, so the worker could not have run any of the twelve jobs.
    gate.open.store(true);
    scheduler.WaitForGroup(held);
    EXPECT_EQ(gate.runs.load(), 1);
}

// A job the full queue refuses is not run and is not waited for.
TEST(JobScheduler, RefusedJobDoesNotHoldUpTheWait)
{
    // The third argument limits the queue to two waiting jobs.
    JobScheduler scheduler(1, 4, 2);
    Gate gate;
    const int group = scheduler.BeginGroup();
    ASSERT_TRUE(scheduler.RunOrExecute(group, WaitAtGate, &gate, nullptr));
    // The worker must have taken the gate job out of the queue first; otherwise that job would
    // fill one of the two places and the second counted job would be refused.
    WaitUntilEntered(gate);

    std::vector<CountedJob> jobs(3);
    EXPECT_TRUE(scheduler.RunOrExecute(group, RunCountedJob, &jobs[0], nullptr));
    EXPECT_TRUE(scheduler.RunOrExecute(group, RunCountedJob, &jobs[1], nullptr));
    EXPECT_FALSE(scheduler.RunOrExecute(group, RunCountedJob, &jobs[2], nullptr));

    // The gate job belongs to the same group, so the wait could not end with the gate shut.
    gate.open.store(true);
    scheduler.WaitForGroup(group);
    EXPECT_EQ(jobs[0].runs.load(), 1);
    EXPECT_EQ(jobs[1].runs.load(), 1);
    EXPECT_EQ(jobs[2].runs.load(), 0);
}

TEST(JobScheduler, ShutdownRunsQueuedJobsBeforeTheWorkersStop)
{
    // Declared outside the scheduler's scope, so the records outlive the workers that write to
    // them.
    std::vector<CountedJob> jobs(2000);
    {
        JobScheduler scheduler(2, 4);
        const int group = scheduler.BeginGroup();
        for (CountedJob& job : jobs)
            ASSERT_TRUE(scheduler.RunOrExecute(group, RunCountedJob, &job, nullptr));
        // Called without waiting for the group, so jobs may still be queued at this point; the
        // counts at the end show they ran.
        scheduler.Shutdown();
        EXPECT_EQ(scheduler.GetWorkerCount(), 0);

        // Afterwards jobs run at once on the caller.
        CountedJob late;
        // The group number still works after the shutdown, and the job runs as in a scheduler made
        // with no workers.
        EXPECT_TRUE(scheduler.RunOrExecute(group, RunCountedJob, &late, nullptr));
        EXPECT_EQ(late.runs.load(), 1);
    }
    for (const CountedJob& job : jobs)
        ASSERT_EQ(job.runs.load(), 1);
}

TEST(JobScheduler, ProcessSchedulerHasOneWorkerFewerThanUsableProcessors)
{
    // The process-wide scheduler must not exist yet, so a test that creates it has to destroy it
    // again, as this one does at its end.
    ASSERT_EQ(GetJobScheduler(), nullptr);
    CreateJobScheduler();
    ASSERT_NE(GetJobScheduler(), nullptr);
    EXPECT_EQ(GetJobScheduler()->GetWorkerCount(), GetUsableProcessorCount() - 1);
    EXPECT_EQ(GetJobScheduler()->GetGroupCount(), 4);

    JobScheduler* first = GetJobScheduler();
    LogCapture capture;
    CreateJobScheduler();
    EXPECT_TRUE(capture.Contains("JobScheduler already exists"));
    // A second create logs an error and keeps the first scheduler, so pointers to it stay valid.
    EXPECT_EQ(GetJobScheduler(), first);

    DestroyJobScheduler();
    EXPECT_EQ(GetJobScheduler(), nullptr);
}
} // namespace
