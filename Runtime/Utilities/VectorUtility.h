#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

// Releases a vector's storage (size and capacity 0).
template <class T> void FreeVector(std::vector<T>& vector)
{
    std::vector<T>().swap(vector);
}

// Makes the vector hold exactly n elements with capacity exactly n; new
// elements are value-initialised. Used before reading n elements from a file,
// so arrays read from files never keep slack.
template <class T> void ResizeTrimmed(std::vector<T>& vector, size_t n)
{
    if (n == vector.size())
        return;
    if (n > vector.size())
    {
        if (vector.capacity() == n)
        {
            vector.resize(n);
            return;
        }
        std::vector<T> grown;
        grown.reserve(n);
        grown.assign(vector.begin(), vector.end());
        grown.resize(n);
        vector.swap(grown);
        return;
    }
    std::vector<T> trimmed(vector.begin(), vector.begin() + static_cast<std::ptrdiff_t>(n));
    vector.swap(trimmed);
}

// Sorts integers ascending. Values a counter handed out (the instance ids of
// one load) lie close together: when they span at most a few times their
// number and none repeats, a bit per value of their span sorts them in linear
// time; anything else goes to std::sort.
template <class T> void SortIntegers(std::vector<T>& values)
{
    static_assert(std::is_integral_v<T> && sizeof(T) <= 4);
    constexpr size_t kValuesPerBit = 8;
    if (values.size() < 64)
    {
        std::sort(values.begin(), values.end());
        return;
    }
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    const int64_t low = *lowest;
    const uint64_t span = uint64_t(int64_t(*highest) - low) + 1;
    if (span > values.size() * kValuesPerBit)
    {
        std::sort(values.begin(), values.end());
        return;
    }
    std::vector<uint64_t> seen(size_t((span + 63) / 64), 0);
    for (T value : values)
    {
        const uint64_t at = uint64_t(int64_t(value) - low);
        seen[at / 64] |= uint64_t(1) << (at % 64);
    }
    size_t distinct = 0;
    for (uint64_t word : seen)
        distinct += size_t(std::popcount(word));
    if (distinct != values.size())
    {
        std::sort(values.begin(), values.end());
        return;
    }
    size_t out = 0;
    for (size_t word = 0; word < seen.size(); ++word)
    {
        for (uint64_t bits = seen[word]; bits != 0; bits &= bits - 1)
            values[out++] = T(low + int64_t(word * 64 + size_t(std::countr_zero(bits))));
    }
}
