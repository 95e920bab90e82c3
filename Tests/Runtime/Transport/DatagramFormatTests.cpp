// Datagrams written by hand from the format's tables: the layer writes
// exactly these bytes, and a layer reading them delivers the message.
#include "Runtime/Transport/DatagramFormat.h"
#include "Runtime/Transport/DeliveryLayer.h"
#include "Tests/Runtime/Transport/DeliveryHarness.h"

#include <gtest/gtest.h>

#include <string>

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

    // The other side has sent messages 0..10 and waits for them.
    DeliveryLayer sender;
    for (int i = 0; i < 11; ++i)
        SendBytes(sender, {uint8_t(i)}, SendReliability::Reliable, 0, kNow);
    capture.Update(sender, kNow);
    ASSERT_EQ(sender.GetStatistics().messagesAwaitingAcknowledgement, 11);
    EXPECT_TRUE(Receive(sender, BytesFromBits(golden), kNow));
    EXPECT_EQ(sender.GetStatistics().messagesAwaitingAcknowledgement, 8);
    EXPECT_EQ(sender.GetStatistics().duplicateAcknowledgements, 0u);
}

TEST(DatagramFormat, TheHasMessagesBitMayBeLeftToThePadding)
{
    // One single range ends exactly on a byte: the datagram stops there.
    DeliveryLayer sender;
    CapturedDatagrams capture;
    SendBytes(sender, {1}, SendReliability::Reliable, 0, kNow);
    capture.Update(sender, kNow);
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
} // namespace
