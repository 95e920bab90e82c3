/*
 * Keeps bytes in one contiguous buffer with separate read and write positions, so data can be
 * appended and then read back. Typed stores and reads pass a value's raw bytes through StoreBuffer
 * and ReadBuffer, where the positions advance. The read position stays at or below the write
 * position.
 */
#include "Backends/Physics/CookingMemoryStream.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
constexpr size_t kGrowthStep = 4096;
} // namespace

CookingMemoryStream::CookingMemoryStream(const uint8_t* buffer, size_t size)
    : m_Capacity(size)
{
    if (buffer != nullptr)
    {
        m_Data = buffer;
        // A borrowed buffer is read as it stands.
        m_WritePosition = size;
        return;
    }
    if (size > 0)
        m_Owned = std::make_unique<uint8_t[]>(size);
    m_Data = m_Owned.get();
}

template <class T> T CookingMemoryStream::ReadValue()
{
    // Zeroed first because ReadBuffer's answer is dropped: a failed read leaves this 0 as the
    // result.
    T value{};
    ReadBuffer(&value, sizeof(T));
    return value;
}

uint8_t CookingMemoryStream::ReadByte()
{
    return ReadValue<uint8_t>();
}
uint16_t CookingMemoryStream::ReadWord()
{
    return ReadValue<uint16_t>();
}
uint32_t CookingMemoryStream::ReadDword()
{
    return ReadValue<uint32_t>();
}
float CookingMemoryStream::ReadFloat()
{
    return ReadValue<float>();
}
double CookingMemoryStream::ReadDouble()
{
    return ReadValue<double>();
}

// The check subtracts the positions rather than adding n to one, so a huge n cannot wrap round and
// pass.
bool CookingMemoryStream::ReadBuffer(void* destination, size_t n)
{
    // Only bytes that were written are handed out: the capacity beyond them
    // holds nothing anyone put there.
    if (n > m_WritePosition - m_ReadPosition)
        return false;
    if (n > 0)
        std::memcpy(destination, m_Data + m_ReadPosition, n);
    m_ReadPosition += n;
    return true;
}

void CookingMemoryStream::StoreByte(uint8_t value)
{
    StoreBuffer(&value, sizeof(value));
}
void CookingMemoryStream::StoreWord(uint16_t value)
{
    StoreBuffer(&value, sizeof(value));
}
void CookingMemoryStream::StoreDword(uint32_t value)
{
    StoreBuffer(&value, sizeof(value));
}
void CookingMemoryStream::StoreFloat(float value)
{
    StoreBuffer(&value, sizeof(value));
}
void CookingMemoryStream::StoreDouble(double value)
{
    StoreBuffer(&value, sizeof(value));
}

void CookingMemoryStream::StoreBuffer(const void* source, size_t n)
{
    // An owned stream of size 0 has allocated nothing yet, so its null m_Data must pass here.
    if (m_Data != nullptr && m_Owned == nullptr)
    {
        ErrorString("CookingMemoryStream: a stream over a borrowed buffer is only read");
        return;
    }
    if (m_WritePosition + n >= m_Capacity)
    {
        // Either choice is at least n, so one growth is enough: 10 bytes add 4096, 5000 bytes add
        // 10000.
        const size_t growth = n > kGrowthStep ? 2 * n : kGrowthStep;
        auto grown = std::make_unique<uint8_t[]>(m_Capacity + growth);
        if (m_WritePosition > 0)
            std::memcpy(grown.get(), m_Owned.get(), m_WritePosition);
        // Frees the old buffer, so the copy comes first; pointers taken from GetData before are
        // dangling afterwards.
        m_Owned = std::move(grown);
        m_Data = m_Owned.get();
        m_Capacity += growth;
    }
    if (n > 0)
        std::memcpy(m_Owned.get() + m_WritePosition, source, n);
    m_WritePosition += n;
}
