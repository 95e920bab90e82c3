/*
 * Implements the stream's storage and the paths its inline fast ones don't cover: single bits,
 * runs longer than the 64-bit window, and the packed integer form. Writes reserve room first, and
 * Grow then moves the content between borrowed, inline and heap memory as needed, while positions
 * stay plain bit counts that survive the move. Reads check the unread bits before touching memory.
 * Writers and readers mirror each other step by step, so a change to the layout on one side needs
 * the same change on the other.
 */
#include "Runtime/Transport/BitBuffer.h"

#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>

static_assert(std::endian::native == std::endian::little, "typed values are written in little-endian memory order");

namespace
{
int BytesForBits(int64_t bits)
{
    // Rounds up: 9 bits take 2 bytes. The 64-bit parameter lets Grow pass a doubled size that no
    // longer fits an int.
    return int((bits + 7) / 8);
}

// Growth past what an int can count is the same as running out of memory.
[[noreturn]] void OutOfMemory(int64_t bytes)
{
    std::fprintf(stderr, "BitBuffer: out of memory growing to %lld bytes\n", static_cast<long long>(bytes));
    std::abort();
}

uint8_t* Allocate(int64_t bytes)
{
    // Comes from malloc because Grow resizes it with realloc and FreeHeap releases it with free.
    uint8_t* memory = static_cast<uint8_t*>(std::malloc(size_t(bytes)));
    if (memory == nullptr)
        OutOfMemory(bytes);
    return memory;
}
} // namespace

BitBuffer::BitBuffer()
{
}

BitBuffer::BitBuffer(int initialBytes)
{
    if (initialBytes > kInlineBytes)
    {
        m_Data = Allocate(initialBytes);
        m_BitsAllocated = initialBytes * 8;
    }
}

BitBuffer::BitBuffer(const uint8_t* data, int length, bool copy)
{
    // A length whose bit count would overflow an int is treated as an empty stream.
    if (length < 0 || length > INT_MAX / 8)
        length = 0;
    m_BitsUsed = length * 8;
    m_BitsAllocated = length * 8;
    if (!copy)
    {
        // Borrowed: read in place, never written or freed.
        m_Data = const_cast<uint8_t*>(data);
        m_OwnsData = false;
        return;
    }
    if (length == 0)
    {
        // With no buffer and no capacity, the first write enters Grow, which switches to the
        // inline buffer.
        m_Data = nullptr;
        return;
    }
    if (length < kInlineBytes)
    {
        // The whole inline buffer counts as capacity, so appending to a short copy needs no growth
        // at once.
        m_BitsAllocated = kInlineBytes * 8;
    }
    else
    {
        m_Data = Allocate(length);
    }
    std::memcpy(m_Data, data, size_t(length));
}

BitBuffer::~BitBuffer()
{
    FreeHeap();
}

void BitBuffer::FreeHeap()
{
    if (IsOnHeap())
        std::free(m_Data);
}

void BitBuffer::Grow(int bits)
{
    if (bits <= 0)
        return;
    const int64_t needed = int64_t(m_BitsUsed) + bits;
    const int64_t wantedBits = 2 * needed;
    // Capacity is kept as an int of bits, so the doubled size must fit one: needing more than
    // 1073741823 bits ends the process.
    if (wantedBits > INT_MAX)
        OutOfMemory(BytesForBits(wantedBits));
    // Doubling can give a capacity that ends inside a byte: 2050 bits needed gives 4100, stored in
    // 513 bytes that hold 4104. The last 4 bits can be used without new memory.
    const bool fits = m_Data != nullptr && BytesForBits(needed) <= BytesForBits(m_BitsAllocated);
    if (IsOnHeap())
    {
        if (!fits)
        {
            uint8_t* grown = static_cast<uint8_t*>(std::realloc(m_Data, size_t(BytesForBits(wantedBits))));
            if (grown == nullptr)
                OutOfMemory(BytesForBits(wantedBits));
            m_Data = grown;
            m_BitsAllocated = int(wantedBits);
        }
    }
    else if (!fits || !m_OwnsData)
    {
        // The inline buffer, borrowed bytes or none yet: the content moves
        // into memory of the stream's own, the inline buffer while it fits.
        // Borrowed bytes are never written or reallocated.
        uint8_t* target = m_Inline;
        int allocated = kInlineBytes * 8;
        // 100 borrowed bytes plus 8 bits need 808 bits, doubled 1616 or 202 bytes, so they move
        // inline; 200 borrowed bytes would double to 402 and go to the heap.
        if (BytesForBits(wantedBits) > kInlineBytes)
        {
            target = Allocate(BytesForBits(wantedBits));
            allocated = int(wantedBits);
        }
        if (GetBytesUsed() > 0 && target != m_Data)
            std::memmove(target, m_Data, size_t(GetBytesUsed()));
        m_Data = target;
        m_OwnsData = true;
        m_BitsAllocated = allocated;
    }
    // Reached with too small a capacity only when the bits fit in the last allocated byte; no
    // memory moves.
    if (m_BitsAllocated < needed)
        m_BitsAllocated = int(needed);
}

