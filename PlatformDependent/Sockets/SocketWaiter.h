#pragma once

#include "PlatformDependent/Sockets/Sockets.h"

#include <cstdint>

// Lets a peer's update thread sleep until one of its sockets has a datagram,
// another thread wakes it, or a time-out passes, whichever comes first.
//
// Wait runs on the thread that owns the waiter; Wake may be called from any
// thread, as often as it likes: wake-ups that come while nobody waits make
// the next Wait return at once, and several count as one.
class SocketWaiter
{
public:
    SocketWaiter();
    ~SocketWaiter();
    SocketWaiter(const SocketWaiter&) = delete;
    SocketWaiter& operator=(const SocketWaiter&) = delete;

    // False when the platform gave no wake-up descriptor; Wait then only
    // sleeps on the sockets.
    bool IsValid() const { return m_WakeHandle >= 0; }
    void Wake();
    // Waits up to timeoutMicroseconds (0: only looks) for a datagram on one
    // of the `count` sockets or a wake-up, and clears the wake-up.
    void Wait(const SocketHandle* sockets, int count, int64_t timeoutMicroseconds);

private:
    int m_WakeHandle = -1;
};
