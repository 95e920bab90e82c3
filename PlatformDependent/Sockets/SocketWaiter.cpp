/*
 * Puts a thread to sleep in ppoll on its sockets plus one eventfd, whose counter carries wake-ups
 * from other threads. Wake adds to the counter and Wait reads it back to zero, so a wake-up sent
 * before the wait still ends it.
 */
#include "PlatformDependent/Sockets/SocketWaiter.h"

#include <cerrno>
#include <ctime>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

SocketWaiter::SocketWaiter()
    : m_WakeHandle(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

SocketWaiter::~SocketWaiter()
{
    if (m_WakeHandle >= 0)
        close(m_WakeHandle);
}

void SocketWaiter::Wake()
{
    if (m_WakeHandle < 0)
        return;
    const uint64_t one = 1;
    // A full counter already wakes the waiter; nothing is lost.
    while (write(m_WakeHandle, &one, sizeof(one)) < 0 && errno == EINTR)
    {
    }
}

void SocketWaiter::Wait(const SocketHandle* sockets, int count, int64_t timeoutMicroseconds)
{
    // Kept between calls, so a waiting thread does not allocate each cycle.
    thread_local std::vector<pollfd> entries;
    entries.clear();
    // The wake-up descriptor goes in first, so entries[0] below is that one whenever the handle is
    // valid.
    if (m_WakeHandle >= 0)
        entries.push_back({m_WakeHandle, POLLIN, 0});
    for (int i = 0; i < count; ++i)
        if (sockets[i] != kInvalidSocket)
            entries.push_back({sockets[i], POLLIN, 0});
    const int64_t wait = timeoutMicroseconds < 0 ? 0 : timeoutMicroseconds;
    // Whole seconds, then the rest in nanoseconds: 2500000 gives 2 s and 500000 * 1000 = 500000000
    // ns.
    const timespec timeout{time_t(wait / 1000000), long(wait % 1000000) * 1000};
    int result;
    do
        result = ppoll(entries.data(), nfds_t(entries.size()), &timeout, nullptr);
    while (result < 0 && errno == EINTR);
    if (m_WakeHandle >= 0 && result > 0 && (entries[0].revents & POLLIN) != 0)
    {
        // One read takes the whole count, so several wake-ups end a single wait.
        uint64_t value = 0;
        while (read(m_WakeHandle, &value, sizeof(value)) < 0 && errno == EINTR)
        {
        }
    }
}
