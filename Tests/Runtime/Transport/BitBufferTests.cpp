/*
 * Pins the bit layout and the storage behaviour of BitBuffer. Literal bit strings fix the format,
 * a random mix of operations is compared with a separately built bit list and read back, and the
 * remaining tests cover failed reads, alignment, growth, borrowed bytes and copies between
 * streams. Reading and writing keep separate positions in one buffer, so a test can write to a
 * stream and then read the same object from its start without a reset.
 */
#include "Runtime/Transport/BitBuffer.h"
#include "Tests/Runtime/Transport/BitStrings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace
{
// One write sequence and the bits it must leave, the first written bit leftmost. Spaces in the
// text group digits for the reader, and the text passes through Compact before the comparison.
struct GoldenWrite
{
    const char* what;
    std::function<void(BitBuffer&)> write;
    const char* bits;
};

// The bit and byte writes take a pointer, so these values need an address. At namespace scope the
// lambdas can use them without a capture.
const uint8_t k05 = 0x05;
const uint8_t kA0 = 0xA0;
const uint8_t kFF = 0xFF;
const uint8_t kFD = 0xFD;

TEST(BitBuffer, WritesGiveTheGoldenBits)
{
    // For packed values the flags start at the high byte, and a 0 flag ends them: the bytes not
    // yet flagged follow, low byte first. Once only the low byte is left, a last flag tells
    // whether its high nibble is fill as well. So 5 is three byte flags, a nibble flag and 0101,
    // while 0x12 has a 0 as its fourth flag and then its whole byte. Fill is 0x00, or 0xFF for
    // negative signed values, which is why the unsigned 0xFFFFFFFF gets no shortening but -1 does.
    const GoldenWrite cases[] = {
        {"1, 0, 1",
         [](BitBuffer& s)
         {
             s.WriteOneBit();
             s.WriteZeroBit();
             s.WriteBit(true);
         },
         "101"},
        {"a bit, then the byte 0xFF",
         [](BitBuffer& s)
         {
             s.WriteOneBit();
             s.WriteBytes(&kFF, 1);
         },
         "1 11111111"},
        {"3 bits of 0x05 right-aligned", [](BitBuffer& s) { s.WriteBits(&k05, 3, true); }, "101"},
        {"3 low bits of 0xFD, the others ignored", [](BitBuffer& s) { s.WriteBits(&kFD, 3, true); }, "101"},
        {"3 bits of 0xA0 left-aligned", [](BitBuffer& s) { s.WriteBits(&kA0, 3, false); }, "101"},
        {"u16 0x1234, low byte first", [](BitBuffer& s) { s.Write(uint16_t(0x1234)); }, "00110100 00010010"},
        {"u32 after two bits",
         [](BitBuffer& s)
         {
             // The two bits shift everything after them off the byte boundary. The value goes out
             // as 01, 20, 40, 80, each byte with its high bit first.
             s.WriteOneBit();
             s.WriteOneBit();
             s.Write(uint32_t(0x80402001));
         },
         "11 00000001 00100000 01000000 10000000"},
        {"float 1.0", [](BitBuffer& s) { s.Write(1.0f); }, "00000000 00000000 10000000 00111111"},
        {"u64 after a bit",
         [](BitBuffer& s)
         {
             s.WriteZeroBit();
             s.Write(uint64_t(0x0100000000000080));
         },
         "0 10000000 00000000 00000000 00000000 00000000 00000000 00000000 00000001"},
        {"13 bits of a u16",
         [](BitBuffer& s)
         {
             s.WriteOneBit();
             const uint16_t v = 0x1ABC;
             // The low byte 0xBC goes out whole, then the low 5 bits of 0x1A, 11010. Passing the
             // integer's own memory gives this order on a little-endian host.
             s.WriteBits(reinterpret_cast<const uint8_t*>(&v), 13, true);
         },
         "1 10111100 11010"},
        {"aligned write after a bit",
         [](BitBuffer& s)
         {
             s.WriteOneBit();
             // Seven 0 bits pad the first byte, so 0x05 starts at bit 8.
             s.WriteAligned(&k05, 1);
         },
         "10000000 00000101"},
        // Packed integers: one flag bit per leading fill byte, then the rest.
        {"packed u32 0", [](BitBuffer& s) { s.WritePacked(uint32_t(0)); }, "1 1 1 1 0000"},
        {"packed u32 5", [](BitBuffer& s) { s.WritePacked(uint32_t(5)); }, "1 1 1 1 0101"},
        {"packed u32 0x12", [](BitBuffer& s) { s.WritePacked(uint32_t(0x12)); }, "1 1 1 0 00010010"},
        {"packed u32 0x100", [](BitBuffer& s) { s.WritePacked(uint32_t(0x100)); }, "1 1 0 00000000 00000001"},
        {"packed u32 0xFFFFFFFF", [](BitBuffer& s) { s.WritePacked(uint32_t(0xFFFFFFFF)); },
         "0 11111111 11111111 11111111 11111111"},
        {"packed i32 -1", [](BitBuffer& s) { s.WritePacked(int32_t(-1)); }, "1 1 1 1 1111"},
        {"packed i32 -2", [](BitBuffer& s) { s.WritePacked(int32_t(-2)); }, "1 1 1 1 1110"},
        {"packed i32 -17", [](BitBuffer& s) { s.WritePacked(int32_t(-17)); }, "1 1 1 0 11101111"},
        {"packed i16 -300", [](BitBuffer& s) { s.WritePacked(int16_t(-300)); }, "0 11010100 11111110"},
        {"packed u8 15", [](BitBuffer& s) { s.WritePacked(uint8_t(15)); }, "1 1111"},
        {"packed u8 16", [](BitBuffer& s) { s.WritePacked(uint8_t(16)); }, "0 00010000"},
    };
    for (const GoldenWrite& entry : cases)
    {
        BitBuffer stream;
        entry.write(stream);
        EXPECT_EQ(BitString(stream), Compact(entry.bits)) << entry.what;
    }
}

TEST(BitBuffer, FirstBitIsTheHighBitOfTheFirstByte)
{
    BitBuffer stream;
    stream.WriteOneBit();
    stream.WriteZeroBit();
    stream.WriteOneBit();
    // The five bits not yet written read as 0, which makes 101 the byte 10100000.
    EXPECT_EQ(stream.GetData()[0], 0xA0);
    bool bits[3] = {};
    for (bool& bit : bits)
        ASSERT_TRUE(stream.ReadBit(bit));
    EXPECT_TRUE(bits[0]);
    EXPECT_FALSE(bits[1]);
    EXPECT_TRUE(bits[2]);
    bool extra = false;
    // The limit is the number of bits written, 3, and not the 8 bits of the byte that holds them.
    EXPECT_FALSE(stream.ReadBit(extra));

    // The byte straddles a boundary: seven of its bits complete the first byte and the eighth
    // becomes the high bit of the second.
    BitBuffer spill;
    spill.WriteOneBit();
    spill.WriteBytes(&kFF, 1);
    ASSERT_EQ(spill.GetBytesUsed(), 2);
    EXPECT_EQ(spill.GetData()[0], 0xFF);
    EXPECT_EQ(spill.GetData()[1], 0x80);
}

// A stream written by a random mix of operations against a plain list of
// bits built from each operation's definition, then read back the same way.
TEST(BitBuffer, RandomWritesMatchAPlainBitListAndReadBack)
{
    // kOpCount must stay last: the random choice is taken modulo it, so an operation added before
    // it joins the mix by itself, but needs a case in both switches.
    enum Op
    {
        kBit,
        kBitsRight,
        kBitsLeft,
        kBytes,
        kU16,
        kU32,
        kU64,
        kFloat,
        kPackedU32,
        kPackedI32,
        kOpCount
    };
    // One operation and what reading it back must give. For right-aligned bits, bytes is masked
    // after the write, so it can differ from what the stream was handed. The bit count serves the
    // single-bit and bit-run operations and stays 0 for the others.
    struct Step
    {
        Op op;
        std::vector<uint8_t> bytes;
        int bits;
    };
    // The fixed seed repeats the same steps on each run, so a failing step number can be looked up
    // again.
    std::mt19937 random(1234);
    std::vector<Step> steps;
    std::vector<bool> expected;
    BitBuffer stream;
    // Takes the top count bits of the byte, high bit first. A partial byte must therefore be
    // left-aligned before it comes here.
    auto appendByte = [&](uint8_t byte, int count)
    {
        for (int i = 0; i < count; ++i)
            expected.push_back((byte & (0x80 >> i)) != 0);
    };
    auto appendBytes = [&](const std::vector<uint8_t>& bytes)
    {
        for (uint8_t byte : bytes)
            appendByte(byte, 8);
    };
    auto randomBytes = [&](int count)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(count), 0);
        for (uint8_t& byte : bytes)
            byte = uint8_t(random());
        return bytes;
    };
    for (int i = 0; i < 3000; ++i)
    {
        Step step{Op(random() % kOpCount), {}, 0};
        switch (step.op)
        {
        case kBit:
            step.bits = 1;
            step.bytes = {uint8_t(random() & 1)};
            stream.WriteBit(step.bytes[0] != 0);
            expected.push_back(step.bytes[0] != 0);
            break;
        case kBitsRight:
        case kBitsLeft:
        {
            // Runs of 1 to 40 bits cover up to five bytes. The byte count rounds up: 11 bits need
            // 2 bytes.
            step.bits = 1 + int(random() % 40);
            step.bytes = randomBytes((step.bits + 7) / 8);
            // Bits used in the last byte, 0 when the run is whole bytes. For 11 bits it is 3, so
            // the left-aligned mask is 0xE0 and the right-aligned one 0x07.
            const int partial = step.bits % 8;
            // Left-aligned sources keep the unused low bits 0.
            if (step.op == kBitsLeft && partial != 0)
                step.bytes.back() &= uint8_t(0xFF << (8 - partial));
            // This comes before the right-aligned mask below, so the source still carries random
            // bits above the partial ones and the write has to leave them out.
            stream.WriteBits(step.bytes.data(), step.bits, step.op == kBitsRight);
            // Right-aligned, only the low bits are taken and read back.
            if (step.op == kBitsRight && partial != 0)
                step.bytes.back() &= uint8_t((1 << partial) - 1);
            for (size_t b = 0; b < step.bytes.size(); ++b)
            {
                // Only a last byte that is partly used is treated apart. Right-aligned, its bits
                // are moved to the top for appendByte: 3 bits of 0x05 become 0xA0, which gives
                // 101.
                const bool last = b + 1 == step.bytes.size() && partial != 0;
                if (!last)
                    appendByte(step.bytes[b], 8);
                else
                    appendByte(step.op == kBitsRight ? uint8_t(step.bytes[b] << (8 - partial)) : step.bytes[b],
                               partial);
            }
            break;
        }
        case kBytes:
            step.bytes = randomBytes(1 + int(random() % 9));
            stream.WriteBytes(step.bytes.data(), int(step.bytes.size()));
            appendBytes(step.bytes);
            break;
        case kU16:
        case kU32:
        case kU64:
        case kFloat:
        {
            const int size = step.op == kU16 ? 2 : step.op == kU64 ? 8 : 4;
            step.bytes = randomBytes(size);
            if (step.op == kU16)
                stream.Write(uint16_t(step.bytes[0] | step.bytes[1] << 8));
            else if (step.op == kU64)
            {
                // The stream sends the low byte first. On a little-endian host bytes[0] is the low
                // byte of the value, so the expected bits are simply the bytes in order.
                uint64_t value;
                std::memcpy(&value, step.bytes.data(), 8);
                stream.Write(value);
            }
            else
            {
                uint32_t value;
                std::memcpy(&value, step.bytes.data(), 4);
                step.op == kU32 ? stream.Write(value) : stream.Write(std::bit_cast<float>(value));
            }
            appendBytes(step.bytes);
            break;
        }
        case kPackedU32:
        case kPackedI32:
        {
            // Small magnitudes often, so every flag pattern comes up.
            const uint32_t value = uint32_t(random()) >> (random() % 32);
            // The complement turns leading zeros into leading ones, so small negative numbers come
            // up too: 5 becomes 0xFFFFFFFA, which is -6.
            const uint32_t stored = step.op == kPackedI32 && (random() & 1) ? ~value : value;
            step.bytes = {uint8_t(stored), uint8_t(stored >> 8), uint8_t(stored >> 16), uint8_t(stored >> 24)};
            // The packed length depends on the value, so the start is noted and the bits from
            // there on are copied out of the stream into the expected list.
            const int before = stream.GetBitsUsed();
            if (step.op == kPackedU32)
                stream.WritePacked(stored);
            else
                stream.WritePacked(int32_t(stored));
            // The packed form's own bits are pinned by the golden table; here
            // only the stream around it must stay intact.
            for (int b = before; b < stream.GetBitsUsed(); ++b)
                expected.push_back((stream.GetData()[b / 8] & (0x80 >> (b % 8))) != 0);
            break;
        }
        // Not a real operation and not reachable through the modulo. It is listed so that the
        // switch names each enumerator.
        case kOpCount:
            break;
        }
        steps.push_back(step);
    }
    std::string expectedBits;
    for (bool bit : expected)
        expectedBits += bit ? '1' : '0';
    // Stops the test here on a wrong layout, since reading back from misplaced bits would only
    // report follow-up failures.
    ASSERT_EQ(BitString(stream), expectedBits);

    // The stream holds no types or lengths, so the reads must repeat the writes in the same order
    // with the same sizes. One read of the wrong length would shift all those after it.
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const Step& step = steps[i];
        // The filler makes a byte that the read leaves unset, or merely ORs bits into, differ from
        // the expected one.
        std::vector<uint8_t> read(step.bytes.size(), 0xCD);
        bool ok = false;
        switch (step.op)
        {
        case kBit:
        {
            bool bit = false;
            ok = stream.ReadBit(bit);
            // The bool becomes 0 or 1, the same form in which the write step stored it.
            read[0] = bit;
            break;
        }
        case kBitsRight:
        case kBitsLeft:
            ok = stream.ReadBits(read.data(), step.bits, step.op == kBitsRight);
            break;
        case kBytes:
            ok = stream.ReadBytes(read.data(), int(read.size()));
            break;
        case kU16:
        {
            uint16_t value = 0;
            ok = stream.Read(value);
            std::memcpy(read.data(), &value, 2);
            break;
        }
        case kU32:
        case kPackedU32:
        {
            uint32_t value = 0;
            ok = step.op == kU32 ? stream.Read(value) : stream.ReadPacked(value);
            std::memcpy(read.data(), &value, 4);
            break;
        }
        case kPackedI32:
        {
            int32_t value = 0;
            ok = stream.ReadPacked(value);
            std::memcpy(read.data(), &value, 4);
            break;
        }
        case kU64:
        {
            uint64_t value = 0;
            ok = stream.Read(value);
            std::memcpy(read.data(), &value, 8);
            break;
        }
        case kFloat:
        {
            // Random patterns can be NaN, which is not equal even to itself, so the float is
            // compared through its bytes.
            float value = 0;
            ok = stream.Read(value);
            std::memcpy(read.data(), &value, 4);
            break;
        }
        case kOpCount:
            break;
        }
        ASSERT_TRUE(ok) << "step " << i;
        ASSERT_EQ(read, step.bytes) << "step " << i << " op " << step.op;
    }
    // The reads together consumed exactly what the writes produced.
    EXPECT_EQ(stream.GetUnreadBits(), 0);
}

