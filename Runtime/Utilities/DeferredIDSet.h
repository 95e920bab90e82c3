#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// A set of instance ids whose changes are queued and applied together, so
// that a walk over the set is never disturbed by changes made during it.
// Members sit in one array in ascending id order. Each carries a slot where
// the user may keep what it found for the id (the object, and whatever else
// a walk needs of it), so a walk needs no lookup per member; the user clears
// the slot when what it keeps goes stale (ClearSlot). A joining id starts
// with an empty slot (Slot{}); one that stays keeps its slot. A set whose
// user keeps nothing takes the default, which costs no room.
struct NoMemberSlot
{
};

template <class Slot = NoMemberSlot> class DeferredIDSet
{
public:
    struct Member
    {
        int32_t id;
        [[no_unique_address]] Slot slot;
    };

    void Add(int32_t id) { m_Pending.push_back({true, id}); }
    void Remove(int32_t id) { m_Pending.push_back({false, id}); }

    // Applies the queued changes as if one by one in the order they were
    // made: the last change of an id decides. One merge over the members,
    // whatever the number of changes.
    void ApplyPending()
    {
        if (m_Pending.empty())
            return;
        // Stable, so the changes of one id stay in the order they were made.
        std::stable_sort(m_Pending.begin(), m_Pending.end(),
                         [](const PendingChange& a, const PendingChange& b) { return a.id < b.id; });
        m_Merged.clear();
        m_Merged.reserve(m_Members.size() + m_Pending.size());
        size_t member = 0;
        for (size_t change = 0; change < m_Pending.size(); ++change)
        {
            const int32_t id = m_Pending[change].id;
            if (change + 1 < m_Pending.size() && m_Pending[change + 1].id == id)
                continue;
            while (member < m_Members.size() && m_Members[member].id < id)
                m_Merged.push_back(m_Members[member++]);
            const bool present = member < m_Members.size() && m_Members[member].id == id;
            if (m_Pending[change].add)
                m_Merged.push_back(present ? m_Members[member] : Member{id, Slot{}});
            if (present)
                ++member;
        }
        m_Merged.insert(m_Merged.end(), m_Members.begin() + static_cast<std::ptrdiff_t>(member), m_Members.end());
        m_Members.swap(m_Merged);
        m_Pending.clear();
    }

    bool Contains(int32_t id) const { return FindIndex(id) != kNotFound; }
    // Empties the slot of id, when it is a member.
    void ClearSlot(int32_t id)
    {
        const size_t index = FindIndex(id);
        if (index != kNotFound)
            m_Members[index].slot = Slot{};
    }

    // Ascending ids. The array is replaced by ApplyPending only; slots may be
    // written in between.
    std::vector<Member>& GetMembers() { return m_Members; }
    const std::vector<Member>& GetMembers() const { return m_Members; }
    bool HasPending() const { return !m_Pending.empty(); }

private:
    struct PendingChange
    {
        bool add;
        int32_t id;
    };

    static constexpr size_t kNotFound = ~size_t{0};

    size_t FindIndex(int32_t id) const
    {
        auto it = std::lower_bound(m_Members.begin(), m_Members.end(), id,
                                   [](const Member& member, int32_t value) { return member.id < value; });
        return it != m_Members.end() && it->id == id ? static_cast<size_t>(it - m_Members.begin()) : kNotFound;
    }

    std::vector<Member> m_Members;
    // The previous member array, kept for its capacity.
    std::vector<Member> m_Merged;
    std::vector<PendingChange> m_Pending;
};
