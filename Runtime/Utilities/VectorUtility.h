#pragma once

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