TEST(BitBuffer, ReadBitsClearsTheTargetAndPlacesAPartialByte)
{
    BitBuffer stream;
    const uint8_t source[2] = {0xB5, 0x60};
    stream.WriteBits(source, 11, false); // 10110101 011
    // Expected holds both target bytes, including the one a short read must not reach.
    struct Case
    {
        int bits;
        bool rightAligned;
        std::vector<uint8_t> expected;
    };
    // The first three bits are 101: 0x05 at the low end, 0xA0 at the high end. Reading all 11
    // gives the whole byte 0xB5 first, then 011, which is 0x03 right-aligned and 0x60
    // left-aligned.
    const Case cases[] = {
        {3, true, {0x05, 0xEE}},
        {3, false, {0xA0, 0xEE}},
        {11, true, {0xB5, 0x03}},
        {11, false, {0xB5, 0x60}},
    };
    for (const Case& entry : cases)
    {
        // The cases share one stream, so each has to go back to its first bit.
        stream.ResetRead();
        // 0xFF shows that unused bits of a touched byte are cleared; 0xEE shows that a byte beyond
        // the read is left alone.
        std::vector<uint8_t> target = {0xFF, 0xEE};
        ASSERT_TRUE(stream.ReadBits(target.data(), entry.bits, entry.rightAligned));
        EXPECT_EQ(target, entry.expected) << entry.bits << (entry.rightAligned ? " right" : " left");
    }
}

