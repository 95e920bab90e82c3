/*
 * Each sender gets a window that Take opens and TakeDue closes, so Take never looks at the age of
 * one.
 */
#include "Runtime/Network/SenderLogLimit.h"

bool SenderLogLimit::Take(const PeerAddress& sender, uint32_t now)
{
    const auto [it, first] = m_Senders.try_emplace(sender, Window{now, 0});
    if (first)
        return true;
    ++it->second.repeats;
    return false;
}

std::vector<SenderLogLimit::Repeats> SenderLogLimit::TakeDue(uint32_t now)
{
    std::vector<Repeats> due;
    for (auto it = m_Senders.begin(); it != m_Senders.end();)
    {
        Window& window = it->second;
        // Unsigned subtraction survives a clock wrap: start 4294967000 and now 704 give 1000,
        // which is due.
        if (now - window.start < kIntervalMilliseconds)
        {
            ++it;
            continue;
        }
        if (window.repeats == 0)
        {
            it = m_Senders.erase(it);
            continue;
        }
        due.push_back({it->first, window.repeats});
        window = Window{now, 0};
        ++it;
    }
    return due;
}
