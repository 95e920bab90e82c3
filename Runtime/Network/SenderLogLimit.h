#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// Keeps a line that any sender can make us write at will (one per datagram
// it sends) to at most one line per sender and second: the first is written
// at once, the repeats after it are counted, and the count is written when
// the second is over. Times are the transport clock's milliseconds. Main
// thread only.
class SenderLogLimit
{
public:
    static constexpr uint32_t kIntervalMilliseconds = 1000;

    struct Repeats
    {
        PeerAddress sender;
        uint64_t count;
    };

    // One more line from `sender`: true when it is to be written now.
    bool Take(const PeerAddress& sender, uint32_t now);
    // The repeats of every sender whose second is over, to be written now;
    // their next second starts now. A sender without repeats is forgotten.
    std::vector<Repeats> TakeDue(uint32_t now);
    void Clear() { m_Senders.clear(); }

private:
    struct Window
    {
        uint32_t start = 0;
        uint64_t repeats = 0;
    };
    std::map<PeerAddress, Window> m_Senders;
};
