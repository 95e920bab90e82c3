// Datagrams written by hand from the format's tables: the layer writes
// exactly these bytes, and a layer reading them delivers the message.
#include "Runtime/Transport/DatagramFormat.h"
#include "Runtime/Transport/DeliveryLayer.h"
#include "Runtime/Transport/DeliveryRecord.h"
#include "Tests/Runtime/Transport/BitStrings.h"
#include "Tests/Runtime/Transport/DeliveryHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr uint64_t kNow = 2000000; // 2000 ms: the send time field is 2000
const Bytes kPayload = {0xAB, 0xCD};
const std::string kPayloadBits = "10101011 11001101";

struct GoldenMessage
{
    const char* what;
    SendReliability reliability;
    std::string bits;
};

TEST(DatagramFormat, EachReliabilityIsWrittenAndReadAsTheTablesGiveIt)
{
    // No acknowledgements, hasMessages, the send time, then one block:
    // number 0, the reliability, channel 5 and index 0 for sequenced kinds,
    // not split, bit length 16 compressed (high byte 0: "1", low byte with a
    // non-zero high half: "0" and the byte), padding to the byte, the data.
    const std::string head = "0 1 " + U32Bits(2000) + U32Bits(0);
    const std::string length = "0 1 0 00010000 ";
    const GoldenMessage cases[] = {
        {"unreliable", SendReliability::Unreliable, head + "000" + length + kPayloadBits},
        {"unreliable newest", SendReliability::UnreliableNewest,
         head + "001 00101 " + U32Bits(0) + length + "000 " + kPayloadBits},
        {"reliable", SendReliability::Reliable, head + "010" + length + kPayloadBits},
        {"reliable ordered", SendReliability::ReliableOrdered,
         head + "011 00101 " + U32Bits(0) + length + "000 " + kPayloadBits},
        {"reliable newest", SendReliability::ReliableNewest,
         head + "100 00101 " + U32Bits(0) + length + "000 " + kPayloadBits},
    };
    for (const GoldenMessage& golden : cases)
    {
        SCOPED_TRACE(golden.what);
        DeliveryLayer sender;
        CapturedDatagrams capture;
        ASSERT_TRUE(SendBytes(sender, kPayload, golden.reliability, 5, kNow));
        const std::vector<Bytes> sent = capture.Update(sender, kNow);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], BytesFromBits(golden.bits));

        DeliveryLayer receiver;
        EXPECT_TRUE(Receive(receiver, BytesFromBits(golden.bits), kNow));
        EXPECT_EQ(TakeAll(receiver), std::vector<Bytes>{kPayload});
        EXPECT_EQ(receiver.HasAcksToSend(), IsReliable(golden.reliability));
    }
}

TEST(DatagramFormat, ASplitBlockCarriesItsIdIndexAndCount)
{
    // 600 bytes at MTU 512 (484 bytes a datagram): Unreliable fragments of
    // 484 - 17 bytes, so 467 and 133.
    Bytes message(600);
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = uint8_t(i * 7);
    DeliveryLayer sender;
    CapturedDatagrams capture;
    ASSERT_TRUE(SendBytes(sender, message, SendReliability::Unreliable, 0, kNow, SendPriority::High, 512));
    const std::vector<Bytes> sent = capture.Update(sender, kNow, 512);
    ASSERT_EQ(sent.size(), 2u);

    // Split id 0 (16 bits), index 0 and count 2 compressed (three zero
    // bytes "111", then "1" and the low half), bit length 3736 = 0x0E98
    // ("0" and both bytes), one bit of padding.
    const std::string header =
        "0 1 " + U32Bits(2000) + U32Bits(0) + "000 1 00000000 00000000 1111 0000 1111 0010 " + "0 10011000 00001110 0";
    const Bytes headerBytes = BytesFromBits(header);
    ASSERT_EQ(headerBytes.size(), 15u);
    ASSERT_EQ(sent[0].size(), 15u + 467u);
    EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + 15), headerBytes);
    EXPECT_EQ(Bytes(sent[0].begin() + 15, sent[0].end()), Bytes(message.begin(), message.begin() + 467));

    DeliveryLayer receiver;
    EXPECT_TRUE(Receive(receiver, sent[1], kNow));
    EXPECT_TRUE(TakeAll(receiver).empty());
    EXPECT_TRUE(Receive(receiver, sent[0], kNow));
    EXPECT_EQ(TakeAll(receiver), std::vector<Bytes>{message});
}

