#pragma once

#include <condition_variable>
#include <mutex>

// A counting semaphore with a ceiling: a release while the count is already
// at the maximum is dropped, so a waiter that is woken and leaves work
// behind must hand the wake-up on itself. With a maximum of 1 it is a
// wake-up flag that never loses a release made before the wait.
class Semaphore
{
public:
    explicit Semaphore(int initialCount = 0, int maximumCount = 1);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Raises the count by one unless it is at the maximum; wakes one waiter.
    void Release();
    // Blocks without time limit until the count is above zero, then lowers it.
    void Wait();

private:
    std::mutex m_Lock;
    std::condition_variable m_Signal;
    int m_Count;
    int m_MaximumCount;
};