TEST(BitBuffer, ShortReadsFailAndKeepThePosition)
{
    // Content fills the stream, skip moves the read position, and the read must then fail and
    // leave the position at offsetAfter. Both numbers are in bits.
    struct Case
    {
        const char* what;
        std::function<void(BitBuffer&)> content;
        int skip;
        std::function<bool(BitBuffer&)> read;
        int offsetAfter;
    };
    const Case cases[] = {
        {"bit from nothing", [](BitBuffer&) {}, 0,
         [](BitBuffer& s)
         {
             bool b;
             return s.ReadBit(b);
         },
         0},
        {"0 bits", [](BitBuffer& s) { s.WriteOneBit(); }, 0,
         [](BitBuffer& s)
         {
             // A count of 0 is reported as a failure, not as a read that trivially succeeds, and
             // the same holds for 0 bytes.
             uint8_t t;
             return s.ReadBits(&t, 0);
         },
         0},
        {"9 of 8 bits", [](BitBuffer& s) { s.Write(uint8_t(1)); }, 0,
         [](BitBuffer& s)
         {
             uint8_t t[2];
             return s.ReadBits(t, 9);
         },
         0},
        {"u32 from 31 bits", [](BitBuffer& s) { s.Write(uint32_t(7)); }, 1,
         [](BitBuffer& s)
         {
             uint32_t v;
             return s.Read(v);
         },
         1},
        {"u64 from 63 bits", [](BitBuffer& s) { s.Write(uint64_t(7)); }, 1,
         [](BitBuffer& s)
         {
             uint64_t v;
             return s.Read(v);
         },
         1},
        {"0 bytes", [](BitBuffer& s) { s.Write(uint8_t(1)); }, 0,
         [](BitBuffer& s)
         {
             uint8_t t;
             return s.ReadBytes(&t, 0);
         },
         0},
        {"2 of 1 bytes", [](BitBuffer& s) { s.Write(uint8_t(1)); }, 0,
         [](BitBuffer& s)
         {
             uint8_t t[2];
             return s.ReadBytes(t, 2);
         },
         0},
        // An aligned read aligns first, even when it then fails.
        {"aligned past the end", [](BitBuffer& s) { s.Write(uint16_t(1)); }, 3,
         [](BitBuffer& s)
         {
             // Alignment moves from bit 3 to bit 8, which leaves 8 of the 16 bits, too few for two
             // bytes.
             uint8_t t[2];
             return s.ReadAligned(t, 2);
         },
         8},
        {"aligned 0 bytes", [](BitBuffer& s) { s.Write(uint16_t(1)); }, 3,
         [](BitBuffer& s)
         {
             // Here the count is refused before the alignment, so the position stays at 3, unlike
             // in the case above.
             uint8_t t;
             return s.ReadAligned(&t, 0);
         },
         3},
        // Packed reads stop where the last whole step left them.
        {"packed u32 from 1 1 1",
         [](BitBuffer& s)
         {
             // Three byte flags are there, but the nibble flag is missing.
             s.WriteOneBit();
             s.WriteOneBit();
             s.WriteOneBit();
         },
         0,
         [](BitBuffer& s)
         {
             uint32_t v;
             return s.ReadPacked(v);
         },
         3},
        {"packed u32 missing the nibble",
         [](BitBuffer& s)
         {
             // The six bits are 111100: four flags are read, then two bits remain where the nibble
             // needs four.
             const uint8_t b = 0xF0;
             s.WriteBits(&b, 6, false);
         },
         0,
         [](BitBuffer& s)
         {
             uint32_t v;
             return s.ReadPacked(v);
         },
         4},
        {"packed u32 missing payload",
         [](BitBuffer& s)
         {
             // The 0 as second flag announces three bytes, 24 bits, and 16 are there. The two
             // flags stay consumed.
             s.WriteOneBit();
             s.WriteZeroBit();
             s.Write(uint16_t(0xFFFF));
         },
         0,
         [](BitBuffer& s)
         {
             uint32_t v;
             return s.ReadPacked(v);
         },
         2},
    };
    for (const Case& entry : cases)
    {
        BitBuffer stream;
        entry.content(stream);
        stream.SkipBits(entry.skip);
        EXPECT_FALSE(entry.read(stream)) << entry.what;
        EXPECT_EQ(stream.GetReadOffset(), entry.offsetAfter) << entry.what;
    }
}

