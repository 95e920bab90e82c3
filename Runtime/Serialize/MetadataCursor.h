#pragma once

#include "Runtime/Serialize/SwapEndianBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Walks a serialized file's metadata in memory, in the byte order the file
// names. Every read tests the end first, so metadata shorter than its counts
// and texts announce fails instead of being read past. The cursor is the
// caller's, so nested readers (the type-tree parser) move the same position.
class MetadataCursor
{
public:
    MetadataCursor(const uint8_t*& cursor, const uint8_t* end, bool swapped)
        : m_Cursor(cursor)
        , m_End(end)
        , m_Swapped(swapped)
    {
    }

    template <class T> bool Read(T& value)
    {
        if (m_End - m_Cursor < static_cast<ptrdiff_t>(sizeof(T)))
            return false;
        std::memcpy(&value, m_Cursor, sizeof(T));
        if (m_Swapped)
            SwapEndianBytes(value);
        m_Cursor += sizeof(T);
        return true;
    }

    bool Skip(ptrdiff_t count)
    {
        if (count < 0 || m_End - m_Cursor < count)
            return false;
        m_Cursor += count;
        return true;
    }

    bool ReadZeroTerminated(std::string& text)
    {
        const void* zero = std::memchr(m_Cursor, 0, static_cast<size_t>(m_End - m_Cursor));
        if (zero == nullptr)
            return false;
        const uint8_t* stop = static_cast<const uint8_t*>(zero);
        text.assign(reinterpret_cast<const char*>(m_Cursor), static_cast<size_t>(stop - m_Cursor));
        m_Cursor = stop + 1;
        return true;
    }

    // A count of elements that take at least minimumSize bytes each must fit
    // in what is left.
    bool Fits(int64_t count, int64_t minimumSize) const { return count * minimumSize <= m_End - m_Cursor; }

    const uint8_t*& Position() { return m_Cursor; }
    const uint8_t* End() const { return m_End; }

private:
    const uint8_t*& m_Cursor;
    const uint8_t* m_End;
    bool m_Swapped;
};
