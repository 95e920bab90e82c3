#include "Runtime/Transport/PingHistory.h"

#include <algorithm>

namespace
{
// A round trip at or above this does not replace a measured entry.
constexpr uint32_t kSlowRoundTrip = 1200;
// Kept below the empty mark, so a long round trip still reads as measured.
constexpr uint32_t kLongestPing = PingHistory::kEmpty - 1;
} // namespace

void PingHistory::AddPong(uint32_t echoedTime, uint32_t answererTime, uint32_t now)
{
    const uint32_t roundTrip = echoedTime < now ? now - echoedTime : 0;
    Entry& entry = m_Entries[m_WriteIndex];
    if (entry.ping != 0 && !(roundTrip < 3u * entry.ping && roundTrip < kSlowRoundTrip))
        return;
    const uint16_t ping = uint16_t(std::min(roundTrip, kLongestPing));
    entry.ping = ping;
    // The answerer read its clock about halfway through the round trip.
    entry.clockDifferential = int32_t(answererTime - (echoedTime + roundTrip / 2));
    m_LowestPing = std::min(m_LowestPing, ping);
    m_WriteIndex = (m_WriteIndex + 1) % kEntryCount;
}

int PingHistory::GetAveragePing() const
{
    int sum = 0;
    int count = 0;
    for (const Entry& entry : m_Entries)
    {
        if (entry.ping == kEmpty)
            continue;
        sum += entry.ping;
        ++count;
    }
    return count == 0 ? -1 : sum / count;
}

int PingHistory::GetLastPing() const
{
    const Entry& last = m_Entries[(m_WriteIndex + kEntryCount - 1) % kEntryCount];
    return last.ping == kEmpty ? -1 : last.ping;
}

int PingHistory::GetLowestPing() const
{
    return m_LowestPing == kEmpty ? -1 : m_LowestPing;
}

int32_t PingHistory::GetBestClockDifferential() const
{
    const Entry* best = nullptr;
    for (const Entry& entry : m_Entries)
    {
        if (entry.ping == kEmpty)
            break;
        if (best == nullptr || entry.ping < best->ping)
            best = &entry;
    }
    return best != nullptr ? best->clockDifferential : 0;
}
