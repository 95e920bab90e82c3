#pragma once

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
    void SkipBits(int bits);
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
    void WriteBits(const uint8_t* source, int bits, bool rightAligned = true);
    void WriteBytes(const void* source, int count);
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
    bool ReadBits(uint8_t* target, int bits, bool rightAligned = true);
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
        if (bits > 0 && (!m_OwnsData || (int64_t(m_BitsUsed) + bits + 7) / 8 > (int64_t(m_BitsAllocated) + 7) / 8))
            Grow(bits);
        else if (bits > 0 && m_BitsUsed + bits > m_BitsAllocated)
            m_BitsAllocated = m_BitsUsed + bits;
    }
    void Grow(int bits);
    void FreeHeap();
    void WriteBitsFast(uint64_t sequence, int bits);
    uint64_t PeekBitsFast(int bits) const;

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
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (sizeof(T) <= 7)
    {
        uint64_t sequence = 0;
        std::memcpy(&sequence, bytes, sizeof(T));
        WriteBitsFast(__builtin_bswap64(sequence), int(sizeof(T)) * 8);
    }
    else
    {
        WriteBits(bytes, int(sizeof(T)) * 8, true);
    }
}

template <typename T> bool BitBuffer::Read(T& outValue)
{
    static_assert(kIsValue<T>, "typed reads take integers and floats");
    constexpr int kBits = int(sizeof(T)) * 8;
    if constexpr (sizeof(T) <= 7)
    {
        if (GetUnreadBits() < kBits)
            return false;
        const uint64_t sequence = __builtin_bswap64(PeekBitsFast(kBits));
        std::memcpy(&outValue, &sequence, sizeof(T));
        m_ReadOffset += kBits;
        return true;
    }
    else
    {
        uint8_t bytes[sizeof(T)];
        if (!ReadBits(bytes, kBits, true))
            return false;
        std::memcpy(&outValue, bytes, sizeof(T));
        return true;
    }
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
