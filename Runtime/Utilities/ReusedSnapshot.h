#pragma once

#include <vector>

// A copy of a list to walk while the walk may change the list (a hook that
// removes itself or another), kept in a buffer that outlives the walk: once
// the buffer has grown to the list's size, a walk allocates nothing. A walk
// begun while another walk of the same buffer is under way (a hook that
// renders a camera inside a camera's render) copies into a list of its own.
// Keep the buffer where the walk cannot destroy it (not in an object a hook
// may destroy). Main thread only.
template <class T> class ReusedSnapshot
{
public:
    // The copy, empty at first, that the walker fills and then walks; the
    // buffer is free again when the walk ends.
    class Walk
    {
    public:
        explicit Walk(ReusedSnapshot& snapshot)
            : m_Snapshot(snapshot)
            , m_Nested(snapshot.m_Walking)
        {
            m_Snapshot.m_Walking = true;
            Items().clear();
        }
        ~Walk()
        {
            if (!m_Nested)
                m_Snapshot.m_Walking = false;
        }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

        std::vector<T>& Items() { return m_Nested ? m_Own : m_Snapshot.m_Buffer; }

    private:
        ReusedSnapshot& m_Snapshot;
        const bool m_Nested;
        std::vector<T> m_Own;
    };

private:
    std::vector<T> m_Buffer;
    bool m_Walking = false;
};
