/*
 * Folds a run of preference changes into one entry per name, plus a flag for removing everything.
 * Find answers reads from these entries, and ApplyTo later plays them onto the stored values.
 */
#include "PlatformDependent/PlayerPrefs/PendingPrefChanges.h"

void PendingPrefChanges::Set(std::string_view name, uint32_t type, std::string_view data)
{
    auto found = m_Changes.find(name);
    if (found == m_Changes.end())
        found = m_Changes.emplace(std::string(name), Change()).first;
    Change& change = found->second;
    // A value set twice keeps the spelling it was first set with, as the
    // stored value would.
    if (!change.set)
        change.value.name = name;
    // removeStored is left as it was, so a removal followed by a set still does both.
    change.set = true;
    change.value.type = type;
    change.value.data = data;
}

void PendingPrefChanges::Remove(std::string_view name)
{
    auto found = m_Changes.find(name);
    if (found == m_Changes.end())
        found = m_Changes.emplace(std::string(name), Change()).first;
    // Starting afresh also forgets a pending value and its spelling.
    found->second = Change();
    found->second.removeStored = true;
}

void PendingPrefChanges::RemoveAll()
{
    m_Changes.clear();
    m_RemoveAll = true;
}

PendingPrefChanges::Outcome PendingPrefChanges::Find(std::string_view name, const PrefValue*& outValue) const
{
    outValue = nullptr;
    const auto found = m_Changes.find(name);
    // After RemoveAll, a name without an entry counts as removed whatever the store holds.
    if (found == m_Changes.end())
        return m_RemoveAll ? Outcome::kRemoved : Outcome::kUnchanged;
    if (found->second.set)
    {
        outValue = &found->second.value;
        return Outcome::kSet;
    }
    return Outcome::kRemoved;
}

void PendingPrefChanges::ApplyTo(PrefValues& values) const
{
    if (m_RemoveAll)
        values = PrefValues();
    for (const auto& [name, change] : m_Changes)
    {
        // Removal comes first: "Score" removed and then set as "SCORE" is stored under the new
        // spelling.
        if (change.removeStored)
            values.Remove(name);
        if (change.set)
            values.Set(change.value.name, change.value.type, change.value.data);
    }
}

void PendingPrefChanges::Clear()
{
    m_Changes.clear();
    m_RemoveAll = false;
}
