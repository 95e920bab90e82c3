#include "Runtime/Audio/Streaming/AudioStreamThread.h"

#include "Runtime/Audio/Streaming/AudioDevice.h"
#include "Runtime/Audio/Streaming/VorbisStreamQueue.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace
{
// 4096 frames at 44100 Hz: a third of what the three buffers of a 44.1 kHz
// stereo stream hold, so a queue never runs dry between passes.
constexpr std::chrono::microseconds kSleepBetweenPasses{92880};

struct StreamThreadState
{
    Thread thread;
    std::atomic<bool> stop{true};
    bool startedOnce = false;
    // Wakes the sleeping thread at once when it is asked to stop, so pausing
    // does not wait out a whole sleep.
    std::mutex wakeLock;
    std::condition_variable wake;
    // Guarded by the audio mutex.
    std::set<VorbisStreamQueue*> streams;
};

StreamThreadState& GetStreamThreadState()
{
    static StreamThreadState state;
    return state;
}

intptr_t AudioStreamThread(void* userData)
{
    auto& state = *static_cast<StreamThreadState*>(userData);
    while (!state.stop.load(std::memory_order_acquire) && !Thread::IsCurrentThreadQuitRequested())
    {
        RefillAudioStreams();
        std::unique_lock<std::mutex> lock(state.wakeLock);
        state.wake.wait_for(lock, kSleepBetweenPasses, [&state] { return state.stop.load(std::memory_order_acquire); });
    }
    return 0;
}

void ApplyStopFlag(StreamThreadState& state)
{
    const bool stop = state.stop.load(std::memory_order_acquire);
    if (stop && state.thread.IsRunning())
    {
        {
            std::lock_guard<std::mutex> lock(state.wakeLock);
            state.wake.notify_all();
        }
        state.thread.WaitForExit();
    }
    else if (!stop && !state.thread.IsRunning())
        state.thread.Run(&AudioStreamThread, &state);
}
} // namespace

void SetAudioStreamThreadStopped(bool stop)
{
    StreamThreadState& state = GetStreamThreadState();
    {
        // Stored under the wake lock so the sleeping thread cannot miss it.
        std::lock_guard<std::mutex> lock(state.wakeLock);
        state.stop.store(stop, std::memory_order_release);
    }
    if (state.startedOnce)
        ApplyStopFlag(state);
}

void StartAudioStreamThreadOnce()
{
    StreamThreadState& state = GetStreamThreadState();
    if (state.startedOnce)
        return;
    state.startedOnce = true;
    ApplyStopFlag(state);
}

bool IsAudioStreamThreadRunning()
{
    return GetStreamThreadState().thread.IsRunning();
}

void AddStreamingQueue(VorbisStreamQueue& stream)
{
    GetStreamThreadState().streams.insert(&stream);
}

void RemoveStreamingQueue(VorbisStreamQueue& stream)
{
    GetStreamThreadState().streams.erase(&stream);
}

void RefillAudioStreams()
{
    Mutex::AutoLock lock(GetAudioMutex());
    for (VorbisStreamQueue* stream : GetStreamThreadState().streams)
        stream->Refill();
}