TEST(BitBuffer, SkipAndAlignMoveOnlyTheirPosition)
{
    BitBuffer stream;
    // At position 0 both are already aligned, so no padding is added and nothing moves.
    stream.AlignWrite();
    stream.AlignRead();
    EXPECT_EQ(stream.GetBitsUsed(), 0);
    EXPECT_EQ(stream.GetReadOffset(), 0);
    stream.WriteOneBit();
    stream.AlignWrite();
    // The padding ends the first byte, so this bit lands at bit 8 and the stream is 9 bits long.
    stream.WriteOneBit();
    EXPECT_EQ(BitString(stream), "100000001");
    stream.SkipBits(1);
    stream.AlignRead();
    EXPECT_EQ(stream.GetReadOffset(), 8);
    // Added to the position 8, this count would overflow a signed int. Afterwards the stream must
    // still report that nothing is left, both to a plain and to an aligned read.
    stream.SkipBits(0x7FFFFFFF);
    stream.AlignRead();
    bool bit = false;
    EXPECT_FALSE(stream.ReadBit(bit));
    uint8_t byte = 0;
    EXPECT_FALSE(stream.ReadAligned(&byte, 1));
}

TEST(BitBuffer, StorageStaysInlineUpTo256BytesAndThenDoubles)
{
    BitBuffer stream;
    EXPECT_EQ(stream.GetBitsAllocated(), 2048);
    // Fills the 256 inline bytes to the last bit, which must not yet cause a move to the heap.
    for (int i = 0; i < 2048; ++i)
        stream.WriteBit(i % 3 == 0);
    EXPECT_FALSE(stream.IsOnHeap());
    EXPECT_EQ(stream.GetBitsAllocated(), 2048);
    stream.WriteOneBit();
    EXPECT_TRUE(stream.IsOnHeap());
    // Growth doubles the bits needed, not the old capacity: 2 * 2049 = 4098.
    EXPECT_EQ(stream.GetBitsAllocated(), 4098);
    for (int i = 0; i < 2049; ++i)
    {
        bool bit = false;
        ASSERT_TRUE(stream.ReadBit(bit));
        // Bit 2048 is the extra 1 that caused the growth; the pattern alone would give 0 there, as
        // 2048 % 3 is 2.
        ASSERT_EQ(bit, i % 3 == 0 || i == 2048) << i;
    }
    // Room inside the last byte raises the capacity without moving.
    const uint8_t* data = stream.GetData();
    // 4098 bits take 513 bytes, which have room for 4104. The last six bits therefore fit without
    // a new allocation, and the next one doubles again: 2 * 4105 = 8210.
    for (int i = 2049; i < 4104; ++i)
        stream.WriteZeroBit();
    EXPECT_EQ(stream.GetData(), data);
    EXPECT_EQ(stream.GetBitsAllocated(), 4104);
    stream.WriteZeroBit();
    EXPECT_EQ(stream.GetBitsAllocated(), 8210);

    // The constructor's size is in bytes. Up to 256 the inline buffer serves and its full 2048
    // bits count as room; above that the heap gets exactly the size asked for.
    struct Sized
    {
        int bytes;
        bool heap;
        int bits;
    };
    for (const Sized& entry : {Sized{100, false, 2048}, Sized{256, false, 2048}, Sized{300, true, 2400}})
    {
        BitBuffer sized(entry.bytes);
        EXPECT_EQ(sized.IsOnHeap(), entry.heap) << entry.bytes;
        EXPECT_EQ(sized.GetBitsAllocated(), entry.bits) << entry.bytes;
    }
}

