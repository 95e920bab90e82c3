#pragma once

#include "Runtime/Transport/WordPrefix.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

// The growable bit stream every transport message, datagram and engine
// message is written to and read from.
//
// Bit i of the stream is bit (7 - i mod 8) of byte i / 8: the first bit
// written is the most significant bit of byte 0. Multi-byte values go in the
// machine's memory order (lowest byte first), each byte most significant bit
// first, so a value may start at any bit.
//
// Streams up to 256 bytes live in a buffer inside the object and never touch
// the heap; beyond that the buffer doubles. Reads report failure by their
// result and leave the read position where the last whole step left it;
// writes cannot fail (running out of memory ends the process).
class BitBuffer
{
public:
    static constexpr int kInlineBytes = 256;
    // Up to 56 bits move through one 64-bit window: the bits to write or
    // read stand at its top, first bit highest, which is the stream's own
    // order once the window's bytes are stored most significant first.
    static constexpr int kWindowBits = 56;

    // Empty, on the inline buffer (2048 bits).
    BitBuffer();
    // Room for initialBytes: a heap buffer above 256 bytes, else the inline one.
    explicit BitBuffer(int initialBytes);
    // Over `length` existing bytes, all of them content. Without copy the
    // stream reads the caller's bytes in place and never frees them (the bytes
    // must outlive it; a write first moves the content into memory of the
    // stream's own); with copy it owns a copy.
    BitBuffer(const uint8_t* data, int length, bool copy);
    ~BitBuffer();

    BitBuffer(const BitBuffer&) = delete;
    BitBuffer& operator=(const BitBuffer&) = delete;

    // Positions.
    void Reset() { m_BitsUsed = m_ReadOffset = 0; }
    void ResetRead() { m_ReadOffset = 0; }
    // Moves the write position (and so the length) within the capacity.
    void SetWritePosition(int bits);
    // Moves the read position on; past the end nothing is left to read.
    void SkipBits(int bits)
    {
        if (bits <= 0)
            return;
        // Saturates short of the largest int, so aligning stays in range.
        constexpr int kLargestOffset = INT_MAX - 7;
        m_ReadOffset = bits > kLargestOffset - m_ReadOffset ? kLargestOffset : m_ReadOffset + bits;
    }
    void AlignWrite() { m_BitsUsed = (m_BitsUsed + 7) & ~7; }
    void AlignRead() { m_ReadOffset = (m_ReadOffset + 7) & ~7; }

    int GetBitsUsed() const { return m_BitsUsed; }
    int GetBytesUsed() const { return (m_BitsUsed + 7) / 8; }
    int GetReadOffset() const { return m_ReadOffset; }
    int GetUnreadBits() const { return m_BitsUsed - m_ReadOffset; }
    int GetBitsAllocated() const { return m_BitsAllocated; }
    const uint8_t* GetData() const { return m_Data; }
    bool OwnsData() const { return m_OwnsData; }
    bool IsOnHeap() const { return m_Data != nullptr && m_Data != m_Inline && m_OwnsData; }

    // A new block with the used bytes (null when there are none); returns the
    // bits used.
    int CopyBytesOut(std::unique_ptr<uint8_t[]>& outBytes) const;

