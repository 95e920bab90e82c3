#pragma once

#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/WordPrefix.h"

#include <cstdint>
#include <cstring>

// The datagram format's block headers, written and read field by field with
// the bits kept in a register; the format's own code is the only user.

// A block header is a dozen small fields. Writing each through the stream
// would store the stream's position and a partial byte per field; the packer
// gathers them in a register instead and hands them over a window at a time,
// the same bits in the same order.
class BlockFieldPacker
{
public:
    explicit BlockFieldPacker(BitBuffer& out)
        : m_Out(out)
    {
    }
    // The low `bits` bits of `value` (at most 32), first bit highest.
    [[gnu::always_inline]] void Put(uint32_t value, int bits)
    {
        if (m_Count + bits > kFlushBits)
            Flush();
        m_Window |= uint64_t(value) << (64 - m_Count - bits);
        m_Count += bits;
    }
    // The first `bytes` bytes of `value` in memory order, as a typed write
    // or the stream's byte copies put them.
    [[gnu::always_inline]] void PutBytes(uint32_t value, int bytes)
    {
        Put(__builtin_bswap32(value) >> (32 - 8 * bytes), 8 * bytes);
    }
    // The stream's compressed form of an unsigned value of `bytes` bytes.
    [[gnu::always_inline]] void PutPacked(uint32_t value, int bytes)
    {
        for (int k = bytes - 1; k > 0; --k)
        {
            if (((value >> (8 * k)) & 0xFF) == 0)
            {
                Put(1, 1);
                continue;
            }
            Put(0, 1);
            PutBytes(value, k + 1);
            return;
        }
        if ((value & 0xF0) == 0)
            Put(0x10 | (value & 0x0F), 5);
        else
            Put(value & 0xFF, 9);
    }
    [[gnu::always_inline]] void Flush()
    {
        m_Out.WriteWindow(m_Window, m_Count);
        m_Window = 0;
        m_Count = 0;
    }

private:
    static constexpr int kFlushBits = BitBuffer::kWindowBits;
    BitBuffer& m_Out;
    uint64_t m_Window = 0;
    int m_Count = 0;
};

// The longest block header: number, reliability, channel, ordering index,
// isSplit, split id, two compressed u32 of 33 bits at most, and a
// compressed u16 of 17 bits at most.
inline constexpr int kLongestBlockHeaderBits = 32 + 3 + 5 + 32 + 1 + 16 + 33 + 33 + 17;

// Reads a block header's fields straight from the stream's bytes with the
// position in a register, under the same checks the stream's own reads
// make: a field the stream would refuse is refused, and Commit moves the
// stream past exactly what was read. Unchecked, the cursor is
// for a stream that holds the longest header and a word more past its read
// position, where no field can run short and every word load is in bounds.
template <bool kChecked> class BlockFieldCursor
{
public:
    explicit BlockFieldCursor(const BitBuffer& in)
        : m_Data(in.GetData())
        , m_Bytes(in.GetBytesUsed())
        , m_End(in.GetBitsUsed())
        , m_Start(in.GetReadOffset())
        , m_Position(in.GetReadOffset())
    {
    }
    // The next `bits` bits (1 to 32), first bit highest; false, reading
    // nothing, when fewer are left.
    [[gnu::always_inline]] bool Take(int bits, uint32_t& outValue)
    {
        const int64_t at = m_Position >> 3;
        const int offset = int(m_Position & 7);
        uint64_t loaded = 0;
        if constexpr (kChecked)
        {
            if (m_End - m_Position < bits)
                return false;
            const int64_t content = m_Bytes - at;
            loaded = LoadWordPrefix(m_Data + at, content >= 8 ? 8 : int((offset + bits + 7) >> 3));
        }
        else
        {
            std::memcpy(&loaded, m_Data + at, 8);
        }
        outValue = uint32_t((__builtin_bswap64(loaded) << offset) >> (64 - bits));
        m_Position += bits;
        return true;
    }
    // What PutBytes wrote.
    [[gnu::always_inline]] bool TakeBytes(int bytes, uint32_t& outValue)
    {
        uint32_t sequence = 0;
        if (!Take(8 * bytes, sequence))
            return false;
        outValue = __builtin_bswap32(sequence << (32 - 8 * bytes));
        return true;
    }
    // What PutPacked wrote, read flag by flag as the stream does.
    [[gnu::always_inline]] bool TakePacked(int bytes, uint32_t& outValue)
    {
        uint32_t flag = 0;
        for (int k = bytes - 1; k > 0; --k)
        {
            if (!Take(1, flag))
                return false;
            if (flag == 0)
                return TakeBytes(k + 1, outValue);
        }
        if (!Take(1, flag))
            return false;
        return Take(flag != 0 ? 4 : 8, outValue);
    }
    void AlignToByte() { m_Position = (m_Position + 7) & ~int64_t(7); }
    bool Has(int bits) const { return m_End - m_Position >= bits; }
    // The bytes from the position on, which is on a byte boundary.
    const uint8_t* GetBytes() const { return m_Data + (m_Position >> 3); }
    void Skip(int bits) { m_Position += bits; }
    void Commit(BitBuffer& in) const { in.SkipBits(int(m_Position - m_Start)); }

private:
    const uint8_t* m_Data;
    int64_t m_Bytes;
    int64_t m_End;
    int64_t m_Start;
    int64_t m_Position;
};
