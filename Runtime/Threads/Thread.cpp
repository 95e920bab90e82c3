/*
 * Starts POSIX threads and ends them by request. Run creates a state block shared by the record
 * and the new thread; ThreadEntry makes its quit flag reachable through a thread-local pointer,
 * calls the function and then clears the running flag. A thread that has ended still has to be
 * joined, which the next Run, WaitForExit or the destructor does through ReleaseHandle. A thread
 * that is killed or outlives its record is detached instead.
 */
#include "Runtime/Threads/Thread.h"

#include "Runtime/Utilities/LogAssert.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <utility>

struct Thread::SharedState
{
    pthread_t handle{};
    Function function = nullptr;
    void* userData = nullptr;
    std::atomic<bool> running{false};
    std::atomic<bool> quitRequested{false};
};

namespace
{
// The shared state of the thread that runs this code; the thread holds a
// reference to it for its whole life.
thread_local const std::atomic<bool>* t_QuitRequested = nullptr;
} // namespace

bool Thread::IsCurrentThreadQuitRequested()
{
    return t_QuitRequested != nullptr && t_QuitRequested->load(std::memory_order_acquire);
}

void Thread::RequestQuit()
{
    // The record's own flag answers the owner even after m_State is dropped; the shared one is
    // what the thread polls.
    m_QuitRequested.store(true, std::memory_order_release);
    if (m_State != nullptr)
        m_State->quitRequested.store(true, std::memory_order_release);
}

void* Thread::ThreadEntry(void* sharedStateReference)
{
    // The thread owns one reference to the shared state for its whole life.
    std::shared_ptr<SharedState>* reference = static_cast<std::shared_ptr<SharedState>*>(sharedStateReference);
    const std::shared_ptr<SharedState> state = std::move(*reference);
    delete reference;

    t_QuitRequested = &state->quitRequested;
    const intptr_t result = state->function(state->userData);
    // Cleared while the local reference still holds the state, as the flag may be gone once this
    // function returns.
    t_QuitRequested = nullptr;
    // The release pairs with the acquire in IsRunning: an owner that sees false also sees what the
    // thread function wrote.
    state->running.store(false, std::memory_order_release);
    return reinterpret_cast<void*>(result);
}

Thread::Thread()
    : m_QuitRequested(false)
{
}

Thread::~Thread()
{
    if (IsRunning())
    {
        ErrorString("Thread was not cleaned up!");
        // The thread goes on with its own reference to the shared state.
        pthread_detach(m_State->handle);
        m_State.reset();
        return;
    }
    ReleaseHandle();
}

bool Thread::IsRunning() const
{
    return m_State != nullptr && m_State->running.load(std::memory_order_acquire);
}

void Thread::ReleaseHandle()
{
    if (m_State == nullptr)
        return;
    // The function has returned or is about to: the join is bounded.
    const int error = pthread_join(m_State->handle, nullptr);
    if (error != 0)
    {
        ErrorString(FormatString("Thread could not be joined: %s", strerror(error)));
        pthread_detach(m_State->handle);
    }
    m_State.reset();
}

bool Thread::Run(Function function, void* userData, size_t stackBytes)
{
    if (function == nullptr)
    {
        ErrorString("Thread::Run needs a thread function");
        return false;
    }
    if (IsRunning())
    {
        ErrorString("Thread is already running");
        return false;
    }
    // An ended thread from an earlier run is joined first; replacing m_State without that would
    // lose its handle.
    ReleaseHandle();

    m_QuitRequested.store(false, std::memory_order_release);
    std::shared_ptr<SharedState> state = std::make_shared<SharedState>();
    state->function = function;
    state->userData = userData;
    // Set before the thread exists. Set afterwards, it could overwrite the false of a thread that
    // has already finished, and the record would seem to run forever.
    state->running.store(true, std::memory_order_release);

    // pthread_create passes only a raw pointer, so the thread's reference travels in a heap object
    // that ThreadEntry deletes.
    std::shared_ptr<SharedState>* threadReference = new std::shared_ptr<SharedState>(state);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int error = stackBytes != 0 ? pthread_attr_setstacksize(&attributes, stackBytes) : 0;
    if (error == 0)
        error = pthread_create(&state->handle, &attributes, ThreadEntry, threadReference);
    pthread_attr_destroy(&attributes);
    if (error != 0)
    {
        // ThreadEntry never ran, so the heap object still belongs to this function.
        delete threadReference;
        ErrorString(FormatString("Failed to create thread: %s", strerror(error)));
        return false;
    }
    m_State = std::move(state);
    return true;
}

void Thread::WaitForExit()
{
    if (m_State == nullptr)
        return;
    if (!IsRunning())
    {
        ReleaseHandle();
        return;
    }

    RequestQuit();
    // ReleaseHandle resets m_State, so a copy keeps the running flag readable for the check after
    // the join.
    const std::shared_ptr<SharedState> state = m_State;
    ReleaseHandle();
    if (state->running.load(std::memory_order_acquire))
        ErrorString("Thread shouldn't be running anymore");
}

void Thread::Kill()
{
    // A thread that has already ended keeps its handle here, to be joined later.
    if (!IsRunning())
        return;
    RequestQuit();
    pthread_detach(m_State->handle);
    m_State.reset();
}

void Thread::Sleep(double seconds)
{
    const long milliseconds = static_cast<long>(seconds * 1000.0);
    if (milliseconds <= 0)
        return;
    timespec remaining;
    // 1.25 seconds gives 1250 milliseconds, split into 1 second and 250000000 nanoseconds.
    remaining.tv_sec = milliseconds / 1000;
    remaining.tv_nsec = (milliseconds % 1000) * 1000000L;
    // Resume after a signal until the whole time has passed.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}