TEST(BitBuffer, StreamsOverExistingBytes)
{
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    // Kept to show, after the writes, that the borrowed array has not changed.
    const std::vector<uint8_t> original = bytes;

    // Length is in bytes and allocated in bits. Owns tells whether the stream has its own storage,
    // heap whether that storage lies outside the inline buffer.
    struct Case
    {
        int length;
        bool copy;
        bool owns;
        bool heap;
        int allocated;
    };
    // A copy of 256 bytes goes to the heap, although a stream constructed with room for 256 stays
    // inline. A borrowed stream reports just the bytes it was given as its room.
    const Case cases[] = {
        {300, false, false, false, 2400}, {300, true, true, true, 2400},   {256, true, true, true, 2048},
        {100, true, true, false, 2048},   {100, false, false, false, 800},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(std::to_string(entry.length) + (entry.copy ? " copied" : " borrowed"));
        BitBuffer stream(bytes.data(), entry.length, entry.copy);
        EXPECT_EQ(stream.OwnsData(), entry.owns);
        EXPECT_EQ(stream.IsOnHeap(), entry.heap);
        EXPECT_EQ(stream.GetBitsUsed(), entry.length * 8);
        EXPECT_EQ(stream.GetBitsAllocated(), entry.allocated);
        // The same pointer means borrowed, a different one means copied.
        EXPECT_EQ(stream.GetData() == bytes.data(), !entry.copy);
        std::vector<uint8_t> read(size_t(entry.length));
        ASSERT_TRUE(stream.ReadBytes(read.data(), entry.length));
        EXPECT_TRUE(std::equal(read.begin(), read.end(), bytes.begin()));

        // Writing never touches borrowed bytes: the content moves first.
        stream.WriteOneBit();
        // Going back to bit 8 makes the next byte replace the second one and the used length drop
        // to 16. The bytes further on stay in the buffer, which the checks on its old end rely on.
        stream.SetWritePosition(8);
        stream.Write(uint8_t(0xEE));
        EXPECT_EQ(bytes, original);
        EXPECT_TRUE(stream.OwnsData());
        EXPECT_EQ(stream.GetBitsUsed(), 16);
        EXPECT_EQ(stream.GetData()[0], original[0]);
        EXPECT_EQ(stream.GetData()[1], 0xEE);
        EXPECT_EQ(stream.GetData()[entry.length - 1], original[size_t(entry.length - 1)]);
        // The single 1 written at the old end, before the position went back, is still there as
        // the high bit of its byte.
        EXPECT_EQ(stream.GetData()[entry.length], 0x80);
    }

    // Copying no bytes leaves a stream without a buffer, not even the inline one, so the first
    // write has to obtain storage. 0x0102 then goes out as 02, 01.
    BitBuffer none(bytes.data(), 0, true);
    EXPECT_EQ(none.GetData(), nullptr);
    EXPECT_EQ(none.GetBitsAllocated(), 0);
    none.Write(uint16_t(0x0102));
    EXPECT_EQ(BitString(none), "0000001000000001");
}

