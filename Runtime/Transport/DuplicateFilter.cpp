#include "Runtime/Transport/DuplicateFilter.h"

#include <bit>

namespace
{
constexpr size_t kStartCapacity = 512;
constexpr uint32_t kBehind = 0x80000000;
} // namespace

DuplicateFilter::Verdict DuplicateFilter::Check(uint32_t number) const
{
    const uint32_t d = number - m_Base;
    if (d > kBehind)
        return m_Base - number > kMaxAhead ? Verdict::TooFarBehind : Verdict::Duplicate;
    if (d > kMaxAhead)
        return Verdict::TooFarAhead;
    if (d < uint32_t(m_Length) && m_Ring[(m_Head + d) & (m_Ring.size() - 1)] == 0)
        return Verdict::Duplicate;
    return Verdict::New;
}

DuplicateFilter::Verdict DuplicateFilter::Accept(uint32_t number, uint64_t now, uint64_t giveUpTime)
{
    const Verdict verdict = Check(number);
    if (verdict != Verdict::New)
        return verdict;
    if (m_Ring.empty())
        m_Ring.assign(kStartCapacity, 0);
    const uint32_t d = number - m_Base;
    if (d == 0)
    {
        if (m_Length > 0)
            PopHead();
        else
            ++m_Base;
    }
    else if (d >= uint32_t(m_Length))
    {
        while (uint32_t(m_Length) < d)
            Append(giveUpTime);
        Append(0);
    }
    else
    {
        At(int(d)) = 0;
    }
    while (m_Length > 0 && (At(0) == 0 || At(0) <= now))
        PopHead();
    if (m_Ring.size() > kStartCapacity && size_t(m_Length) * 3 < m_Ring.size())
        Resize(std::bit_ceil(size_t(m_Length) + 1));
    return Verdict::New;
}

void DuplicateFilter::Clear()
{
    m_Base = 0;
    m_Ring.clear();
    m_Ring.shrink_to_fit();
    m_Head = 0;
    m_Length = 0;
}

void DuplicateFilter::PopHead()
{
    m_Head = (m_Head + 1) & (m_Ring.size() - 1);
    --m_Length;
    ++m_Base;
}

void DuplicateFilter::Append(uint64_t entry)
{
    if (size_t(m_Length) == m_Ring.size())
        Resize(m_Ring.size() * 2);
    At(m_Length) = entry;
    ++m_Length;
}

void DuplicateFilter::Resize(size_t capacity)
{
    std::vector<uint64_t> ring(capacity, 0);
    for (int i = 0; i < m_Length; ++i)
        ring[size_t(i)] = At(i);
    m_Ring.swap(ring);
    m_Head = 0;
}
