#pragma once

#include <cstdint>

// The round trips a connection has measured with its link pings, and the
// clock differential each one gave: how far the other side's clock runs
// ahead of this one, in milliseconds. Five entries written in turn; a
// measurement only replaces an entry it does not make much worse, so one
// slow pong does not spoil the estimate. Times are the transport clock's
// milliseconds.
class PingHistory
{
public:
    static constexpr int kEntryCount = 5;
    static constexpr uint16_t kEmpty = 0xFFFF;

    // A pong that echoes `echoedTime` (this side's clock when it pinged) and
    // carries the answerer's clock, received at `now`.
    void AddPong(uint32_t echoedTime, uint32_t answererTime, uint32_t now);

    // The mean of the filled entries; -1 before the first.
    int GetAveragePing() const;
    // The entry written last; -1 while it is empty.
    int GetLastPing() const;
    // The lowest round trip measured; -1 before the first.
    int GetLowestPing() const;
    // The differential of the lowest-ping entry, scanning in order up to the
    // first empty one; 0 when there is none.
    int32_t GetBestClockDifferential() const;

private:
    struct Entry
    {
        uint16_t ping = kEmpty;
        int32_t clockDifferential = 0;
    };
    Entry m_Entries[kEntryCount];
    int m_WriteIndex = 0;
    uint16_t m_LowestPing = kEmpty;
};
