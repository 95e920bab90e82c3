#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
void SpinUntil(const std::atomic<bool>& flag)
{
    while (!flag.load())
        std::this_thread::yield();
}

// What a thread function reaches through its user data: its own record and
// a gate that holds it until opened.
struct Worker
{
    std::unique_ptr<Thread> thread = std::make_unique<Thread>();
    std::atomic<bool> started{false};
    std::atomic<bool> gate{false};
    std::atomic<bool> finished{false};
    std::atomic<int> runs{0};
};

// Waits for the gate, then polls the quit request until it is set: by then
// its record may be gone.
intptr_t PollQuit(void* data)
{
    Worker& worker = *static_cast<Worker*>(data);
    worker.runs.fetch_add(1);
    worker.started.store(true);
    SpinUntil(worker.gate);
    while (!Thread::IsCurrentThreadQuitRequested())
        std::this_thread::yield();
    worker.finished.store(true);
    return 0;
}

// Never looks at its record: it only ends when the gate opens.
intptr_t WaitForGate(void* data)
{
    Worker& worker = *static_cast<Worker*>(data);
    worker.started.store(true);
    SpinUntil(worker.gate);
    worker.finished.store(true);
    return 0;
}

intptr_t ReturnAtOnce(void* data)
{
    static_cast<Worker*>(data)->finished.store(true);
    return 7;
}

TEST(Thread, NewRecordIsIdleAndWaitForExitOnItDoesNothing)
{
    LogCapture capture;
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitRequested());
    thread.WaitForExit();
    thread.Kill();
    EXPECT_EQ(capture.GetText(), "");
}

TEST(Thread, WaitForExitRequestsQuitAndReturnsAfterTheThreadEndsAndTheRecordRunsAgain)
{
    LogCapture capture;
    Worker worker;
    worker.gate.store(true);
    for (int round = 1; round <= 2; ++round)
    {
        worker.started.store(false);
        worker.finished.store(false);
        ASSERT_TRUE(worker.thread->Run(PollQuit, &worker));
        EXPECT_FALSE(worker.thread->IsQuitRequested());
        SpinUntil(worker.started);
        EXPECT_TRUE(worker.thread->IsRunning());

        worker.thread->WaitForExit();
        EXPECT_TRUE(worker.finished.load());
        EXPECT_TRUE(worker.thread->IsQuitRequested());
        EXPECT_FALSE(worker.thread->IsRunning());
        EXPECT_EQ(worker.runs.load(), round);
    }
    EXPECT_EQ(capture.GetText(), "");
}

TEST(Thread, WaitForExitOnAnEndedThreadReturnsAtOnce)
{
    LogCapture capture;
    Worker worker;
    ASSERT_TRUE(worker.thread->Run(ReturnAtOnce, &worker));
    while (worker.thread->IsRunning())
        std::this_thread::yield();
    worker.thread->WaitForExit();
    EXPECT_TRUE(worker.finished.load());
    EXPECT_FALSE(worker.thread->IsQuitRequested());
    EXPECT_EQ(capture.GetText(), "");
}

TEST(Thread, RunRefusesARecordWhoseThreadStillRuns)
{
    LogCapture capture;
    Worker worker;
    ASSERT_TRUE(worker.thread->Run(WaitForGate, &worker));
    SpinUntil(worker.started);
    EXPECT_FALSE(worker.thread->Run(ReturnAtOnce, &worker));
    EXPECT_TRUE(capture.Contains("Thread is already running"));
    EXPECT_TRUE(worker.thread->IsRunning());
    EXPECT_FALSE(worker.finished.load());

    worker.gate.store(true);
    worker.thread->WaitForExit();
    EXPECT_TRUE(worker.finished.load());
}

// Killing or dropping a record whose thread is busy lets the thread go on
// to the end without touching the record again (ASan would see a freed
// record being written).
TEST(Thread, KillLetsTheThreadFinishOnItsOwnAndTheRecordDieAtOnce)
{
    LogCapture capture;
    Worker worker;
    ASSERT_TRUE(worker.thread->Run(WaitForGate, &worker));
    SpinUntil(worker.started);

    worker.thread->Kill();
    EXPECT_FALSE(worker.thread->IsRunning());
    EXPECT_TRUE(worker.thread->IsQuitRequested());
    worker.thread.reset();
    EXPECT_EQ(capture.GetText(), "");

    worker.gate.store(true);
    SpinUntil(worker.finished);
}

// The quit request outlives the record: a killed thread that polls it after
// its owner destroyed the record still sees it (AddressSanitizer and
// ThreadSanitizer watch the read).
TEST(Thread, AKilledThreadSeesItsQuitRequestAfterTheRecordIsGone)
{
    LogCapture capture;
    Worker worker;
    ASSERT_TRUE(worker.thread->Run(PollQuit, &worker));
    SpinUntil(worker.started);
    worker.thread->Kill();
    worker.thread.reset();

    worker.gate.store(true);
    SpinUntil(worker.finished);
    EXPECT_FALSE(Thread::IsCurrentThreadQuitRequested());
    EXPECT_EQ(capture.GetText(), "");
}

TEST(Thread, DestroyingARunningRecordReportsItAndLeavesTheThreadRunning)
{
    LogCapture capture;
    Worker worker;
    ASSERT_TRUE(worker.thread->Run(WaitForGate, &worker));
    SpinUntil(worker.started);

    worker.thread.reset();
    EXPECT_TRUE(capture.Contains("Thread was not cleaned up!"));
    EXPECT_FALSE(worker.finished.load());

    worker.gate.store(true);
    SpinUntil(worker.finished);
}

TEST(Thread, RunWithoutFunctionIsRefused)
{
    LogCapture capture;
    Thread thread;
    EXPECT_FALSE(thread.Run(nullptr, nullptr));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(capture.Contains("Thread::Run needs a thread function"));
}

TEST(ThreadSleep, SleepsAtLeastTheWholeMilliseconds)
{
    const auto start = std::chrono::steady_clock::now();
    Thread::Sleep(0.0015);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1));
}

// Several threads add to a plain counter under the mutex; ThreadSanitizer
// and the total both catch a lock that does not exclude.
struct Counter
{
    Mutex mutex;
    long value = 0;
};

constexpr int kIncrementsPerThread = 20000;

intptr_t CountUnderLock(void* data)
{
    Counter& counter = *static_cast<Counter*>(data);
    for (int i = 0; i < kIncrementsPerThread; ++i)
    {
        Mutex::AutoLock lock(counter.mutex);
        // The holder may take the lock again.
        counter.mutex.Lock();
        ++counter.value;
        counter.mutex.Unlock();
    }
    return 0;
}

TEST(Mutex, ExcludesOtherThreadsAndIsRecursiveForItsHolder)
{
    Counter counter;
    constexpr int kThreads = 4;
    Thread threads[kThreads];
    for (Thread& thread : threads)
        ASSERT_TRUE(thread.Run(CountUnderLock, &counter));
    for (Thread& thread : threads)
        thread.WaitForExit();
    EXPECT_EQ(counter.value, static_cast<long>(kThreads) * kIncrementsPerThread);
}
} // namespace