void BitBuffer::SetWritePosition(int bits)
{
    if (bits < 0)
        bits = 0;
    m_BitsUsed = bits < m_BitsAllocated ? bits : m_BitsAllocated;
}

int BitBuffer::CopyBytesOut(std::unique_ptr<uint8_t[]>& outBytes) const
{
    const int bytes = GetBytesUsed();
    outBytes.reset(bytes > 0 ? new uint8_t[size_t(bytes)] : nullptr);
    if (bytes > 0)
        std::memcpy(outBytes.get(), m_Data, size_t(bytes));
    return m_BitsUsed;
}

void BitBuffer::WriteZeroBit()
{
    Reserve(1);
    // Only the first bit of a byte stores anything. Later zero bits rely on the byte having been
    // cleared when it was begun.
    if ((m_BitsUsed & 7) == 0)
        m_Data[m_BitsUsed >> 3] = 0;
    ++m_BitsUsed;
}

void BitBuffer::WriteOneBit()
{
    Reserve(1);
    const int offset = m_BitsUsed & 7;
    if (offset == 0)
        m_Data[m_BitsUsed >> 3] = 0x80;
    else
        m_Data[m_BitsUsed >> 3] |= uint8_t(0x80 >> offset);
    ++m_BitsUsed;
}

void BitBuffer::WriteBitsSlow(const uint8_t* source, int bits, bool rightAligned)
{
    if (bits <= 0)
        return;
    Reserve(bits);
    const int offset = m_BitsUsed & 7;
    if (offset == 0 && (bits & 7) == 0)
    {
        std::memcpy(m_Data + (m_BitsUsed >> 3), source, size_t(bits >> 3));
        m_BitsUsed += bits;
        return;
    }
    for (int left = bits; left > 0; ++source)
    {
        const int take = left < 8 ? left : 8;
        uint8_t value = *source;
        // Moves the bits of the last partial byte to its top: for 3 right-aligned bits, 0x05
        // becomes 0xA0.
        if (take < 8)
            value = rightAligned ? uint8_t(value << (8 - take)) : uint8_t(value & (0xFF << (8 - take)));
        uint8_t* at = m_Data + (m_BitsUsed >> 3);
        // The offset holds for the whole loop, because each step but the last advances by a full
        // byte.
        if (offset == 0)
        {
            *at = value;
        }
        else
        {
            *at |= uint8_t(value >> offset);
            // At offset 3, 0xB5 adds 0x16 to the current byte and starts the next with 0xA0. When
            // the bits end in the current byte the next one is left alone, as it may lie beyond
            // the reserved room.
            if (take > 8 - offset)
                at[1] = uint8_t(value << (8 - offset));
        }
        m_BitsUsed += take;
        left -= take;
    }
}

void BitBuffer::WriteBytesSlow(const void* source, int count)
{
    if (count <= 0)
        return;
    if (count > INT_MAX / 8)
        OutOfMemory(count);
    WriteBits(static_cast<const uint8_t*>(source), count * 8, true);
}

void BitBuffer::WriteAligned(const void* source, int count)
{
    AlignWrite();
    WriteBytes(source, count);
}

void BitBuffer::WriteFromStream(BitBuffer& other, int bits)
{
    bool bit = false;
    // The count is tested before reading, so no extra bit is taken from the other stream.
    for (int i = 0; i < bits && other.ReadBit(bit); ++i)
        WriteBit(bit);
}

