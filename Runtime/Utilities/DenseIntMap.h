#pragma once

#include "Runtime/Utilities/IntHashMap.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// A map from 32-bit integer keys to small values for keys that mostly number
// things 1, 2, 3 ... (the local ids of a file): keys from 0 up to a bound sit
// in an array indexed by the key, the rest in an IntHashMap. The bound grows
// only while the array stays within a few slots per entry, so keys far apart
// (a damaged or hostile file) go to the hash table instead of a huge array.
// Pointers to values last until the next TryEmplace, Reserve or Erase.
// Iteration order is unspecified.
template <class V> class DenseIntMap
{
public:
    std::pair<V*, bool> TryEmplace(int32_t key)
    {
        if (!IsDense(key))
        {
            if (key < 0 || !GrowDenseTo(key))
            {
                auto result = m_Sparse.TryEmplace(key);
                m_Size += result.second ? 1 : 0;
                return result;
            }
        }
        const size_t at = size_t(key);
        if (IsUsed(at))
            return {&m_Dense[at], false};
        m_Used[at / 64] |= uint64_t(1) << (at % 64);
        m_Dense[at] = V();
        ++m_DenseCount;
        ++m_Size;
        return {&m_Dense[at], true};
    }

    V* Find(int32_t key) { return const_cast<V*>(std::as_const(*this).Find(key)); }
    const V* Find(int32_t key) const
    {
        if (IsDense(key))
            return IsUsed(size_t(key)) ? &m_Dense[size_t(key)] : nullptr;
        return m_Sparse.Find(key);
    }

    // False when the key was absent.
    bool Erase(int32_t key)
    {
        if (!IsDense(key))
        {
            if (!m_Sparse.Erase(key))
                return false;
            --m_Size;
            return true;
        }
        const size_t at = size_t(key);
        if (!IsUsed(at))
            return false;
        m_Used[at / 64] &= ~(uint64_t(1) << (at % 64));
        m_Dense[at] = V();
        --m_DenseCount;
        --m_Size;
        // The array is given back once its last entry goes (a file's objects
        // forgotten after its load).
        if (m_DenseCount == 0)
            ReleaseDense();
        return true;
    }

    // Room for count entries keyed 0 to count (a file listing count objects
    // numbers them so), so adding them allocates once.
    void Reserve(size_t count)
    {
        if (count >= size_t(INT32_MAX))
            count = size_t(INT32_MAX) - 1;
        if (count + 1 > m_Dense.size())
            ResizeDense(count + 1);
    }

    void Clear()
    {
        ReleaseDense();
        m_Sparse.Clear();
        m_Size = 0;
    }

    size_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }

    // f(key, value) for every entry; f must not add or erase.
    template <class F> void ForEach(F&& f) const
    {
        for (size_t word = 0; word < m_Used.size(); ++word)
        {
            for (uint64_t bits = m_Used[word]; bits != 0; bits &= bits - 1)
            {
                const size_t at = word * 64 + size_t(std::countr_zero(bits));
                f(int32_t(at), m_Dense[at]);
            }
        }
        m_Sparse.ForEach(f);
    }

private:
    // The array may hold this many slots per entry, plus a small start.
    static constexpr size_t kSlotsPerEntry = 4;
    static constexpr size_t kMinimumDense = 256;

    bool IsDense(int32_t key) const { return key >= 0 && size_t(key) < m_Dense.size(); }
    bool IsUsed(size_t at) const { return (m_Used[at / 64] >> (at % 64) & 1u) != 0; }

    // Widens the array to cover key when it stays within its slots per entry;
    // false leaves the key to the hash table.
    bool GrowDenseTo(int32_t key)
    {
        const size_t needed = size_t(key) + 1;
        const size_t allowed = (m_Size + 1) * kSlotsPerEntry + kMinimumDense;
        if (needed > allowed)
            return false;
        size_t capacity = m_Dense.size() + m_Dense.size() / 2;
        if (capacity < needed)
            capacity = needed;
        if (capacity < kMinimumDense)
            capacity = kMinimumDense;
        if (capacity > allowed)
            capacity = allowed;
        ResizeDense(capacity);
        return true;
    }

    // Keys the wider array now covers leave the hash table for it: a key
    // lives in one place only.
    void ResizeDense(size_t capacity)
    {
        const size_t oldCapacity = m_Dense.size();
        m_Dense.resize(capacity);
        m_Used.resize((capacity + 63) / 64, 0);
        if (m_Sparse.Empty())
            return;
        std::vector<int32_t> moving;
        m_Sparse.ForEach(
            [&](int32_t key, const V&)
            {
                if (key >= 0 && size_t(key) >= oldCapacity && size_t(key) < capacity)
                    moving.push_back(key);
            });
        for (int32_t key : moving)
        {
            const size_t at = size_t(key);
            m_Dense[at] = std::move(*m_Sparse.Find(key));
            m_Sparse.Erase(key);
            m_Used[at / 64] |= uint64_t(1) << (at % 64);
            ++m_DenseCount;
        }
    }

    void ReleaseDense()
    {
        std::vector<V>().swap(m_Dense);
        std::vector<uint64_t>().swap(m_Used);
        m_DenseCount = 0;
    }

    std::vector<V> m_Dense;
    std::vector<uint64_t> m_Used;
    IntHashMap<V> m_Sparse;
    size_t m_DenseCount = 0;
    size_t m_Size = 0;
};
