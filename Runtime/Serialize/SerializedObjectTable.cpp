#include "Runtime/Serialize/SerializedObjectTable.h"

#include <algorithm>

namespace
{
bool ByLocalID(const SerializedObjectTable::value_type& a, const SerializedObjectTable::value_type& b)
{
    return a.first < b.first;
}

bool IsStrictlyAscending(const std::vector<SerializedObjectTable::value_type>& entries)
{
    for (size_t i = 1; i < entries.size(); ++i)
    {
        if (entries[i].first <= entries[i - 1].first)
            return false;
    }
    return true;
}
} // namespace

void SerializedObjectTable::Assign(std::vector<value_type> entries)
{
    // Files list their objects in ascending order; others are sorted once,
    // keeping the file's order among entries of one id so its last one wins.
    if (!IsStrictlyAscending(entries))
    {
        std::stable_sort(entries.begin(), entries.end(), ByLocalID);
        size_t kept = 0;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first)
                continue;
            entries[kept++] = entries[i];
        }
        entries.resize(kept);
    }
    m_Entries = std::move(entries);
}

const ObjectEntry* SerializedObjectTable::Find(int32_t localID) const
{
    // Files number their objects 1, 2, 3 ...: the id's own place is tried
    // before the search.
    if (!m_Entries.empty())
    {
        const int64_t guess = int64_t(localID) - m_Entries.front().first;
        if (guess >= 0 && guess < int64_t(m_Entries.size()) && m_Entries[size_t(guess)].first == localID)
            return &m_Entries[size_t(guess)].second;
    }
    auto found = std::lower_bound(m_Entries.begin(), m_Entries.end(), value_type{localID, {}}, ByLocalID);
    return found != m_Entries.end() && found->first == localID ? &found->second : nullptr;
}

std::pair<ObjectEntry*, bool> SerializedObjectTable::FindOrAdd(int32_t localID)
{
    auto found = std::lower_bound(m_Entries.begin(), m_Entries.end(), value_type{localID, {}}, ByLocalID);
    if (found != m_Entries.end() && found->first == localID)
        return {&found->second, false};
    found = m_Entries.insert(found, value_type{localID, {}});
    return {&found->second, true};
}