void BitBuffer::WritePacked(const uint8_t* value, int bits, bool isUnsigned)
{
    const uint8_t fill = isUnsigned ? 0x00 : 0xFF;
    // Goes from the highest byte down. An unsigned 32-bit 5 costs 8 bits: three ones for the zero
    // bytes, a one for the empty high half, then 0101. 300 costs 19: two ones, a zero, then its
    // two low bytes.
    for (int k = bits / 8 - 1; k > 0; --k)
    {
        if (value[k] == fill)
        {
            WriteOneBit();
            continue;
        }
        WriteZeroBit();
        WriteBits(value, (k + 1) * 8, true);
        return;
    }
    // A signed value drops the high half only when it is all ones, so -3 takes 8 bits in 32-bit
    // form, while a signed 5 takes 33.
    const uint8_t shortHigh = isUnsigned ? 0x00 : 0xF0;
    if ((value[0] & 0xF0) == shortHigh)
    {
        WriteOneBit();
        WriteBits(value, 4, true);
    }
    else
    {
        WriteZeroBit();
        WriteBits(value, 8, true);
    }
}

bool BitBuffer::ReadBit(bool& outBit)
{
    if (m_ReadOffset >= m_BitsUsed)
        return false;
    outBit = (m_Data[m_ReadOffset >> 3] & (0x80 >> (m_ReadOffset & 7))) != 0;
    ++m_ReadOffset;
    return true;
}

bool BitBuffer::ReadBitsSlow(uint8_t* target, int bits, bool rightAligned)
{
    // The number of bits left is not checked here; callers have done so.
    std::memset(target, 0, size_t((bits + 7) / 8));
    const int offset = m_ReadOffset & 7;
    if (offset == 0 && (bits & 7) == 0)
    {
        std::memcpy(target, m_Data + (m_ReadOffset >> 3), size_t(bits >> 3));
        m_ReadOffset += bits;
        return true;
    }
    for (int left = bits; left > 0; ++target)
    {
        const uint8_t* at = m_Data + (m_ReadOffset >> 3);
        const int take = left < 8 ? left : 8;
        uint8_t value = uint8_t(*at << offset);
        // The next byte holds the rest only when the bits run into it.
        if (offset != 0 && take > 8 - offset)
            value |= uint8_t(at[1] >> (8 - offset));
        if (take < 8)
        {
            // Clears the bits that belong to whatever follows in the stream.
            value &= uint8_t(0xFF << (8 - take));
            if (rightAligned)
                value = uint8_t(value >> (8 - take));
        }
        *target = value;
        m_ReadOffset += take;
        left -= take;
    }
    return true;
}

bool BitBuffer::ReadBytes(void* target, int count)
{
    // Multiplies in 64 bits, so a huge count is refused instead of overflowing.
    if (count < 1 || int64_t(count) * 8 > GetUnreadBits())
        return false;
    return ReadBits(static_cast<uint8_t*>(target), count * 8, true);
}

bool BitBuffer::ReadAligned(void* target, int count)
{
    // Tested before aligning, so a count below 1 leaves the read position alone.
    if (count < 1)
        return false;
    AlignRead();
    return ReadBytes(target, count);
}

bool BitBuffer::ReadPacked(uint8_t* target, int bits, bool isUnsigned)
{
    const uint8_t fill = isUnsigned ? 0x00 : 0xFF;
    bool flag = false;
    for (int k = bits / 8 - 1; k > 0; --k)
    {
        if (!ReadBit(flag))
            return false;
        if (flag)
        {
            target[k] = fill;
            continue;
        }
        // The first zero flag ends the flags: bytes 0 to k follow in full, and those above k are
        // already filled.
        return ReadBits(target, (k + 1) * 8, true);
    }
    if (!ReadBit(flag))
        return false;
    if (!flag)
        return ReadBits(target, 8, true);
    uint8_t low = 0;
    if (!ReadBits(&low, 4, true))
        return false;
    // Puts back the high half the writer left out: a signed low half of 0x0D becomes 0xFD.
    target[0] = uint8_t(low | (isUnsigned ? 0x00 : 0xF0));
    return true;
}