    // Writing.
    void WriteZeroBit();
    void WriteOneBit();
    void WriteBit(bool bit) { bit ? WriteOneBit() : WriteZeroBit(); }
    // `bits` bits from `source`, whole bytes first; of a last partial byte of
    // m bits, rightAligned takes the m low bits, otherwise the m high ones.
    void WriteBits(const uint8_t* source, int bits, bool rightAligned = true)
    {
        if (bits > 0 && bits <= kWindowBits)
            WriteBitsFast(GatherBits(source, bits, rightAligned), bits);
        else
            WriteBitsSlow(source, bits, rightAligned);
    }
    // The `bits` highest bits of `window`, highest first, for 1 to
    // kWindowBits bits: fields gathered in a register go out in one step,
    // without passing through memory a byte at a time.
    void WriteWindow(uint64_t window, int bits)
    {
        if (bits > 0 && bits <= kWindowBits)
            WriteBitsFast(window & (~uint64_t(0) << (64 - bits)), bits);
    }
    void WriteBytes(const void* source, int count)
    {
        // On a byte boundary with room the bytes go in as they are.
        if ((m_BitsUsed & 7) == 0 && count > 0 && m_OwnsData && count <= (m_BitsAllocated - m_BitsUsed) / 8)
        {
            std::memcpy(m_Data + (m_BitsUsed >> 3), source, size_t(count));
            m_BitsUsed += count * 8;
        }
        else
        {
            WriteBytesSlow(source, count);
        }
    }
    // For a writer that stores whole words in place: the byte holding the
    // write position, when the stream writes to memory of its own with
    // `bytes` bytes of room from that byte on; null otherwise (the writer
    // then goes through the calls above). The bits before the position in
    // that byte are content; AdvanceWrite moves the position over what the
    // writer stored, which must fit the room.
    uint8_t* GetWordRoom(int64_t bytes)
    {
        // Without a buffer nothing is allocated, so a caller asking for room
        // gets none.
        if (!m_OwnsData || (m_BitsAllocated >> 3) - (m_BitsUsed >> 3) < bytes)
            return nullptr;
        return m_Data + (m_BitsUsed >> 3);
    }
    void AdvanceWrite(int bits) { m_BitsUsed += bits; }
    void WriteAligned(const void* source, int count);
    // Copies up to `bits` bits from the other stream's read position,
    // advancing it; stops early when the other stream runs out.
    void WriteFromStream(BitBuffer& other, int bits);
    // An integer or float: all its bits, in memory order.
    template <typename T> void Write(T value);
    // The compressed form: leading bytes equal to 0x00 (unsigned) or 0xFF
    // (signed) cost one bit each. `bits` is a multiple of 8.
    void WritePacked(const uint8_t* value, int bits, bool isUnsigned);
    template <typename T> void WritePacked(T value);

    // Reading.
    bool ReadBit(bool& outBit);
    // Clears (bits + 7) / 8 target bytes, then fills them; a last partial
    // byte goes to the low bits when rightAligned. False for bits below 1 or
    // when fewer are left.
    bool ReadBits(uint8_t* target, int bits, bool rightAligned = true)
    {
        if (bits < 1 || bits > GetUnreadBits())
            return false;
        if (bits > kWindowBits)
            return ReadBitsSlow(target, bits, rightAligned);
        ScatterBits(PeekBitsFast(bits), bits, rightAligned, target);
        m_ReadOffset += bits;
        return true;
    }
    bool ReadBytes(void* target, int count);
    // Aligns the read position (even when the read then fails) and copies.
    bool ReadAligned(void* target, int count);
    template <typename T> bool Read(T& outValue);
    bool ReadPacked(uint8_t* target, int bits, bool isUnsigned);
    template <typename T> bool ReadPacked(T& outValue);

private:
    // Makes room for `bits` more bits at the write position.
    void Reserve(int bits)
    {
        if (int64_t(m_BitsUsed) + bits > m_BitsAllocated || !m_OwnsData)
            Grow(bits);
    }
    // Room past the capacity: within its last byte the capacity is raised,
    // beyond it the buffer grows.
    void Grow(int bits);
    void FreeHeap();
    void WriteBitsSlow(const uint8_t* source, int bits, bool rightAligned);
    void WriteBytesSlow(const void* source, int count);
    bool ReadBitsSlow(uint8_t* target, int bits, bool rightAligned);

    static uint64_t GatherBits(const uint8_t* source, int bits, bool rightAligned)
    {
        uint64_t window = 0;
        const int whole = bits >> 3;
        std::memcpy(&window, source, size_t(whole));
        window = __builtin_bswap64(window);
        const int partial = bits & 7;
        if (partial != 0)
        {
            const uint8_t last = rightAligned ? uint8_t(source[whole] << (8 - partial))
                                              : uint8_t(source[whole] & (0xFF << (8 - partial)));
            window |= uint64_t(last) << (56 - 8 * whole);
        }
        return window;
    }

    static void ScatterBits(uint64_t window, int bits, bool rightAligned, uint8_t* target)
    {
        const int partial = bits & 7;
        if (partial != 0 && rightAligned)
        {
            // The last partial byte goes to its low bits.
            const int whole = bits >> 3;
            const uint64_t lastMask = uint64_t(0xFF) << (56 - 8 * whole);
            window = (window & ~lastMask) | ((window & lastMask) >> (8 - partial));
        }
        const uint64_t stored = __builtin_bswap64(window);
        std::memcpy(target, &stored, size_t((bits + 7) >> 3));
    }