TEST(DatagramFormat, AnAcknowledgementOnlyDatagramIsWrittenAndApplied)
{
    // Reliable messages 7, 9 and 10 arrive in a datagram sent at 1500 ms.
    DeliveryLayer receiver;
    ASSERT_TRUE(Receive(receiver, DatagramOf({{.number = 7}, {.number = 9}, {.number = 10}}, 1500), kNow));
    CapturedDatagrams capture;
    const std::vector<Bytes> sent = capture.Update(receiver, kNow);
    ASSERT_EQ(sent.size(), 1u);
    // hasAcks, the echoed time, two ranges (compressed "1", "1" and the low
    // half), a single 7, a range 9..10, then hasMessages 0.
    const std::string golden =
        "1 " + U32Bits(1500) + "1 1 0010 " + "1 " + U32Bits(7) + "0 " + U32Bits(9) + U32Bits(10) + "0";
    EXPECT_EQ(sent[0], BytesFromBits(golden));
    EXPECT_FALSE(receiver.HasAcksToSend());

    // The other side sent messages 0..10 at 1500 ms and waits for them.
    constexpr uint64_t kSent = 1500000;
    DeliveryLayer sender;
    for (int i = 0; i < 11; ++i)
        SendBytes(sender, {uint8_t(i)}, SendReliability::Reliable, 0, kSent);
    capture.Update(sender, kSent);
    ASSERT_EQ(sender.GetStatistics().messagesAwaitingAcknowledgement, 11);
    EXPECT_TRUE(Receive(sender, BytesFromBits(golden), kNow));
    EXPECT_EQ(sender.GetStatistics().messagesAwaitingAcknowledgement, 8);
    EXPECT_EQ(sender.GetStatistics().duplicateAcknowledgements, 0u);
}

TEST(DatagramFormat, TheHasMessagesBitMayBeLeftToThePadding)
{
    // One single range ends exactly on a byte: the datagram stops there. It
    // echoes the time (1999 ms) at which the message was sent.
    constexpr uint64_t kSent = 1999000;
    DeliveryLayer sender;
    CapturedDatagrams capture;
    SendBytes(sender, {1}, SendReliability::Reliable, 0, kSent);
    capture.Update(sender, kSent);
    const Bytes datagram = BytesFromBits("1 " + U32Bits(1999) + "1 1 0001 " + "1 " + U32Bits(0));
    ASSERT_EQ(datagram.size(), 9u);
    EXPECT_TRUE(Receive(sender, datagram, kNow));
    EXPECT_EQ(sender.GetStatistics().messagesAwaitingAcknowledgement, 0);
    EXPECT_EQ(sender.GetStatistics().datagramsRejected, 0u);
}

TEST(DatagramFormat, BlocksAreReadUntilOneIsMalformed)
{
    // A good block, then one whose bit length is out of range, then another
    // good one: the first stays, reading ends at the second.
    for (int badLength : {0, kMaxBlockBits + 1})
    {
        SCOPED_TRACE(badLength);
        BitBuffer out;
        out.WriteZeroBit();
        out.WriteOneBit();
        out.Write(uint32_t(1000));
        WriteTestBlock(out, {.number = 0, .reliability = SendReliability::Unreliable, .data = {10}});
        out.Write(uint32_t(1));
        const uint8_t unreliable = 0;
        out.WriteBits(&unreliable, 3);
        out.WriteZeroBit();
        out.WritePacked(uint16_t(badLength));
        out.AlignWrite();
        out.Write(uint32_t(0));
        WriteTestBlock(out, {.number = 2, .reliability = SendReliability::Unreliable, .data = {12}});

        DeliveryLayer receiver;
        EXPECT_TRUE(receiver.HandleDatagram(out.GetData(), out.GetBytesUsed(), {}, kNow));
        EXPECT_EQ(TakeFirstBytes(receiver), std::vector<int>{10});
    }
}

// The block written field by field through the stream's own calls, and read
// back the same way: the reference the format's block code must match bit
// for bit, in what it accepts, and where it leaves the read position.
void WriteBlockFieldByField(BitBuffer& out, const DeliveryRecord& record)
{
    out.Write(record.messageNumber);
    const uint8_t reliability = uint8_t(record.reliability);
    out.WriteBits(&reliability, 3);
    if (IsSequenced(record.reliability))
    {
        out.WriteBits(&record.orderingChannel, 5);
        out.Write(record.orderingIndex);
    }
    out.WriteBit(record.IsSplit());
    if (record.IsSplit())
    {
        out.Write(uint16_t(record.splitId));
        out.WritePacked(record.splitIndex);
        out.WritePacked(record.splitCount);
    }
    out.WritePacked(uint16_t(record.bitLength));
    out.AlignWrite();
    out.WriteBytes(record.data.get(), record.GetByteLength());
}

