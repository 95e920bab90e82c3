#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

// A byte buffer records are appended to and read back by byte offset. An
// append that does not fit moves the contents into a buffer twice as large
// (or twice the needed size when that is still too small), so records are
// never held by pointer across an append. Records must be trivially copyable
// and a multiple of 8 bytes, which keeps every one aligned.
class GrowableBuffer
{
public:
    explicit GrowableBuffer(size_t capacity)
        : m_Data(std::make_unique<uint64_t[]>(WordsFor(capacity)))
        , m_Capacity(WordsFor(capacity) * sizeof(uint64_t))
    {
    }

    size_t GetSize() const { return m_Size; }
    size_t GetCapacity() const { return m_Capacity; }
    // Only ever back to an earlier size.
    void SetSize(size_t size) { m_Size = size < m_Size ? size : m_Size; }
    void Clear() { m_Size = 0; }

    // Room for a new T at the end, zero-filled; answers its offset.
    template <class T> size_t Append()
    {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(uint64_t) == 0);
        const size_t offset = m_Size;
        Reserve(m_Size + sizeof(T));
        std::memset(Bytes() + offset, 0, sizeof(T));
        m_Size += sizeof(T);
        return offset;
    }
    template <class T> size_t Append(const T& value)
    {
        const size_t offset = Append<T>();
        std::memcpy(Bytes() + offset, &value, sizeof(T));
        return offset;
    }

    // Valid until the next append.
    template <class T> T& At(size_t offset) { return *std::launder(reinterpret_cast<T*>(Bytes() + offset)); }
    template <class T> const T& At(size_t offset) const
    {
        return *std::launder(reinterpret_cast<const T*>(Bytes() + offset));
    }

private:
    static size_t WordsFor(size_t bytes) { return (bytes + sizeof(uint64_t) - 1) / sizeof(uint64_t); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(m_Data.get()); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(m_Data.get()); }

    void Reserve(size_t needed)
    {
        if (needed <= m_Capacity)
            return;
        size_t capacity = m_Capacity * 2;
        if (capacity < needed)
            capacity = needed * 2;
        auto data = std::make_unique<uint64_t[]>(WordsFor(capacity));
        std::memcpy(data.get(), m_Data.get(), m_Size);
        m_Data = std::move(data);
        m_Capacity = WordsFor(capacity) * sizeof(uint64_t);
    }

    std::unique_ptr<uint64_t[]> m_Data;
    size_t m_Capacity;
    size_t m_Size = 0;
};
