#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// A worker thread record, started with Run and stopped cooperatively: the
// thread function polls IsCurrentThreadQuitRequested and returns when it is
// set. The owner calls WaitForExit, or Kill as a last resort, before the
// record is destroyed.
//
// Only the owning thread calls Run, WaitForExit, Kill and the destructor.
class Thread
{
public:
    // Runs on the new thread with the user data given to Run; its result is
    // the thread's exit code.
    using Function = intptr_t (*)(void* userData);

    Thread();
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Clears the quit request and starts function(userData) on a new thread
    // with the default priority and a stack of stackBytes (0: the system's
    // default size). A record whose previous
    // thread has ended may be run again. Logs an error and returns false when
    // the record's thread still runs or the system refuses a new thread.
    bool Run(Function function, void* userData, size_t stackBytes = 0);

    // Asks the thread to quit and waits without time limit until it has
    // ended. Returns at once when the thread function has already returned.
    void WaitForExit();

    // Last resort for a thread that may not return soon: asks it to quit and
    // lets it go. The thread is never cancelled (it may hold a lock); it ends
    // when its function returns and touches this record no more, so the
    // record may be destroyed or run again at once. Whatever the user data
    // points at must stay valid until the function returns. May be called
    // from the thread itself. Nothing happens when the thread is not running.
    void Kill();

    // True from Run until the thread function has returned (or until Kill).
    bool IsRunning() const;
    // Set by WaitForExit and Kill, for the owner.
    bool IsQuitRequested() const { return m_QuitRequested.load(std::memory_order_acquire); }
    // What a thread function polls: whether the owner of the calling thread
    // asked it to quit. It reads state the thread itself keeps alive, so it
    // stays valid after Kill and after the record is destroyed. False on a
    // thread not started by Run.
    static bool IsCurrentThreadQuitRequested();

    // Suspends the calling thread for the given time in whole milliseconds,
    // truncated (0.0015 seconds sleeps 1 millisecond).
    static void Sleep(double seconds);

private:
    // What the running thread shares with the record; the thread keeps its
    // own reference, so a record that has let go of it may die first.
    struct SharedState;

    // Where every system thread starts; runs the function, then marks the
    // shared state as no longer running.
    static void* ThreadEntry(void* sharedStateReference);
    void ReleaseHandle();

    void RequestQuit();

    std::shared_ptr<SharedState> m_State; // null while the record has no system thread
    std::atomic<bool> m_QuitRequested;
};
