#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A stable sort of 32-bit keys, taken as signed, that answers the sorted
// order of the key indices instead of moving the keys. Each sort starts from
// the order the previous one left (index order at first, or when the key
// count changes), so sorting by k1, then k2, then k3 orders by k3, then k2,
// then k1.
class RadixSorter
{
public:
    // The order after sorting keys[0..count); valid until the next call.
    const std::vector<uint32_t>& Sort(const uint32_t* keys, size_t count);
    const std::vector<uint32_t>& GetOrder() const { return m_Order; }
    // The next sort starts from index order again.
    void ResetOrder();

private:
    bool IsSortedInCurrentOrder(const uint32_t* keys) const;

    std::vector<uint32_t> m_Order;
    std::vector<uint32_t> m_Scratch;
    // Counters of the four byte passes, allocated once.
    std::vector<uint32_t> m_Counts = std::vector<uint32_t>(4 * 256);
    std::vector<uint32_t> m_Offsets = std::vector<uint32_t>(256);
};
