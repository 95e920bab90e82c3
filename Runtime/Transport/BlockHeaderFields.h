#pragma once

#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/WordPrefix.h"

#include <cstdint>
#include <cstring>

// The datagram format's block headers, written and read field by field with
// the bits kept in a register; the format's own code is the only user.
//
// A block header is a dozen small fields. They are gathered in (or taken
// from) one 64-bit window, which meets memory a whole word at a time at a few
// fixed points of the layout: after the channel of a sequenced block, after
// the isSplit bit of a split one, and after the split index. Each stretch
// between two such points is at most 53 bits, so with up to 7 bits of a
// partial byte before it, it always fits one word. The writer calls Flush and
// the readers Refill at exactly those points.

// The longest block header: number, reliability, channel, ordering index,
// isSplit, split id, two compressed u32 of 33 bits at most, and a
// compressed u16 of 17 bits at most.
inline constexpr int kLongestBlockHeaderBits = 32 + 3 + 5 + 32 + 1 + 16 + 33 + 33 + 17;
// What a header handled a word at a time may touch from the byte its first
// bit is in: the longest header after 7 bits of that byte, and a word past
// the byte the last stretch starts in.
inline constexpr int kBlockHeaderRoomBytes = (7 + kLongestBlockHeaderBits + 7) / 8 + 8;

// The stream's compressed form of an unsigned value of `bytes` bytes as one
// field: a 1 for each leading zero byte but the last, then a 0 and the
// bytes from the lowest on, or, when only the lowest byte is left, a 1 and
// its low half when its high half is zero, else a 0 and the byte.
struct PackedField
{
    uint64_t value;
    int bits;
};
constexpr PackedField PackField(uint32_t value, int bytes)
{
    uint64_t ones = 0;
    for (int k = bytes - 1; k > 0; --k)
    {
        if (((value >> (8 * k)) & 0xFF) != 0)
        {
            const int dataBits = 8 * (k + 1);
            const uint64_t sequence = __builtin_bswap32(value) >> (32 - dataBits);
            return {(ones << (dataBits + 1)) | sequence, bytes - 1 - k + 1 + dataBits};
        }
        ones = (ones << 1) | 1;
    }
    const int flags = bytes - 1;
    if ((value & 0xF0) == 0)
        return {(ones << 5) | 0x10 | (value & 0x0F), flags + 5};
    return {(ones << 9) | (value & 0xFF), flags + 9};
}

// Writes a block header into memory from bit `offset` (0 to 7) of the first
// byte on, the bits before it kept as the stream keeps them. Stores are whole
// words, so the memory needs kBlockHeaderRoomBytes of room; the bytes past
// the header's last bit are not content.
class BlockHeaderStore
{
public:
    BlockHeaderStore(uint8_t* at, int offset)
        : m_Start(at)
        , m_At(at)
        , m_Window(offset != 0 ? uint64_t(at[0]) << 56 : 0)
        , m_Count(offset)
        , m_Offset(offset)
    {
    }
    // The low `bits` bits of `value` (1 to 33), first bit highest.
    [[gnu::always_inline]] void Put(uint64_t value, int bits)
    {
        m_Window |= value << (64 - m_Count - bits);
        m_Count += bits;
    }
    // The first `bytes` bytes of `value` in memory order, as a typed write
    // or the stream's byte copies put them.
    [[gnu::always_inline]] void PutBytes(uint32_t value, int bytes)
    {
        Put(__builtin_bswap32(value) >> (32 - 8 * bytes), 8 * bytes);
    }
    [[gnu::always_inline]] void PutPacked(uint32_t value, int bytes)
    {
        const PackedField field = PackField(value, bytes);
        Put(field.value, field.bits);
    }
    // Stores the window; the bits of its last partial byte stay in it.
    [[gnu::always_inline]] void Flush()
    {
        const uint64_t stored = __builtin_bswap64(m_Window);
        std::memcpy(m_At, &stored, 8);
        const int whole = m_Count >> 3;
        m_At += whole;
        m_Window <<= 8 * whole;
        m_Count &= 7;
    }
    // Stores what is left; returns the header's length in bits.
    [[gnu::always_inline]] int Finish()
    {
        Flush();
        return int(m_At - m_Start) * 8 + m_Count - m_Offset;
    }

private:
    uint8_t* m_Start;
    uint8_t* m_At;
    uint64_t m_Window;
    int m_Count;
    int m_Offset;
};