TEST(BitBuffer, CopiesBetweenStreamsAndOut)
{
    BitBuffer source;
    source.Write(uint8_t(0xC3));
    source.SkipBits(2);
    BitBuffer target;
    target.WriteOneBit();
    // The source has 6 unread bits, 000011, so asking for 100 takes those 6. They count as read in
    // the source.
    target.WriteFromStream(source, 100);
    EXPECT_EQ(BitString(target), "1000011");
    EXPECT_EQ(source.GetUnreadBits(), 0);

    std::unique_ptr<uint8_t[]> bytes;
    // The result counts bits, not bytes: 7 bits in one byte, 1000011 with a 0 at the end, which is
    // 0x86.
    EXPECT_EQ(target.CopyBytesOut(bytes), 7);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 0x86);
    BitBuffer empty;
    // With nothing to copy, the pointer from the earlier call is cleared as well, so no old bytes
    // stay behind.
    EXPECT_EQ(empty.CopyBytesOut(bytes), 0);
    EXPECT_EQ(bytes, nullptr);
}
} // namespace

// A window of bits goes out at any position, up to the last byte of the
// inline buffer and over borrowed bytes, as the same bits written one by one.
TEST(BitBuffer, AWindowIsTheSameBitsAsSingleBitWrites)
{
    // The window's bits are taken from the top of the 64-bit value, so a short window uses its
    // highest bits.
    const uint64_t window = 0xB5C3'9E17'A4F0'6D2Bull;
    // The small leads vary the offset inside a byte. The large ones work at the end of the inline
    // buffer: 56 bits after 2048 - 56 fill it exactly, while 9 bits after 2048 - 1 have to grow
    // it.
    for (int lead : {0, 1, 3, 7, 8, 13, 2048 - 56, 2048 - 9, 2048 - 1})
    {
        for (int bits : {1, 7, 8, 9, 31, 32, 33, 55, 56})
        {
            BitBuffer expected;
            BitBuffer written;
            for (int i = 0; i < lead; ++i)
            {
                expected.WriteBit(i % 3 == 0);
                written.WriteBit(i % 3 == 0);
            }
            for (int i = 0; i < bits; ++i)
                expected.WriteBit(((window >> (63 - i)) & 1) != 0);
            written.WriteWindow(window, bits);
            // Whatever comes next joins the window's last byte.
            expected.WriteOneBit();
            written.WriteOneBit();
            EXPECT_EQ(BitString(written), BitString(expected)) << lead << " leading bits, " << bits << " bits";
        }
    }
    const uint8_t borrowed[] = {0xF0};
    BitBuffer overBorrowed(borrowed, 1, false);
    // The top 12 bits are B5C, 101101011100. They go behind the borrowed byte, so its content must
    // move to owned storage first.
    overBorrowed.WriteWindow(window, 12);
    EXPECT_EQ(BitString(overBorrowed), "11110000"
                                       "101101011100");
    EXPECT_EQ(borrowed[0], 0xF0);
    // Out of the window's range nothing is written.
    overBorrowed.WriteWindow(window, 0);
    overBorrowed.WriteWindow(window, 57);
    // Still the 8 borrowed bits and the 12 of the first window.
    EXPECT_EQ(overBorrowed.GetBitsUsed(), 20);
}