bool ReadBlockFieldByField(BitBuffer& in, ReceivedBlock& out)
{
    uint8_t reliability = 0;
    if (!in.Read(out.messageNumber) || !in.ReadBits(&reliability, 3))
        return false;
    out.reliability = ClampReliability(reliability);
    out.orderingChannel = 0;
    out.orderingIndex = 0;
    if (IsSequenced(out.reliability) && (!in.ReadBits(&out.orderingChannel, 5) || !in.Read(out.orderingIndex)))
        return false;
    if (!in.ReadBit(out.isSplit))
        return false;
    out.splitId = 0;
    out.splitIndex = 0;
    out.splitCount = 0;
    if (out.isSplit && (!in.Read(out.splitId) || !in.ReadPacked(out.splitIndex) || !in.ReadPacked(out.splitCount)))
        return false;
    uint16_t bitLength = 0;
    if (!in.ReadPacked(bitLength) || bitLength == 0 || bitLength > kMaxBlockBits)
        return false;
    out.bitLength = bitLength;
    // The data: whole bytes from the next byte boundary.
    in.AlignRead();
    const int dataBits = (bitLength + 7) / 8 * 8;
    if (in.GetUnreadBits() < dataBits)
        return false;
    in.SkipBits(dataBits);
    return true;
}

struct BlockCase
{
    const char* what;
    SendReliability reliability;
    uint32_t splitIndex;
    uint32_t splitCount;
    int bitLength;
};

DeliveryRecord MakeRecord(const BlockCase& c)
{
    DeliveryRecord record;
    record.messageNumber = 0x89ABCDEF;
    record.reliability = c.reliability;
    record.orderingChannel = 0x1D;
    record.orderingIndex = 0x01F2E3D4;
    record.splitId = 0xBEEF;
    record.splitIndex = c.splitIndex;
    record.splitCount = c.splitCount;
    record.bitLength = c.bitLength;
    record.data.reset(new uint8_t[size_t(record.GetByteLength())]);
    for (int i = 0; i < record.GetByteLength(); ++i)
        record.data[size_t(i)] = uint8_t(0x5A ^ i * 7);
    return record;
}

// Each compressed field's forms (a nibble, a byte, two, three and four
// bytes), every reliability, at every bit offset.
const BlockCase kBlockCases[] = {
    {"unreliable, one bit", SendReliability::Unreliable, 0, 0, 1},
    {"reliable, a nibble-sized length", SendReliability::Reliable, 0, 0, 15},
    {"reliable ordered, a byte", SendReliability::ReliableOrdered, 0, 0, 200},
    {"unreliable newest, two bytes", SendReliability::UnreliableNewest, 0, 0, 4095},
    {"reliable newest, the longest", SendReliability::ReliableNewest, 0, 0, kMaxBlockBits},
    {"split, small index and count", SendReliability::Reliable, 3, 9, 800},
    {"split, byte-sized", SendReliability::ReliableOrdered, 0xF0, 0xFF, 800},
    {"split, two and three bytes", SendReliability::Reliable, 0x1234, 0x56789A, 800},
    {"split, four bytes", SendReliability::UnreliableNewest, 0x10000000, 0xFFFFFFFF, 800},
};

TEST(DatagramFormat, ABlockIsTheBitsOfItsFieldsWrittenOneByOne)
{
    for (const BlockCase& c : kBlockCases)
    {
        const DeliveryRecord record = MakeRecord(c);
        for (int lead = 0; lead < 8; ++lead)
        {
            BitBuffer expected;
            BitBuffer written;
            for (int i = 0; i < lead; ++i)
            {
                expected.WriteOneBit();
                written.WriteOneBit();
            }
            WriteBlockFieldByField(expected, record);
            WriteBlock(written, record);
            ASSERT_EQ(BitString(written), BitString(expected)) << c.what << " after " << lead << " bits";
            EXPECT_EQ(written.GetBitsUsed(), GetBlockEndBits(record, lead)) << c.what;

            BitBuffer in(written.GetData(), written.GetBytesUsed(), false);
            in.SkipBits(lead);
            ReceivedBlock block;
            ASSERT_TRUE(ReadBlock(in, block)) << c.what << " after " << lead << " bits";
            EXPECT_EQ(block.messageNumber, record.messageNumber);
            EXPECT_EQ(block.reliability, record.reliability);
            EXPECT_EQ(block.isSplit, record.IsSplit());
            EXPECT_EQ(block.splitIndex, record.splitIndex);
            EXPECT_EQ(block.splitCount, record.splitCount);
            EXPECT_EQ(block.bitLength, record.bitLength);
            EXPECT_EQ(std::memcmp(block.data, record.data.get(), size_t(record.GetByteLength())), 0);
            EXPECT_EQ(in.GetReadOffset(), in.GetBitsUsed());
        }
    }
}

