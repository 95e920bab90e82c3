/*
 * Decides whether a message number is new, using a ring of entries from the base on and a sorted
 * list of given-up ranges below it. Accept relies on Check for the verdict, records the number,
 * then pops the entries at the head that have arrived or expired. PopHead moves the base and turns
 * each expired entry into part of a given-up range, from which a late arrival is later taken out.
 */
#include "Runtime/Transport/DuplicateFilter.h"

#include <algorithm>
#include <bit>

namespace
{
constexpr size_t kStartCapacity = 512;
constexpr uint32_t kBehind = 0x80000000;
} // namespace

std::vector<DuplicateFilter::Range>::const_iterator DuplicateFilter::FindGivenUp(uint32_t number) const
{
    // By their distance below the base, farthest first: the base moving on
    // keeps that order, and the numbers' wrap-around does not disturb it.
    const uint32_t behind = m_Base - number;
    // Skips the ranges that end below the number. With base 100 and ranges 10-20 and 40-50, number
    // 45 is 55 behind: 10-20 ends 80 behind and is skipped, 40-50 ends 50 behind and starts 60
    // behind, so it holds 45.
    const auto found = std::partition_point(m_GivenUp.begin(), m_GivenUp.end(),
                                            [&](const Range& range) { return m_Base - range.last > behind; });
    return found != m_GivenUp.end() && m_Base - found->first >= behind ? found : m_GivenUp.end();
}

void DuplicateFilter::TakeGivenUp(uint32_t number)
{
    const auto found = m_GivenUp.begin() + (FindGivenUp(number) - m_GivenUp.cbegin());
    if (found == m_GivenUp.end())
        return;
    if (found->first == found->last)
        m_GivenUp.erase(found);
    else if (number == found->first)
        ++found->first;
    else if (number == found->last)
        --found->last;
    else
    {
        // Taking 15 out of 10-20 leaves 10-14 and 16-20. The extra range can exceed the limit, and
        // then the oldest is forgotten.
        const Range after{number + 1, found->last};
        found->last = number - 1;
        m_GivenUp.insert(found + 1, after);
        if (m_GivenUp.size() > kGivenUpRanges)
            m_GivenUp.erase(m_GivenUp.begin());
    }
}

DuplicateFilter::Verdict DuplicateFilter::Check(uint32_t number) const
{
    // Unsigned distance: a number below the base wraps to a huge value, so 97 with base 100 gives
    // 0xFFFFFFFD, above kBehind.
    const uint32_t d = number - m_Base;
    if (d > kBehind && FindGivenUp(number) != m_GivenUp.end())
        return Verdict::New;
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
    if (d > kBehind)
    {
        TakeGivenUp(number);
        return Verdict::New;
    }
    if (d == 0)
    {
        if (m_Length > 0)
        {
            // Marked as arrived first, or PopHead would list it as given up.
            At(0) = 0;
            PopHead();
        }
        else
            ++m_Base;
    }
    else if (d >= uint32_t(m_Length))
    {
        // With base 100, an empty ring and number 103, this adds expiry entries for 100 to 102,
        // then the 0 for 103.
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
    // Shrinks once less than a third is used: 600 entries in 2048 slots move to 1024. The size
    // stays a power of two because At masks with it.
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
    m_GivenUp.clear();
}

void DuplicateFilter::PopHead()
{
    if (At(0) != 0)
    {
        if (!m_GivenUp.empty() && m_GivenUp.back().last + 1 == m_Base)
            m_GivenUp.back().last = m_Base;
        else
            m_GivenUp.push_back({m_Base, m_Base});
        // Numbers in a forgotten range are no longer taken as new if they arrive late.
        if (m_GivenUp.size() > kGivenUpRanges)
            m_GivenUp.erase(m_GivenUp.begin());
    }
    m_Head = (m_Head + 1) & (m_Ring.size() - 1);
    --m_Length;
    ++m_Base;
}

void DuplicateFilter::Append(uint64_t entry)
{
    // Accept has given the ring its start size by now; doubling an empty one would leave it empty.
    if (size_t(m_Length) == m_Ring.size())
        Resize(m_Ring.size() * 2);
    At(m_Length) = entry;
    ++m_Length;
}

void DuplicateFilter::Resize(size_t capacity)
{
    // Copies in logical order through the old head, so the head may become 0 only after the swap.
    // The capacity must be at least m_Length.
    std::vector<uint64_t> ring(capacity, 0);
    for (int i = 0; i < m_Length; ++i)
        ring[size_t(i)] = At(i);
    m_Ring.swap(ring);
    m_Head = 0;
}
