/*
 * Records numbers as sorted inclusive ranges that neither overlap nor touch, merging neighbours as
 * gaps close and dropping ranges from the low end.
 */
#include "Runtime/Transport/AckRangeList.h"

#include <algorithm>

void AckRangeList::Add(uint32_t number)
{
    // The first range that ends at or after the number.
    auto next = std::lower_bound(m_Ranges.begin(), m_Ranges.end(), number,
                                 [](const AckRange& range, uint32_t n) { return range.max < n; });
    if (next != m_Ranges.end() && next->min <= number)
        return;
    const bool joinsPrevious = next != m_Ranges.begin() && (next - 1)->max + 1 == number;
    // The next range starts above the number here, so its min is at least 1 and the subtraction
    // cannot wrap. Adding 4 to 1-3 and 5-7 joins both into 1-7.
    const bool joinsNext = next != m_Ranges.end() && next->min - 1 == number;
    if (joinsPrevious && joinsNext)
    {
        (next - 1)->max = next->max;
        m_Ranges.erase(next);
    }
    else if (joinsPrevious)
        (next - 1)->max = number;
    else if (joinsNext)
        next->min = number;
    else
        m_Ranges.insert(next, {number, number});
}

void AckRangeList::RemoveFront(int count)
{
    // A count beyond the number of ranges empties the list.
    m_Ranges.erase(m_Ranges.begin(), m_Ranges.begin() + std::min(count, GetCount()));
}
