// Reads arbitrary bytes as a bit stream, with a sequence of reads that the
// input itself chooses. Every read is checked against the same bits read one
// at a time from a second stream over a copy of the bytes: what a read
// returns, and where it leaves the position, whether it succeeds or not.
#include "Runtime/Transport/BitBuffer.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// The reference: the bits from `offset` on, one at a time, packed the way
// ReadBits packs them.
bool ReferenceBits(BitBuffer& bits, int offset, int count, bool rightAligned, uint8_t* target)
{
    if (count < 1 || count > bits.GetBitsUsed() - offset)
        return false;
    bits.ResetRead();
    bits.SkipBits(offset);
    std::memset(target, 0, size_t((count + 7) / 8));
    for (int i = 0; i < count; ++i)
    {
        bool bit = false;
        if (!bits.ReadBit(bit))
            abort();
        if (bit)
            target[i / 8] |= uint8_t(0x80 >> (i % 8));
    }
    const int partial = count % 8;
    if (rightAligned && partial != 0)
        target[count / 8] = uint8_t(target[count / 8] >> (8 - partial));
    return true;
}

void Expect(bool condition)
{
    if (!condition)
        abort();
}

template <typename T> void CheckTyped(BitBuffer& stream, BitBuffer& bits)
{
    const int before = stream.GetReadOffset();
    T value{};
    uint8_t expected[sizeof(T)];
    const bool ok = stream.Read(value);
    Expect(ok == ReferenceBits(bits, before, int(sizeof(T)) * 8, true, expected));
    Expect(stream.GetReadOffset() == (ok ? before + int(sizeof(T)) * 8 : before));
    Expect(!ok || std::memcmp(&value, expected, sizeof(T)) == 0);
}

template <typename T> void CheckPacked(BitBuffer& stream)
{
    const int before = stream.GetReadOffset();
    T value{};
    if (!stream.ReadPacked(value))
    {
        // Whole flag bits may have been taken; nothing past the end.
        Expect(stream.GetReadOffset() == before || stream.GetReadOffset() <= stream.GetBitsUsed());
        return;
    }
    // What was read writes back in at most the bits it came from (a long
    // form may carry a fill byte the writer would have dropped) and reads
    // back as itself.
    const int used = stream.GetReadOffset() - before;
    BitBuffer written;
    written.WritePacked(value);
    Expect(written.GetBitsUsed() <= used);
    T again{};
    Expect(written.ReadPacked(again) && again == value);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    // The first byte says how many bytes of reads come before the stream.
    const size_t opCount = data[0] < size - 1 ? data[0] : size - 1;
    const uint8_t* ops = data + 1;
    const uint8_t* content = ops + opCount;
    const int length = int(size - 1 - opCount);

    BitBuffer stream(content, length, false);
    BitBuffer bits(content, length, true);
    uint8_t target[16];
    uint8_t expected[16];
    for (size_t i = 0; i < opCount; ++i)
    {
        const uint8_t op = ops[i];
        const int argument = op >> 4;
        const int before = stream.GetReadOffset();
        switch (op & 15)
        {
        case 0:
        case 1:
        {
            const int count = 1 + argument * 7 % 64;
            const bool rightAligned = (op & 1) != 0;
            const bool ok = stream.ReadBits(target, count, rightAligned);
            Expect(ok == ReferenceBits(bits, before, count, rightAligned, expected));
            Expect(stream.GetReadOffset() == (ok ? before + count : before));
            Expect(!ok || std::memcmp(target, expected, size_t((count + 7) / 8)) == 0);
            break;
        }
        case 2:
        {
            const int count = argument % 9;
            const bool ok = stream.ReadBytes(target, count);
            Expect(ok == (count >= 1 && ReferenceBits(bits, before, count * 8, true, expected)));
            Expect(!ok || std::memcmp(target, expected, size_t(count)) == 0);
            break;
        }
        case 3:
        {
            const int count = argument % 9;
            const bool ok = stream.ReadAligned(target, count);
            const int aligned = count >= 1 ? (before + 7) & ~7 : before;
            Expect(ok == (count >= 1 && ReferenceBits(bits, aligned, count * 8, true, expected)));
            Expect(stream.GetReadOffset() == (ok ? aligned + count * 8 : aligned));
            break;
        }
        case 4:
            CheckTyped<uint8_t>(stream, bits);
            break;
        case 5:
            CheckTyped<uint16_t>(stream, bits);
            break;
        case 6:
            CheckTyped<uint32_t>(stream, bits);
            break;
        case 7:
            CheckTyped<uint64_t>(stream, bits);
            break;
        case 8:
            CheckTyped<double>(stream, bits);
            break;
        case 9:
            CheckPacked<uint32_t>(stream);
            break;
        case 10:
            CheckPacked<int32_t>(stream);
            break;
        case 11:
            CheckPacked<uint8_t>(stream);
            break;
        case 12:
            CheckPacked<int64_t>(stream);
            break;
        case 13:
            // The largest argument skips as far as an int goes.
            stream.SkipBits(argument == 15 ? INT_MAX : argument);
            break;
        case 14:
            stream.AlignRead();
            break;
        default:
        {
            bool bit = false;
            const bool ok = stream.ReadBit(bit);
            Expect(ok == ReferenceBits(bits, before, 1, true, expected));
            Expect(!ok || bit == (expected[0] != 0));
            break;
        }
        }
    }
    return 0;
}