// A block goes into the stream's memory in place when the room for the
// longest header and its data is there, and through the stream's own writes
// otherwise: both give the field-by-field bits. The buffers are heap blocks
// of exactly the capacity, so a word stored past it is caught by the address
// checker; over borrowed bytes the stream first moves them.
TEST(DatagramFormat, ABlockIsTheSameBitsWithOrWithoutRoomToWriteInPlace)
{
    constexpr int kPrefixBytes = 300;
    const std::vector<uint8_t> prefix(kPrefixBytes, 0xA5);
    // Besides the table, the longest header with no data after it, whose
    // last word reaches furthest past the block's own bytes.
    std::vector<BlockCase> cases(std::begin(kBlockCases), std::end(kBlockCases));
    cases.push_back({"split, four bytes, no data", SendReliability::ReliableNewest, 0x10000000, 0xFFFFFFFF, 0});
    for (const BlockCase& c : cases)
    {
        const DeliveryRecord record = MakeRecord(c);
        for (int lead : {0, 7})
        {
            BitBuffer expected;
            expected.WriteBytes(prefix.data(), kPrefixBytes);
            for (int i = 0; i < lead; ++i)
                expected.WriteOneBit();
            WriteBlockFieldByField(expected, record);

            const int room = kBlockHeaderRoomBytes + record.GetByteLength();
            for (int capacity : {kPrefixBytes + room, kPrefixBytes + room - 1})
            {
                BitBuffer written(capacity);
                written.WriteBytes(prefix.data(), kPrefixBytes);
                for (int i = 0; i < lead; ++i)
                    written.WriteOneBit();
                WriteBlock(written, record);
                EXPECT_EQ(BitString(written), BitString(expected))
                    << c.what << " after " << lead << " bits, capacity " << capacity;
            }

            // The prefix and the lead bits as borrowed bytes.
            std::vector<uint8_t> borrowedBytes(prefix);
            if (lead > 0)
                borrowedBytes.push_back(uint8_t(0xFF << (8 - lead)));
            const std::vector<uint8_t> original(borrowedBytes);
            BitBuffer borrowed(borrowedBytes.data(), int(borrowedBytes.size()), false);
            borrowed.SetWritePosition(kPrefixBytes * 8 + lead);
            WriteBlock(borrowed, record);
            EXPECT_EQ(BitString(borrowed), BitString(expected)) << c.what << " over borrowed bytes";
            EXPECT_EQ(borrowedBytes, original) << "borrowed bytes are never written";
        }
    }
}

// A block cut anywhere, or carrying a length of 0 or past the longest, is
// refused exactly where the field-by-field reader refuses it, with the read
// position left at the same bit.
TEST(DatagramFormat, ACutOrHostileBlockIsRefusedAsFieldByFieldReadsRefuseIt)
{
    const auto check = [](const BitBuffer& source, int lead, int bits, const std::string& what)
    {
        BitBuffer reference(source.GetData(), source.GetBytesUsed(), false);
        // The tested reader gets the cut bytes alone in a heap block of
        // their own, so a load past the last one is caught.
        const std::vector<uint8_t> cut(source.GetData(), source.GetData() + (bits + 7) / 8);
        BitBuffer tested(cut.data(), int(cut.size()), false);
        reference.SetWritePosition(bits);
        tested.SetWritePosition(bits);
        reference.SkipBits(lead);
        tested.SkipBits(lead);
        ReceivedBlock expected;
        ReceivedBlock got;
        const bool accepted = ReadBlockFieldByField(reference, expected);
        EXPECT_EQ(ReadBlock(tested, got), accepted) << what << " cut at " << bits;
        EXPECT_EQ(tested.GetReadOffset(), reference.GetReadOffset()) << what << " cut at " << bits;
        if (accepted)
        {
            EXPECT_EQ(got.bitLength, expected.bitLength) << what;
        }
    };
    for (const BlockCase& c : kBlockCases)
    {
        for (int lead : {0, 3})
        {
            BitBuffer written;
            for (int i = 0; i < lead; ++i)
                written.WriteZeroBit();
            WriteBlock(written, MakeRecord(c));
            for (int bits = lead; bits <= written.GetBitsUsed(); ++bits)
                check(written, lead, bits, c.what);
        }
    }
    // Lengths a sender may not use: 0, one past the longest, the largest
    // a compressed u16 holds.
    for (int hostileLength : {0, kMaxBlockBits + 1, 0xFFFF})
    {
        BitBuffer written;
        written.Write(uint32_t(7));
        const uint8_t reliable = uint8_t(SendReliability::Reliable);
        written.WriteBits(&reliable, 3);
        written.WriteZeroBit();
        written.WritePacked(uint16_t(hostileLength));
        written.AlignWrite();
        const std::vector<uint8_t> filler(2000, 0xEE);
        written.WriteBytes(filler.data(), int(filler.size()));
        ReceivedBlock block;
        BitBuffer in(written.GetData(), written.GetBytesUsed(), false);
        EXPECT_FALSE(ReadBlock(in, block)) << hostileLength;
        check(written, 0, written.GetBitsUsed(), "length " + std::to_string(hostileLength));
    }
}
} // namespace
