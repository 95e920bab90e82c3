#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// A vector kept in ascending order without duplicates.
template <class T> class SortedVectorSet
{
public:
    // (position, true) when inserted; (position of the equal value, false).
    std::pair<size_t, bool> Insert(const T& value)
    {
        auto it = std::lower_bound(m_Values.begin(), m_Values.end(), value);
        const size_t position = static_cast<size_t>(it - m_Values.begin());
        if (it != m_Values.end() && !(value < *it))
            return {position, false};
        m_Values.insert(it, value);
        return {position, true};
    }

    // position must be below Size().
    void EraseAt(size_t position) { m_Values.erase(m_Values.begin() + static_cast<std::ptrdiff_t>(position)); }

    bool Contains(const T& value) const { return std::binary_search(m_Values.begin(), m_Values.end(), value); }
    const std::vector<T>& GetValues() const { return m_Values; }
    size_t Size() const { return m_Values.size(); }

private:
    std::vector<T> m_Values;
};
