#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

// A vector that keeps up to InlineCount elements inside itself and takes a
// heap block only when it grows past them; size and capacity are 32 bits.
// It costs 8 bytes plus the larger of its inline elements and a pointer: for
// the short lists that very many objects hold each (a game object's
// components, a transform's children), where a std::vector costs 24 bytes
// and a heap block with its header even for a single element.
//
// Elements are plain values: copied, never destroyed one by one. Growing
// past the inline elements or the block moves them, so pointers, references
// and iterators into the vector become invalid, as with std::vector; clear()
// keeps the block.
template <class T, uint32_t InlineCount = 1> class InlineVector
{
    static_assert(InlineCount >= 1, "an inline vector holds at least one element inside itself");
    static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copy_constructible_v<T>,
                  "elements are plain values: copied bytewise and never destroyed one by one");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

public:
    using value_type = T;
    using size_type = size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = T*;
    using const_iterator = const T*;

    InlineVector() noexcept {}
    InlineVector(std::initializer_list<T> values)
    {
        reserve(values.size());
        std::uninitialized_copy(values.begin(), values.end(), data());
        m_Size = static_cast<uint32_t>(values.size());
    }
    InlineVector(const InlineVector& other)
    {
        reserve(other.size());
        std::uninitialized_copy(other.begin(), other.end(), data());
        m_Size = other.m_Size;
    }
    InlineVector(InlineVector&& other) noexcept { TakeFrom(other); }
    InlineVector& operator=(const InlineVector& other)
    {
        if (this != &other)
        {
            m_Size = 0;
            reserve(other.size());
            std::uninitialized_copy(other.begin(), other.end(), data());
            m_Size = other.m_Size;
        }
        return *this;
    }
    InlineVector& operator=(InlineVector&& other) noexcept
    {
        if (this != &other)
        {
            ReleaseBlock();
            TakeFrom(other);
        }
        return *this;
    }
    ~InlineVector() { ReleaseBlock(); }

    size_t size() const { return m_Size; }
    size_t capacity() const { return m_Capacity; }
    bool empty() const { return m_Size == 0; }
    // Whether the elements live inside the vector (no heap block).
    bool IsInline() const { return m_Capacity == InlineCount; }

    T* data() { return IsInline() ? m_Storage.inlineElements : m_Storage.block; }
    const T* data() const { return IsInline() ? m_Storage.inlineElements : m_Storage.block; }
    iterator begin() { return data(); }
    iterator end() { return data() + m_Size; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_Size; }

    // An index is below the capacity; saying so lets the compiler see that an
    // index past the inline elements never reads them.
    T& operator[](size_t index)
    {
        if (index >= m_Capacity)
            __builtin_unreachable();
        return data()[index];
    }
    const T& operator[](size_t index) const
    {
        if (index >= m_Capacity)
            __builtin_unreachable();
        return data()[index];
    }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[m_Size - 1]; }
    const T& back() const { return data()[m_Size - 1]; }

    void reserve(size_t count)
    {
        if (count > m_Capacity)
            MoveToBlock(count);
    }

    void push_back(const T& value)
    {
        if (m_Size == m_Capacity)
        {
            // value may be one of the elements: copy it before they move.
            const T copy(value);
            MoveToBlock(GrownCapacity(size_t(m_Size) + 1));
            ::new (static_cast<void*>(data() + m_Size)) T(copy);
        }
        else
        {
            ::new (static_cast<void*>(data() + m_Size)) T(value);
        }
        ++m_Size;
    }
    void pop_back() { --m_Size; }
    void clear() { m_Size = 0; }

    // New elements are value-initialised; a vector growing from empty takes
    // exactly count, as a read of a stored list does.
    void resize(size_t count)
    {
        if (count > m_Capacity)
            MoveToBlock(m_Size == 0 ? count : GrownCapacity(count));
        T* elements = data();
        for (size_t i = m_Size; i < count; ++i)
            ::new (static_cast<void*>(elements + i)) T();
        m_Size = static_cast<uint32_t>(count);
    }

    iterator insert(const_iterator position, const T& value)
    {
        const size_t index = static_cast<size_t>(position - begin());
        push_back(value);
        T* elements = data();
        std::rotate(elements + index, elements + m_Size - 1, elements + m_Size);
        return elements + index;
    }
    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last)
    {
        T* elements = data();
        const size_t from = static_cast<size_t>(first - elements);
        const size_t to = static_cast<size_t>(last - elements);
        std::copy(elements + to, elements + m_Size, elements + from);
        m_Size -= static_cast<uint32_t>(to - from);
        return elements + from;
    }

    // Removes every element the predicate accepts, keeping the order of the
    // rest; the number removed.
    template <class Predicate> friend size_t erase_if(InlineVector& vector, Predicate predicate)
    {
        const iterator kept = std::remove_if(vector.begin(), vector.end(), predicate);
        const size_t removed = static_cast<size_t>(vector.end() - kept);
        vector.erase(kept, vector.end());
        return removed;
    }

private:
    // Doubling, as std::vector grows; sizes are 32 bits.
    size_t GrownCapacity(size_t needed) const
    {
        const size_t doubled = size_t(m_Capacity) * 2;
        return std::min<size_t>(std::max(needed, doubled), std::numeric_limits<uint32_t>::max());
    }

    // Moves the elements into a block of exactly count elements.
    void MoveToBlock(size_t count)
    {
        T* block = std::allocator<T>().allocate(count);
        std::uninitialized_copy(begin(), end(), block);
        ReleaseBlock();
        m_Storage.block = block;
        m_Capacity = static_cast<uint32_t>(count);
    }

    void ReleaseBlock()
    {
        if (!IsInline())
            std::allocator<T>().deallocate(m_Storage.block, m_Capacity);
        m_Capacity = InlineCount;
    }

    // other's elements or block become ours; other is left empty and inline.
    void TakeFrom(InlineVector& other)
    {
        m_Size = other.m_Size;
        m_Capacity = other.m_Capacity;
        if (other.IsInline())
            std::uninitialized_copy(other.begin(), other.end(), m_Storage.inlineElements);
        else
            m_Storage.block = other.m_Storage.block;
        other.m_Size = 0;
        other.m_Capacity = InlineCount;
    }

    union Storage
    {
        // The block pointer starts null so that no path the compiler cannot
        // rule out reads it uninitialised.
        Storage()
            : block(nullptr)
        {
        }
        T inlineElements[InlineCount];
        T* block;
    } m_Storage;
    uint32_t m_Size = 0;
    uint32_t m_Capacity = InlineCount;
};
