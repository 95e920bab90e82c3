/*
 * Sorts indices by their keys, lowest byte first. Sort counts the values of all four bytes in one
 * sweep, then moves the indices from m_Order to m_Scratch once per byte and swaps the two. m_Order
 * is both the result and the start of the next call.
 */
#include "Runtime/Graphics/Stripifier/RadixSorter.h"

#include <algorithm>
#include <numeric>

namespace
{
// Flipping the sign bit makes unsigned byte order the signed order.
uint32_t SortableKey(uint32_t key)
{
    // -1 becomes 0x7FFFFFFF and 0 becomes 0x80000000, so -1 sorts first.
    return key ^ 0x80000000u;
}
} // namespace

void RadixSorter::ResetOrder()
{
    std::iota(m_Order.begin(), m_Order.end(), 0u);
}

bool RadixSorter::IsSortedInCurrentOrder(const uint32_t* keys) const
{
    for (size_t i = 1; i < m_Order.size(); ++i)
    {
        if (static_cast<int32_t>(keys[m_Order[i - 1]]) > static_cast<int32_t>(keys[m_Order[i]]))
            return false;
    }
    return true;
}

const std::vector<uint32_t>& RadixSorter::Sort(const uint32_t* keys, size_t count)
{
    if (m_Order.size() != count)
    {
        m_Order.resize(count);
        m_Scratch.resize(count);
        ResetOrder();
    }
    if (count < 2 || IsSortedInCurrentOrder(keys))
        return m_Order;

    std::fill(m_Counts.begin(), m_Counts.end(), 0u);
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t key = SortableKey(keys[i]);
        // Counts do not depend on the order, so one sweep serves every pass.
        for (int pass = 0; pass < 4; ++pass)
            ++m_Counts[pass * 256 + ((key >> (8 * pass)) & 0xFF)];
    }

    for (int pass = 0; pass < 4; ++pass)
    {
        const uint32_t* counts = &m_Counts[pass * 256];
        const uint32_t firstByte = (SortableKey(keys[0]) >> (8 * pass)) & 0xFF;
        // Every key shares this byte: the pass would keep the order.
        if (counts[firstByte] == count)
            continue;
        uint32_t offset = 0;
        for (int value = 0; value < 256; ++value)
        {
            // The first slot for this byte value: counts 2, 0, 3 give offsets 0, 2, 2.
            m_Offsets[value] = offset;
            offset += counts[value];
        }
        for (uint32_t index : m_Order)
        {
            const uint32_t byte = (SortableKey(keys[index]) >> (8 * pass)) & 0xFF;
            // Equal bytes keep their order, which preserves the work of earlier passes.
            m_Scratch[m_Offsets[byte]++] = index;
        }
        m_Order.swap(m_Scratch);
    }
    return m_Order;
}
