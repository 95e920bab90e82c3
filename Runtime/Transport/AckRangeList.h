#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AckRange
{
    uint32_t min;
    uint32_t max;
    friend bool operator==(const AckRange&, const AckRange&) = default;
};

// The message numbers received that still have to be acknowledged, as
// sorted ranges that never touch or overlap: a number next to a range
// widens it, one that closes a gap joins two.
class AckRangeList
{
public:
    void Add(uint32_t number);
    // Drops the first `count` ranges (the ones a datagram carried).
    void RemoveFront(int count);
    void Clear() { m_Ranges.clear(); }

    bool IsEmpty() const { return m_Ranges.empty(); }
    int GetCount() const { return int(m_Ranges.size()); }
    const AckRange& operator[](int i) const { return m_Ranges[size_t(i)]; }

private:
    std::vector<AckRange> m_Ranges;
};
