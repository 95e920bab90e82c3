#pragma once

#include <mutex>

// A lock around a critical section. Recursive: the thread that holds it may
// lock it again, and must unlock it as often as it locked it. Created
// unlocked; destroying a locked mutex is a bug of the caller.
class Mutex
{
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // Blocks until the calling thread holds the lock.
    void Lock() { m_Lock.lock(); }
    // Leaves the lock; only the holding thread may call it.
    void Unlock() { m_Lock.unlock(); }

    // Holds the mutex for the lifetime of the scope.
    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex)
            : m_Mutex(mutex)
        {
            m_Mutex.Lock();
        }
        ~AutoLock() { m_Mutex.Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex& m_Mutex;
    };

private:
    std::recursive_mutex m_Lock;
};
