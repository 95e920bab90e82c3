#pragma once

#include <cstdint>
#include <set>
#include <vector>

// A set of instance ids whose changes are queued and applied together, so
// that a walk over the set is never disturbed by changes made during it.
class DeferredIDSet
{
public:
    void Add(int32_t id) { m_Pending.push_back({true, id}); }
    void Remove(int32_t id) { m_Pending.push_back({false, id}); }
    // Applies the queued changes in the order they were made.
    void ApplyPending();

    bool Contains(int32_t id) const { return m_IDs.count(id) != 0; }
    // Ascending ids.
    const std::set<int32_t>& GetIDs() const { return m_IDs; }
    bool HasPending() const { return !m_Pending.empty(); }

private:
    struct PendingChange
    {
        bool add;
        int32_t id;
    };

    std::set<int32_t> m_IDs;
    std::vector<PendingChange> m_Pending;
};