    void WriteBitsFast(uint64_t window, int bits)
    {
        Reserve(bits);
        const int offset = m_BitsUsed & 7;
        uint8_t* at = m_Data + (m_BitsUsed >> 3);
        uint64_t shifted = window >> offset;
        // Inside a byte the new bits join the ones already there.
        if (offset != 0)
            shifted |= uint64_t(*at) << 56;
        const uint64_t stored = __builtin_bswap64(shifted);
        // A whole word when the buffer has room, which is nearly always;
        // the bytes past the new content are not content.
        const int64_t room = (int64_t(m_BitsAllocated) + 7) / 8 - (m_BitsUsed >> 3);
        StoreWordPrefix(at, stored, room >= 8 ? 8 : (offset + bits + 7) >> 3);
        m_BitsUsed += bits;
    }

    uint64_t PeekBitsFast(int bits) const
    {
        const int offset = m_ReadOffset & 7;
        const uint8_t* at = m_Data + (m_ReadOffset >> 3);
        const int64_t content = GetBytesUsed() - (m_ReadOffset >> 3);
        const uint64_t loaded = LoadWordPrefix(at, content >= 8 ? 8 : (offset + bits + 7) >> 3);
        return (__builtin_bswap64(loaded) << offset) & (~uint64_t(0) << (64 - bits));
    }

    template <typename T>
    static constexpr bool kIsValue = std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && sizeof(T) <= 8;

    int m_BitsUsed = 0;
    int m_BitsAllocated = kInlineBytes * 8;
    int m_ReadOffset = 0;
    uint8_t* m_Data = m_Inline;
    bool m_OwnsData = true;
    uint8_t m_Inline[kInlineBytes];
};

// Typed values go through a 64-bit window: the value's bytes in memory order
// become the window's bytes from the most significant down, which is exactly
// the order the stream keeps them in.
template <typename T> void BitBuffer::Write(T value)
{
    static_assert(kIsValue<T>, "typed writes take integers and floats");
    constexpr int kBits = int(sizeof(T)) * 8;
    if ((m_BitsUsed & 7) == 0)
    {
        // On a byte boundary the value's bytes are the stream's bytes.
        Reserve(kBits);
        std::memcpy(m_Data + (m_BitsUsed >> 3), &value, sizeof(T));
        m_BitsUsed += kBits;
    }
    else if constexpr (kBits <= kWindowBits)
    {
        uint64_t window = 0;
        std::memcpy(&window, &value, sizeof(T));
        WriteBitsFast(__builtin_bswap64(window), kBits);
    }
    else
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        WriteBitsSlow(bytes, kBits, true);
    }
}

template <typename T> bool BitBuffer::Read(T& outValue)
{
    static_assert(kIsValue<T>, "typed reads take integers and floats");
    constexpr int kBits = int(sizeof(T)) * 8;
    if (GetUnreadBits() < kBits)
        return false;
    if ((m_ReadOffset & 7) == 0)
    {
        std::memcpy(&outValue, m_Data + (m_ReadOffset >> 3), sizeof(T));
    }
    else if constexpr (kBits <= kWindowBits)
    {
        const uint64_t window = __builtin_bswap64(PeekBitsFast(kBits));
        std::memcpy(&outValue, &window, sizeof(T));
    }
    else
    {
        uint8_t bytes[sizeof(T)];
        ReadBitsSlow(bytes, kBits, true);
        std::memcpy(&outValue, bytes, sizeof(T));
        return true;
    }
    m_ReadOffset += kBits;
    return true;
}

template <typename T> void BitBuffer::WritePacked(T value)
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "packed writes take integers");
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    WritePacked(bytes, int(sizeof(T)) * 8, std::is_unsigned_v<T>);
}

template <typename T> bool BitBuffer::ReadPacked(T& outValue)
{
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "packed reads take integers");
    uint8_t bytes[sizeof(T)] = {};
    if (!ReadPacked(bytes, int(sizeof(T)) * 8, std::is_unsigned_v<T>))
        return false;
    std::memcpy(&outValue, bytes, sizeof(T));
    return true;
}