// Byte copies at the end of the room a stream has: filling it exactly, and
// one byte past it, on the inline buffer, on the heap, and over borrowed
// bytes, which are never written.
TEST(BitBuffer, ByteCopiesFillTheRoomExactlyAndGrowPastIt)
{
    std::vector<uint8_t> source(600);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 37 + 11);
    // The first capacity keeps the stream inline, the second puts it on the heap from the start.
    for (int capacity : {BitBuffer::kInlineBytes, 300})
    {
        // 0 and 8 start the copy on a byte boundary, 1 and 9 one bit past it, where each source
        // byte is split over two.
        for (int lead : {0, 1, 8, 9})
        {
            for (int extra : {-1, 0, 1})
            {
                BitBuffer stream(capacity);
                for (int i = 0; i < lead; ++i)
                    stream.WriteBit(i % 2 == 0);
                // Whole bytes that still fit after the lead. With 256 bytes and a lead of 1 that
                // is 2047 / 8 = 255, with 7 bits left over, so one byte more has to grow the
                // stream.
                const int room = (capacity * 8 - lead) / 8;
                stream.WriteBytes(source.data(), room + extra);
                BitBuffer expected(capacity);
                for (int i = 0; i < lead; ++i)
                    expected.WriteBit(i % 2 == 0);
                // The reference is written a byte at a time through WriteBits, so the bulk copy is
                // compared with a different call.
                for (int i = 0; i < room + extra; ++i)
                    expected.WriteBits(&source[size_t(i)], 8);
                EXPECT_EQ(BitString(stream), BitString(expected))
                    << capacity << " bytes, " << lead << " leading bits, " << extra << " past the room";
                stream.ResetRead();
                stream.SkipBits(lead);
                std::vector<uint8_t> back(size_t(room + extra));
                ASSERT_TRUE(stream.ReadBytes(back.data(), room + extra));
                EXPECT_TRUE(std::equal(back.begin(), back.end(), source.begin()));
            }
        }
    }
    uint8_t borrowed[4] = {1, 2, 3, 4};
    // The array has four bytes but the stream is given two. An append in place would land in
    // borrowed[2], so that byte keeping its 3 shows that the content moved before the write.
    BitBuffer overBorrowed(borrowed, 2, false);
    overBorrowed.WriteBytes(source.data(), 2);
    EXPECT_EQ(overBorrowed.GetBytesUsed(), 4);
    EXPECT_EQ(overBorrowed.GetData()[2], source[0]);
    EXPECT_EQ(borrowed[2], 3);
}
