#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// A hash map from 32-bit integer keys to small values, all in one array
// probed linearly. Tables that hold an entry per loaded object use it: a
// node-based map spends an allocation and about 40 bytes on each entry, this
// one about 1.5 times the entry's own size and no allocation. Adding may
// move every value: pointers to values last until the next TryEmplace,
// Reserve or Erase. Iteration order is unspecified.
template <class V> class IntHashMap
{
public:
    std::pair<V*, bool> TryEmplace(int32_t key)
    {
        // One probe finds the key or the free slot it would take.
        size_t at = 0;
        if (!m_Slots.empty())
        {
            for (at = Home(key); m_Used[at] != 0; at = (at + 1) & m_Mask)
            {
                if (m_Slots[at].key == key)
                    return {&m_Slots[at].value, false};
            }
        }
        if ((m_Size + 1) * kLoadDenominator > m_Slots.size() * kLoadNumerator)
        {
            Rehash(m_Size + 1);
            at = Home(key);
            while (m_Used[at] != 0)
                at = (at + 1) & m_Mask;
        }
        m_Used[at] = 1;
        m_Slots[at] = Slot{key, V()};
        ++m_Size;
        return {&m_Slots[at].value, true};
    }

    V* Find(int32_t key) { return const_cast<V*>(std::as_const(*this).Find(key)); }
    const V* Find(int32_t key) const
    {
        if (m_Size == 0)
            return nullptr;
        for (size_t at = Home(key); m_Used[at] != 0; at = (at + 1) & m_Mask)
        {
            if (m_Slots[at].key == key)
                return &m_Slots[at].value;
        }
        return nullptr;
    }

    // False when the key was absent.
    bool Erase(int32_t key)
    {
        if (m_Size == 0)
            return false;
        size_t hole = Home(key);
        while (m_Used[hole] != 0 && m_Slots[hole].key != key)
            hole = (hole + 1) & m_Mask;
        if (m_Used[hole] == 0)
            return false;
        // Entries after the hole that could not sit at their home move back
        // into it, so every probe still reaches its key without tombstones.
        for (size_t at = (hole + 1) & m_Mask; m_Used[at] != 0; at = (at + 1) & m_Mask)
        {
            const size_t home = Home(m_Slots[at].key);
            const bool homeInGap = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
            if (homeInGap)
                continue;
            m_Slots[hole] = std::move(m_Slots[at]);
            hole = at;
        }
        // The freed slot lets go of its value now, not when it is reused.
        m_Slots[hole].value = V();
        m_Used[hole] = 0;
        --m_Size;
        // A table emptied after a level's load gives its room back; shrinking
        // only below an eighth keeps the cost per erase constant.
        if (m_Size * 8 < m_Slots.size() && m_Slots.size() > kMinimumCapacity)
            Rehash(m_Size);
        return true;
    }

    // Room for count entries, so adding up to count grows the array once.
    void Reserve(size_t count)
    {
        if (count * kLoadDenominator > m_Slots.size() * kLoadNumerator)
            Rehash(count);
    }

    void Clear()
    {
        m_Slots.clear();
        m_Used.clear();
        m_Size = 0;
        m_Mask = 0;
        m_Shift = 63;
    }

    size_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }

    // f(key, value) for every entry; f must not add or erase.
    template <class F> void ForEach(F&& f) const
    {
        for (size_t at = 0; at < m_Slots.size(); ++at)
        {
            if (m_Used[at] != 0)
                f(m_Slots[at].key, m_Slots[at].value);
        }
    }

private:
    struct Slot
    {
        int32_t key;
        V value;
    };

    // Grows before more than 4 in 5 slots are used: linear probes stay short
    // and the array stays within about 1.6 times its entries on average.
    static constexpr size_t kLoadNumerator = 4;
    static constexpr size_t kLoadDenominator = 5;
    // Two blocks of 16 slots at the least, so the block hash has bits to use.
    static constexpr int kMinimumCapacityBits = 5;
    static constexpr size_t kMinimumCapacity = size_t(1) << kMinimumCapacityBits;

    size_t Home(int32_t key) const
    {
        // Keys that differ only in their low four bits share a block of 16
        // slots, so a run of neighbouring ids (a level's objects) is read
        // from a few cache lines; the blocks are spread by Fibonacci hashing
        // of the other bits, so strided keys do not pile up.
        const uint32_t bits = uint32_t(key);
        const uint64_t block = (uint64_t(bits >> 4) * 0x9E3779B97F4A7C15ull) >> m_Shift;
        return size_t((block << 4) | (bits & 15u)) & m_Mask;
    }

    void Rehash(size_t count)
    {
        size_t capacity = kMinimumCapacity;
        int bits = kMinimumCapacityBits;
        while (count * kLoadDenominator > capacity * kLoadNumerator)
        {
            capacity *= 2;
            ++bits;
        }
        std::vector<Slot> slots(capacity);
        std::vector<uint8_t> used(capacity, 0);
        slots.swap(m_Slots);
        used.swap(m_Used);
        m_Mask = capacity - 1;
        m_Shift = 64 - (bits - 4);
        for (size_t at = 0; at < slots.size(); ++at)
        {
            if (used[at] == 0)
                continue;
            size_t to = Home(slots[at].key);
            while (m_Used[to] != 0)
                to = (to + 1) & m_Mask;
            m_Used[to] = 1;
            m_Slots[to] = std::move(slots[at]);
        }
    }

    std::vector<Slot> m_Slots;
    std::vector<uint8_t> m_Used;
    size_t m_Size = 0;
    size_t m_Mask = 0;
    int m_Shift = 63;
};