// Reads a header's fields one load each, under the same checks the stream's
// own reads make: a field the stream would refuse is refused, reading
// nothing. For the last bytes of a datagram, where a header may run short.
class BlockFieldCursor
{
public:
    explicit BlockFieldCursor(const BitBuffer& in)
        : m_Data(in.GetData())
        , m_Bytes(in.GetBytesUsed())
        , m_End(in.GetBitsUsed())
        , m_Position(in.GetReadOffset())
    {
    }
    // The next `bits` bits (1 to 32), first bit highest; false, reading
    // nothing, when fewer are left.
    [[gnu::always_inline]] bool Take(int bits, uint32_t& outValue)
    {
        if (m_End - m_Position < bits)
            return false;
        const int64_t at = m_Position >> 3;
        const int offset = int(m_Position & 7);
        const int64_t content = m_Bytes - at;
        const uint64_t loaded = LoadWordPrefix(m_Data + at, content >= 8 ? 8 : int((offset + bits + 7) >> 3));
        outValue = uint32_t((__builtin_bswap64(loaded) << offset) >> (64 - bits));
        m_Position += bits;
        return true;
    }
    // Each field loads for itself.
    void Refill() {}
    int64_t GetPosition() const { return m_Position; }

private:
    const uint8_t* m_Data;
    int64_t m_Bytes;
    int64_t m_End;
    int64_t m_Position;
};

// Reads a header from a window loaded a word at a time, for a stream that
// holds the longest header and a word more past the position: no field can
// run short and every load is in bounds, so nothing is checked.
class UncheckedBlockFieldCursor
{
public:
    explicit UncheckedBlockFieldCursor(const BitBuffer& in)
        : m_Data(in.GetData())
        , m_Position(in.GetReadOffset())
    {
        Refill();
    }
    [[gnu::always_inline]] bool Take(int bits, uint32_t& outValue)
    {
        outValue = uint32_t(m_Window >> (64 - bits));
        m_Window <<= bits;
        m_Position += bits;
        return true;
    }
    // At least 57 bits from the position on.
    [[gnu::always_inline]] void Refill()
    {
        uint64_t loaded = 0;
        std::memcpy(&loaded, m_Data + (m_Position >> 3), 8);
        m_Window = __builtin_bswap64(loaded) << (m_Position & 7);
    }
    int64_t GetPosition() const { return m_Position; }

private:
    const uint8_t* m_Data;
    int64_t m_Position;
    uint64_t m_Window = 0;
};

// What PutBytes wrote.
template <typename Cursor> [[gnu::always_inline]] inline bool TakeBytes(Cursor& fields, int bytes, uint32_t& outValue)
{
    uint32_t sequence = 0;
    if (!fields.Take(8 * bytes, sequence))
        return false;
    outValue = __builtin_bswap32(sequence << (32 - 8 * bytes));
    return true;
}

// What PutPacked wrote, read flag by flag as the stream does.
template <typename Cursor> [[gnu::always_inline]] inline bool TakePacked(Cursor& fields, int bytes, uint32_t& outValue)
{
    uint32_t flag = 0;
    for (int k = bytes - 1; k > 0; --k)
    {
        if (!fields.Take(1, flag))
            return false;
        if (flag == 0)
            return TakeBytes(fields, k + 1, outValue);
    }
    if (!fields.Take(1, flag))
        return false;
    return fields.Take(flag != 0 ? 4 : 8, outValue);
}
