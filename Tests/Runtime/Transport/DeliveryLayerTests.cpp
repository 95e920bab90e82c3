/*
 * Drives a DeliveryLayer from outside: hand-built datagrams go in through Receive, and what the
 * layer sends is caught by CapturedDatagrams and read back with Parse. Time is an argument rather
 * than a clock, so tests can step to one microsecond on either side of a deadline. Queued messages
 * and pending acknowledgements leave during Update, while received messages wait inside the layer
 * until TakeAll or TakeFirstBytes drains them. The tests share no layer state: each builds its own
 * layers, and the table-driven ones build fresh ones for each case, so numbers, ordering indexes
 * and pacing start from zero.
 */
#include "Runtime/Transport/DatagramEnvelope.h"
#include "Runtime/Transport/DatagramFormat.h"
#include "Runtime/Transport/DeliveryLayer.h"
#include "Tests/Runtime/Transport/DeliveryHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace
{
// Times passed to the layer are in microseconds, while the time fields inside datagrams are in
// milliseconds. A datagram sent at kStart therefore carries 5000, which is the value the
// acknowledgements below echo.
constexpr uint64_t kStart = 5000000;
constexpr uint64_t kSecond = 1000000;

// An acknowledgement-only datagram with the ranges.
Bytes AckDatagram(const std::vector<AckRange>& ranges, uint32_t remoteTime = 1000)
{
    // The bits must follow the order in which Parse reads them: the acknowledgement flag, the
    // echoed time, the ranges, then the message flag. The ranges are written as given, with no
    // sorting or checking, so a test can also build lists that no sender would produce.
    BitBuffer out;
    out.WriteOneBit();
    out.Write(remoteTime);
    out.WritePacked(uint16_t(ranges.size()));
    for (const AckRange& range : ranges)
    {
        // With this bit zero both ends of the range follow, even when they are equal: {0, 0} is
        // written as two 32-bit zeros.
        out.WriteZeroBit();
        out.Write(range.min);
        out.Write(range.max);
    }
    // Zero here says that no messages follow the acknowledgements.
    out.WriteZeroBit();
    return Bytes(out.GetData(), out.GetData() + out.GetBytesUsed());
}

// ---- Delivery order on the receiving side ----

struct ArrivalCase
{
    // Goes to SCOPED_TRACE, so a failure inside the loop names its case.
    const char* what;
    // Each inner list becomes one datagram, and the datagrams arrive in the order listed.
    std::vector<std::vector<Block>> datagrams;
    std::vector<int> delivered; // first bytes, in delivery order
};

// The only data byte is the low byte of the ordering index, so the first bytes taken from a layer
// read directly as the order of delivery.
Block Ordered(uint32_t number, uint32_t index, uint8_t channel = 0)
{
    return {.number = number,
            .reliability = SendReliability::ReliableOrdered,
            .channel = channel,
            .orderingIndex = index,
            .data = {uint8_t(index)}};
}
// Stays on channel 0 and, like Ordered, carries its index as data. An index such as 0xFFFFFFFE
// would show up as 254 if it were wrongly delivered.
Block Newest(uint32_t number, uint32_t index, SendReliability reliability = SendReliability::UnreliableNewest)
{
    return {.number = number, .reliability = reliability, .orderingIndex = index, .data = {uint8_t(index)}};
}

TEST(DeliveryLayer, DeliversEachKindInItsOrder)
{
    // Newest-only messages are judged against the next expected index. After 5 that is 6, so 3 is
    // late and dropped, and 6 is delivered. Across the wrap, index 0 makes 1 the expected one;
    // 0xFFFFFFFE lies three behind it and is dropped, not taken for a huge step forward. In the
    // window case the final 6 proves that neither far-off index moved the expectation: had 6 +
    // kIndexWindow been accepted, 6 would have counted as late.
    const ArrivalCase cases[] = {
        {"ordered 0, 2, 1 come out 0, 1, 2", {{Ordered(0, 0)}, {Ordered(1, 2)}, {Ordered(2, 1)}}, {0, 1, 2}},
        {"ordered channels wait independently",
         {{Ordered(0, 1, 3)}, {Ordered(1, 0, 4)}, {Ordered(2, 0, 3)}},
         {0, 0, 1}},
        {"newest-only 5, 3, 6 come out 5, 6", {{Newest(0, 5)}, {Newest(1, 3)}, {Newest(2, 6)}}, {5, 6}},
        {"reliable newest drops the late one too",
         {{Newest(0, 2, SendReliability::ReliableNewest)}, {Newest(1, 1, SendReliability::ReliableNewest)}},
         {2}},
        {"newest-only across the wrap of the index",
         {{Newest(0, 0)}, {Newest(1, 0xFFFFFFFE)}, {Newest(2, 1)}, {Newest(3, 0xFFFFFFF0)}},
         {0, 1}},
        {"newest-only farther from the expected index than any sender is, either way",
         {{Newest(0, 5)},
          {Newest(1, 6 + DeliveryLayer::kIndexWindow)},
          {Newest(2, 0u - DeliveryLayer::kIndexWindow)},
          {Newest(3, 6)}},
         {5, 6}},
        {"the same datagram twice delivers once",
         {{{.number = 4, .data = {40}}, Ordered(5, 0)}, {{.number = 4, .data = {40}}, Ordered(5, 0)}},
         {40, 0}},
        {"unreliable messages come as they arrive",
         {{{.number = 9, .reliability = SendReliability::Unreliable, .data = {9}}},
          {{.number = 3, .reliability = SendReliability::Unreliable, .data = {3}}}},
         {9, 3}},
    };
    for (const ArrivalCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        DeliveryLayer layer;
        for (const std::vector<Block>& blocks : test.datagrams)
            EXPECT_TRUE(Receive(layer, DatagramOf(blocks), kStart));
        // Taken after the last datagram, so this checks the order across datagrams as well as
        // within one.
        EXPECT_EQ(TakeFirstBytes(layer), test.delivered);
    }
}

TEST(DeliveryLayer, ADuplicateIsAcknowledgedAgainButDeliveredOnce)
{
    DeliveryLayer layer;
    CapturedDatagrams capture;
    const Bytes datagram = DatagramOf({{.number = 0, .data = {1}}});
    ASSERT_TRUE(Receive(layer, datagram, kStart));
    // This update sends the first acknowledgement and so clears the pending state. Without it the
    // check after the second arrival could not tell a new acknowledgement from the old one.
    ASSERT_EQ(capture.Update(layer, kStart).size(), 1u);
    EXPECT_FALSE(layer.HasAcksToSend());

    ASSERT_TRUE(Receive(layer, datagram, kStart + 1));
    EXPECT_TRUE(layer.HasAcksToSend());
    // Nothing was taken after the first arrival, so this one count covers both copies.
    EXPECT_EQ(TakeAll(layer).size(), 1u);
    EXPECT_EQ(layer.GetStatistics().duplicateMessages, 1u);
}

// ---- Sending: splitting, numbering, pacing, resends, dead connections ----

struct SplitCase
{
    const char* what;
    SendReliability reliability;
    int bytes;
    std::vector<int> fragmentBytes; // empty: sent whole
};

// A message is split only when it and its whole-message header exceed 1464 bytes: 1452 + 12 fits
// exactly, 1453 + 12 does not. Fragments have the larger split header, so an ordered one holds
// 1464 - 22 = 1442 bytes and 1453 becomes 1442 + 11. An unreliable one holds 1464 - 17 = 1447. For
// 10000 bytes, six full fragments make 8652 and leave 1348.
TEST(DeliveryLayer, SplitsWhatDoesNotFitOneDatagram)
{
    // MTU 1492: 1464 bytes a datagram; headers of 7 (unreliable), 12
    // (sequenced), 17 and 22 bytes (split) for the budget.
    const SplitCase cases[] = {
        {"exactly the budget minus its header", SendReliability::ReliableOrdered, 1452, {}},
        {"one byte more", SendReliability::ReliableOrdered, 1453, {1442, 11}},
        {"an unreliable one at its limit", SendReliability::Unreliable, 1457, {}},
        {"an unreliable one a byte over", SendReliability::Unreliable, 1458, {1447, 11}},
        {"10 000 bytes ordered", SendReliability::ReliableOrdered, 10000, {1442, 1442, 1442, 1442, 1442, 1442, 1348}},
    };
    for (const SplitCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        Bytes message(size_t(test.bytes));
        // The values count up and wrap at 256. A full ordered fragment of 1442 bytes is no
        // multiple of 256, so the second starts at 162 and the third at 68, and fragments joined
        // in the wrong order would not compare equal.
        std::iota(message.begin(), message.end(), uint8_t(0));
        DeliveryLayer sender;
        CapturedDatagrams capture;
        ASSERT_TRUE(SendBytes(sender, message, test.reliability, 2, kStart));
        // One update is enough: the longest case needs seven datagrams, within the ten send
        // intervals that a first update may use.
        const std::vector<Bytes> sent = capture.Update(sender, kStart);

        std::vector<int> fragments;
        std::vector<Bytes> whole;
        DeliveryLayer receiver;
        for (const Bytes& datagram : sent)
        {
            // The 1464 bytes are the budget for message blocks; the datagram's own header comes on
            // top.
            EXPECT_LE(datagram.size(), size_t(1464 + kDatagramHeaderBytes));
            for (const ReceivedBlock& block : Parse(datagram).blocks)
            {
                if (block.isSplit)
                {
                    fragments.push_back(block.bitLength / 8);
                    EXPECT_EQ(block.splitCount, test.fragmentBytes.size());
                }
                // Fragments of one message share its single ordering index and do not take one
                // each.
                EXPECT_EQ(block.orderingIndex, 0u);
                // The message was sent on channel 2, but an unreliable one is not sequenced, so
                // its block reads back with channel 0.
                EXPECT_EQ(block.orderingChannel, IsSequenced(test.reliability) ? 2 : 0);
            }
            Receive(receiver, datagram, kStart);
        }
        EXPECT_EQ(fragments, test.fragmentBytes);
        EXPECT_EQ(TakeAll(receiver), std::vector<Bytes>{message});
    }
}

// The ordering index follows the order of the Send calls, so priority cannot change the order the
// receiver delivers in. The message number is given when the block is first written, so it follows
// the order on the wire.
TEST(DeliveryLayer, OrderingIsFixedAtSendAndNumbersAtTheFirstWrite)
{
    // The Low message is queued first but written after the High one: it
    // keeps ordering index 0 and gets message number 1.
    DeliveryLayer sender;
    CapturedDatagrams capture;
    SendBytes(sender, {0xA0}, SendReliability::ReliableOrdered, 0, kStart, SendPriority::Low);
    SendBytes(sender, {0xB1}, SendReliability::ReliableOrdered, 0, kStart, SendPriority::High);
    const std::vector<Bytes> sent = capture.Update(sender, kStart);
    ASSERT_EQ(sent.size(), 1u);
    const ParsedDatagram parsed = Parse(sent[0]);
    ASSERT_EQ(parsed.blocks.size(), 2u);
    EXPECT_EQ(parsed.blocks[0].data[0], 0xB1);
    EXPECT_EQ(parsed.blocks[0].messageNumber, 0u);
    EXPECT_EQ(parsed.blocks[0].orderingIndex, 1u);
    EXPECT_EQ(parsed.blocks[1].messageNumber, 1u);
    EXPECT_EQ(parsed.blocks[1].orderingIndex, 0u);

    DeliveryLayer receiver;
    Receive(receiver, sent[0], kStart);
    // 0xB1 stands first in the datagram but has index 1, so the receiver holds it until 0xA0 with
    // index 0 has been read.
    EXPECT_EQ(TakeFirstBytes(receiver), (std::vector<int>{0xA0, 0xB1}));
}

// The resend must keep the number, because the receiver recognises duplicates by it. Under a new
// number, a message whose acknowledgement was lost would be delivered twice.
TEST(DeliveryLayer, AnUnacknowledgedMessageIsResentUnderItsNumber)
{
    DeliveryLayer sender;
    CapturedDatagrams capture;
    SendBytes(sender, {7}, SendReliability::Reliable, 0, kStart);
    ASSERT_EQ(capture.Update(sender, kStart).size(), 1u);
    // The resend timeout starts at one second.
    EXPECT_TRUE(capture.Update(sender, kStart + kSecond - 1).empty());
    const std::vector<Bytes> resent = capture.Update(sender, kStart + kSecond + 1);
    ASSERT_EQ(resent.size(), 1u);
    const ParsedDatagram parsed = Parse(resent[0]);
    ASSERT_EQ(parsed.blocks.size(), 1u);
    EXPECT_EQ(parsed.blocks[0].messageNumber, 0u);
    EXPECT_EQ(sender.GetStatistics().messagesResent, 1u);
}

TEST(DeliveryLayer, TheMeasuredRoundTripSetsTheResendTimeout)
{
    struct Case
    {
        const char* what;
        uint32_t timeoutMilliseconds;
        uint32_t echoedTime;  // the first datagram left at 5000 ms
        uint64_t arrival;     // of the acknowledgement
        uint64_t resendAfter; // after the second message was sent
    };
    // The round trip is the arrival time in milliseconds minus the echoed time: 5100 - 5000 = 100,
    // and three times that is 300 ms. With 5099 echoed it is 1 ms, and three times that lies under
    // the floor. An echo of 9000 is later than 5100, so the initial one-second timeout stays. With
    // a 2000 ms connection timeout, 7100 - 5000 = 2100 is too long and counts as 500, which gives
    // 1500 ms.
    const Case cases[] = {
        {"100 ms: three round trips", 10000, 5000, kStart + 100001, 300000},
        // Resent at the next send slot, one interval (100 ms) on.
        {"1 ms: the 30 ms floor", 10000, 5099, kStart + 100001, 100000},
        {"an echo from the future measures nothing", 10000, 9000, kStart + 100001, 1000000},
        {"above the connection timeout counts as 500 ms", 2000, 5000, kStart + 2100001, 1500000},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        DeliveryLayer layer;
        layer.SetTimeout(test.timeoutMilliseconds);
        CapturedDatagrams capture;
        SendBytes(layer, {1}, SendReliability::Reliable, 0, kStart);
        ASSERT_EQ(capture.Update(layer, kStart).size(), 1u);
        // Arrival is at least one microsecond past the slot at kStart + 100000, so the second
        // message can leave in the update at that same time and its resend timeout runs from
        // there.
        ASSERT_TRUE(Receive(layer, AckDatagram({{0, 0}}, test.echoedTime), test.arrival));
        SendBytes(layer, {2}, SendReliability::Reliable, 0, test.arrival);
        ASSERT_EQ(capture.Update(layer, test.arrival).size(), 1u);
        EXPECT_TRUE(capture.Update(layer, test.arrival + test.resendAfter - 1).empty());
        EXPECT_EQ(capture.Update(layer, test.arrival + test.resendAfter + 1).size(), 1u);
        // The first message was acknowledged before its timeout was checked again, so the one
        // resend is the second message.
        EXPECT_EQ(layer.GetStatistics().messagesResent, 1u);
    }
}

// Acknowledgements are not paced. If they waited for the data slot, the other side could resend
// messages that had already arrived.
TEST(DeliveryLayer, AcknowledgementsGoOutWhilePacingHoldsMessagesBack)
{
    DeliveryLayer layer;
    CapturedDatagrams capture;
    SendBytes(layer, {1}, SendReliability::Reliable, 0, kStart);
    ASSERT_EQ(capture.Update(layer, kStart).size(), 1u);
    // The next data datagram may leave one send interval (100 ms) later.
    SendBytes(layer, {2}, SendReliability::Reliable, 0, kStart + 1000);
    ASSERT_TRUE(Receive(layer, DatagramOf({{.number = 0}}), kStart + 1000));
    // The first message is still unacknowledged, because the datagram just received carries no
    // acknowledgements. The link therefore does not count as idle, and the second message has to
    // wait for its slot.
    const std::vector<Bytes> sent = capture.Update(layer, kStart + 2000);
    ASSERT_EQ(sent.size(), 1u);
    const ParsedDatagram parsed = Parse(sent[0]);
    EXPECT_TRUE(parsed.hasAcks);
    EXPECT_FALSE(parsed.hasMessages);
    EXPECT_EQ(layer.GetStatistics().queuedMessages[int(SendPriority::High)], 1);
    // The acknowledgement went out once and is not repeated, and the queued message is still held
    // 97 ms before its slot.
    EXPECT_TRUE(capture.Update(layer, kStart + 3000).empty());
}

TEST(DeliveryLayer, RateControlMovesTheNextSendSlot)
{
    struct Ack
    {
        uint32_t echoedTime;
        uint64_t arrival;
    };
    struct Case
    {
        const char* what;
        // Two 1400-byte messages do not fit in 1464 bytes, so the number of datagrams equals the
        // number of messages sent.
        int queued; // 1400-byte messages, one a datagram
        std::vector<Ack> acks;
        uint64_t nextSlot; // after the first update
    };
    // The first update may send ten intervals' worth; the acknowledgements
    // echo its send time, 5000 ms.
    const Case cases[] = {
        {"no acknowledgement: one interval", 30, {}, 100000},
        {"a quick round trip after a full update speeds up by 2%", 30, {{5000, kStart + 10000}}, 98000},
        {"a round trip above twice the lowest slows down by 4% (capped at 100 ms)",
         30,
         {{5000, kStart + 10000}, {5000, kStart + 30000}},
         98000 + 3920},
        {"an update that had allowance left changes nothing", 3, {{5000, kStart + 10000}}, 100000},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        DeliveryLayer layer;
        CapturedDatagrams capture;
        for (int i = 0; i < test.queued; ++i)
            SendBytes(layer, Bytes(1400, uint8_t(i)), SendReliability::Unreliable, 0, kStart);
        // With 30 queued, ten leave and the allowance is used up; with 3, all leave and some is
        // left over.
        ASSERT_EQ(capture.Update(layer, kStart).size(), size_t(std::min(test.queued, 10)));
        for (const Ack& ack : test.acks)
            ASSERT_TRUE(Receive(layer, AckDatagram({{0, 0}}, ack.echoedTime), ack.arrival));
        // In the case with three messages the queue is empty by now, so without this one there
        // would be nothing to send at the slot.
        SendBytes(layer, {1}, SendReliability::Unreliable, 0, kStart);
        EXPECT_TRUE(capture.Update(layer, kStart + test.nextSlot - 1).empty());
        // At the slot itself the allowance is still 0.
        EXPECT_TRUE(capture.Update(layer, kStart + test.nextSlot).empty());
        EXPECT_EQ(capture.Update(layer, kStart + test.nextSlot + 1).size(), 1u);
    }
}

// A message that follows a fully acknowledged exchange need not wait out the interval. The
// exception covers one datagram, requires that reliable messages were sent and that none is still
// unacknowledged, and does not apply to Low priority.
TEST(DeliveryLayer, AnIdleLinkLetsOneDatagramOfMessagesGoBeforeItsSlot)
{
    struct Case
    {
        const char* what;
        std::vector<SendReliability> inFlight; // 1400-byte messages, one a datagram, numbered from 0
        std::vector<AckRange> acknowledged;
        SendPriority priority;
        int queued;    // unreliable 1400-byte messages of that priority queued 2 ms later
        size_t atOnce; // datagrams they get at once
        uint64_t slot; // when the next datagram of messages may leave
        // Zero for the lone message, which has already left; in the backlog case the second of
        // three goes here and the third stays queued.
        size_t atSlot; // datagrams sent just after it
    };
    // 2 ms after the first update, far ahead of the regular slot at 100 ms, so a datagram leaving
    // now can only be the early one. The early datagram restarts the wait: the next slot is
    // counted from kQueued, not from kStart.
    constexpr uint64_t kQueued = kStart + 2000;
    constexpr uint64_t kInterval = 100000;
    // The first update may send ten intervals' worth, so what is in flight
    // leaves at kStart and the next slot is one interval later.
    const Case cases[] = {
        {"everything acknowledged: a lone message leaves at once",
         {SendReliability::Reliable},
         {{0, 0}},
         SendPriority::High,
         1,
         1,
         kQueued + kInterval,
         0},
        {"everything acknowledged, but Low-priority messages keep to the slots",
         {SendReliability::Reliable},
         {{0, 0}},
         SendPriority::Low,
         1,
         0,
         kStart + kInterval,
         1},
        {"everything acknowledged: a backlog sends one datagram, the rest keep to the slots",
         {SendReliability::ReliableOrdered, SendReliability::Reliable},
         {{0, 1}},
         SendPriority::Normal,
         3,
         1,
         kQueued + kInterval,
         1},
        {"one of two still in flight",
         {SendReliability::Reliable, SendReliability::Reliable},
         {{1, 1}},
         SendPriority::High,
         1,
         0,
         kStart + kInterval,
         1},
        {"nothing acknowledged yet", {SendReliability::Reliable}, {}, SendPriority::High, 1, 0, kStart + kInterval, 1},
        {"unreliable traffic is never acknowledged, so it stays paced",
         {SendReliability::Unreliable},
         {{0, 0}},
         SendPriority::High,
         1,
         0,
         kStart + kInterval,
         1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        DeliveryLayer layer;
        CapturedDatagrams capture;
        for (SendReliability reliability : test.inFlight)
            SendBytes(layer, Bytes(1400, 1), reliability, 0, kStart);
        // At most two of the ten allowed intervals are used, so the quick acknowledgement below
        // does not change the send rate and the slots stay 100 ms apart.
        ASSERT_EQ(capture.Update(layer, kStart).size(), test.inFlight.size());
        if (!test.acknowledged.empty())
        {
            ASSERT_TRUE(Receive(layer, AckDatagram(test.acknowledged, uint32_t(kStart / 1000)), kStart + 1000));
        }
        for (int i = 0; i < test.queued; ++i)
            SendBytes(layer, Bytes(1400, 2), SendReliability::Unreliable, 0, kQueued, test.priority);
        EXPECT_EQ(capture.Update(layer, kQueued).size(), test.atOnce);
        // Once a datagram of messages has left, the link is no longer idle.
        EXPECT_TRUE(capture.Update(layer, kQueued + 1000).empty());
        // As with any slot, the allowance at the exact time is still zero; one microsecond later a
        // datagram may go.
        EXPECT_TRUE(capture.Update(layer, test.slot).empty());
        EXPECT_EQ(capture.Update(layer, test.slot + 1).size(), test.atSlot);
    }
}

// If sending the acknowledgement used up the slot, the message queued 1 ms later would have to
// wait until kStart + 100000.
TEST(DeliveryLayer, AnAcknowledgementOnlyDatagramTakesNoSendingSlot)
{
    DeliveryLayer layer;
    CapturedDatagrams capture;
    // The first slot is open: the acknowledgement of this message goes out
    // in it, alone.
    ASSERT_TRUE(Receive(layer, DatagramOf({{.number = 0}}), kStart));
    const std::vector<Bytes> acks = capture.Update(layer, kStart);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_FALSE(Parse(acks[0]).hasMessages);
    // The slot is still there for the first message.
    SendBytes(layer, {1}, SendReliability::Reliable, 0, kStart + 1000);
    const std::vector<Bytes> sent = capture.Update(layer, kStart + 1000);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Parse(sent[0]).blocks.size(), 1u);
}

TEST(DeliveryLayer, TheLinkSimulationHoldsDatagramsBack)
{
    DeliveryLayer layer;
    CapturedDatagrams capture;
    // The 50 is a delay in milliseconds: the datagram made at kStart leaves in the first update at
    // or after kStart + 50000.
    layer.SetSimulation(0, 50, 0);
    SendBytes(layer, {1}, SendReliability::Reliable, 0, kStart);
    // Update of the capture waits for as many datagrams as the layer's sent counter grew by. An
    // empty result therefore means that the layer has not counted the held datagram as sent yet.
    EXPECT_TRUE(capture.Update(layer, kStart).empty());
    EXPECT_TRUE(capture.Update(layer, kStart + 49999).empty());
    const std::vector<Bytes> sent = capture.Update(layer, kStart + 50000);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Parse(sent[0]).blocks.size(), 1u);
}

// The limit is the default timeout of ten seconds, and it must be exceeded: at exactly ten seconds
// the connection is still alive.
TEST(DeliveryLayer, IsDeadWhenNothingIsAcknowledgedForTheTimeout)
{
    struct Case
    {
        uint64_t after;
        bool dead;
    };
    for (const Case test : {Case{10 * kSecond, false}, Case{10 * kSecond + 1, true}})
    {
        DeliveryLayer layer;
        CapturedDatagrams capture;
        SendBytes(layer, {1}, SendReliability::Reliable, 0, kStart);
        capture.Update(layer, kStart);
        capture.Update(layer, kStart + test.after);
        EXPECT_EQ(layer.IsDead(), test.dead) << test.after;
    }
    // Unreliable traffic never waits for acknowledgements.
    DeliveryLayer layer;
    CapturedDatagrams capture;
    SendBytes(layer, {1}, SendReliability::Unreliable, 0, kStart);
    capture.Update(layer, kStart);
    // Six times the timeout passes without an answer, which would be fatal if a reliable message
    // were waiting.
    capture.Update(layer, kStart + 60 * kSecond);
    EXPECT_FALSE(layer.IsDead());
}

// The first update comes 60 ms after queuing, past the 50 ms lifetime, so the unreliable message
// is dropped without being written. The reliable one queued beside it has no such limit and still
// goes out.
TEST(DeliveryLayer, UnreliableMessagesOutliveTheirLifetimeUnsent)
{
    DeliveryLayer layer;
    CapturedDatagrams capture;
    layer.SetUnreliableLifetime(50);
    SendBytes(layer, {1}, SendReliability::Unreliable, 0, kStart);
    SendBytes(layer, {2}, SendReliability::Reliable, 0, kStart);
    const std::vector<Bytes> sent = capture.Update(layer, kStart + 60000);
    ASSERT_EQ(sent.size(), 1u);
    const ParsedDatagram parsed = Parse(sent[0]);
    ASSERT_EQ(parsed.blocks.size(), 1u);
    EXPECT_EQ(parsed.blocks[0].data[0], 2);
}

TEST(DeliveryLayer, RefusesEmptyMessages)
{
    DeliveryLayer layer;
    // A null pointer is refused even with a positive bit length. The next call covers the other
    // half: a pointer that is not null with a length of zero bits.
    EXPECT_FALSE(layer.Send(nullptr, 8, SendPriority::High, SendReliability::Reliable, 0, kMaxMtu, kStart));
    EXPECT_FALSE(SendBytes(layer, {}, SendReliability::Reliable, 0, kStart));
    // A refused message must leave nothing queued, or the layer would report work for a message
    // its caller was told is not being sent.
    EXPECT_FALSE(layer.HasPendingWork());
}

// Before the reset the layer has one message waiting for its acknowledgement and one ordered
// message held early because index 0 is missing. Both must go, along with the numbers already seen
// and the send slot.
TEST(DeliveryLayer, ResetForgetsTheConnection)
{
    DeliveryLayer layer;
    CapturedDatagrams capture;
    SendBytes(layer, {1}, SendReliability::ReliableOrdered, 0, kStart);
    capture.Update(layer, kStart);
    Receive(layer, DatagramOf({Ordered(0, 1)}), kStart);
    layer.Reset(true);
    EXPECT_FALSE(layer.HasPendingWork());
    EXPECT_EQ(layer.GetStatistics().bytesHeld, 0);
    // Numbering and ordering start over.
    Receive(layer, DatagramOf({Ordered(0, 0)}), kStart);
    // Number 0 was used before the reset, so delivery shows that the duplicate memory is gone. The
    // early message with index 1 does not follow, so it was discarded too.
    EXPECT_EQ(TakeFirstBytes(layer), std::vector<int>{0});
    SendBytes(layer, {1}, SendReliability::ReliableOrdered, 0, kStart);
    // One microsecond after kStart is far ahead of the slot that the first update set, so pacing
    // has started over as well.
    const std::vector<Bytes> sent = capture.Update(layer, kStart + 1);
    ASSERT_EQ(sent.size(), 1u);
    const ParsedDatagram parsed = Parse(sent[0]);
    ASSERT_EQ(parsed.blocks.size(), 1u);
    EXPECT_EQ(parsed.blocks[0].messageNumber, 0u);
    EXPECT_EQ(parsed.blocks[0].orderingIndex, 0u);
}

// ---- The envelope ----

// Adds a 16-byte header with a sum of the payload; anything else is refused.
class SumEnvelope : public DatagramEnvelope
{
public:
    // The output buffer needs room for length + 16 bytes, and the returned length includes the
    // header.
    int Seal(const uint8_t* payload, int length, uint8_t* out) override
    {
        std::memset(out, 0, 16);
        out[0] = Sum(payload, length);
        std::memcpy(out + 16, payload, size_t(length));
        return length + 16;
    }
    // Returns the payload length, or -1 to refuse. The payload pointer points into the caller's
    // buffer and nothing is copied, so it is usable only as long as that buffer is.
    int Open(uint8_t* data, int length, const uint8_t*& outPayload) override
    {
        // The length is tested first, so a datagram shorter than the header is never summed with a
        // negative length.
        if (length < 16 || data[0] != Sum(data + 16, length - 16))
            return -1;
        outPayload = data + 16;
        return length - 16;
    }

private:
    static uint8_t Sum(const uint8_t* bytes, int length)
    {
        // The sum runs in int and is cut to its low byte. Flipping a single payload bit changes it
        // by a power of two below 256, so such a change always shows. The start value keeps 16
        // zero bytes from passing as an empty payload, whose sum is 0x5A.
        return uint8_t(std::accumulate(bytes, bytes + length, 0x5A));
    }
};

// The layer has to subtract the envelope's 16 bytes before it decides on splitting: 1464 - 16 =
// 1448, less the 12-byte header gives 1436. The message here is one byte longer, so it is split
// even though it would fit whole without an envelope.
TEST(DeliveryLayer, TheEnvelopeTakesItsShareOfEachDatagram)
{
    DeliveryLayer sender;
    DeliveryLayer receiver;
    sender.SetEnvelope(std::make_unique<SumEnvelope>());
    receiver.SetEnvelope(std::make_unique<SumEnvelope>());
    CapturedDatagrams capture;
    // 1448 bytes a datagram: 1436 is the largest whole ordered message.
    Bytes large(1437, 3);
    SendBytes(sender, large, SendReliability::ReliableOrdered, 0, kStart);
    SendBytes(sender, {9}, SendReliability::Reliable, 0, kStart);
    const std::vector<Bytes> sent = capture.Update(sender, kStart);
    EXPECT_EQ(sender.GetStatistics().messagesSplit, 1u);
    for (const Bytes& datagram : sent)
    {
        EXPECT_LE(datagram.size(), size_t(1448 + kDatagramHeaderBytes + 16));
        EXPECT_TRUE(Receive(receiver, datagram, kStart));
    }
    EXPECT_EQ(TakeAll(receiver), (std::vector<Bytes>{large, {9}}));

    Bytes tampered = sent[0];
    // Byte 20 is past the 16-byte header, so this changes byte 4 of the payload and the stored sum
    // no longer matches.
    tampered[20] ^= 1;
    EXPECT_FALSE(Receive(receiver, tampered, kStart));
    EXPECT_EQ(receiver.GetStatistics().datagramsRejected, 1u);
}

// ---- Hostile datagrams ----

TEST(DeliveryLayer, AcknowledgementsOfNumbersNeverSentOrOfMessagesSentLaterAreNotBelieved)
{
    // Numbers 0 to 2 leave at 5000 ms and number 3 at 5200 ms. That is below the one-second resend
    // timeout, so the second update sends number 3 without repeating the others.
    DeliveryLayer sender;
    CapturedDatagrams capture;
    for (int i = 0; i < 3; ++i)
        SendBytes(sender, {uint8_t(i)}, SendReliability::Reliable, 0, kStart);
    capture.Update(sender, kStart);
    SendBytes(sender, {3}, SendReliability::Reliable, 0, kStart + 200000);
    capture.Update(sender, kStart + 200000);
    // The whole number space at once names numbers never given out: a
    // damaged copy, rejected whole.
    EXPECT_FALSE(Receive(sender, AckDatagram({{0, 0xFFFFFFFF}}, 5000), kStart + 200001));
    EXPECT_EQ(sender.GetStatistics().messagesAwaitingAcknowledgement, 4);
    // Echoing the first datagram's time, the other side cannot have had the
    // message first sent 200 ms later.
    EXPECT_TRUE(Receive(sender, AckDatagram({{0, 3}}, 5000), kStart + 200001));
    EXPECT_EQ(sender.GetStatistics().messagesAwaitingAcknowledgement, 1);
    // Ranges that touch or come out of order are no sender's either.
    EXPECT_FALSE(Receive(sender, AckDatagram({{3, 3}, {1, 1}}, 5200), kStart + 200002));
    EXPECT_EQ(sender.GetStatistics().messagesAwaitingAcknowledgement, 1);
    // The same range alone, echoing 5200, is believed, so the refusal just before came from the
    // order of the ranges.
    EXPECT_TRUE(Receive(sender, AckDatagram({{3, 3}}, 5200), kStart + 200002));
    EXPECT_EQ(sender.GetStatistics().messagesAwaitingAcknowledgement, 0);
}

// Ranges must be checked to the end before one of them is applied. The first case starts with a
// valid {0, 0}, which covers the message in flight, yet that message must still be waiting
// afterwards.
TEST(DeliveryLayer, AMalformedAcknowledgementPartRejectsTheWholeDatagram)
{
    struct Case
    {
        const char* what;
        Bytes datagram;
    };
    Bytes tooManyRanges = AckDatagram({{0, 0}});
    // Claim 1000 ranges in a datagram that holds one.
    {
        BitBuffer out;
        out.WriteOneBit();
        out.Write(uint32_t(1000));
        out.WritePacked(uint16_t(1000));
        out.WriteZeroBit();
        out.Write(uint32_t(0));
        out.Write(uint32_t(0));
        tooManyRanges.assign(out.GetData(), out.GetData() + out.GetBytesUsed());
    }
    Bytes cut = AckDatagram({{0, 1}});
    // The message flag and padding after the range take at most 8 bits, so removing 32 bits leaves
    // min whole and cuts into max.
    cut.resize(cut.size() - 4);
    const Case cases[] = {
        {"a range whose max is below its min, after a good one", AckDatagram({{0, 0}, {5, 4}})},
        {"more ranges than the bits could hold", tooManyRanges},
        {"a range cut short", cut},
        {"neither acknowledgements nor messages", BytesFromBits("0 0 00000000 00000000")},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        DeliveryLayer sender;
        CapturedDatagrams capture;
        SendBytes(sender, {1}, SendReliability::Reliable, 0, kStart);
        capture.Update(sender, kStart);
        EXPECT_FALSE(Receive(sender, test.datagram, kStart));
        EXPECT_EQ(sender.GetStatistics().messagesAwaitingAcknowledgement, 1);
        EXPECT_EQ(sender.GetStatistics().datagramsRejected, 1u);
    }
}

// Acknowledging a number makes the sender forget the message, so a number refused for being too
// far ahead must stay unacknowledged. Against a fresh layer that expects 0, 0xFFFFFFFF is one
// behind and counts as an old duplicate, while 0x80000001 is 0x7FFFFFFF behind, too far to be one.
TEST(DeliveryLayer, NumbersFarAheadAreRefusedUnacknowledged)
{
    struct Case
    {
        uint32_t number;
        bool delivered;
        bool acknowledged;
    };
    // Past half the number space a number is behind: an old duplicate,
    // acknowledged again in case the first acknowledgement was lost, unless
    // it is too far behind to be one.
    const Case cases[] = {{DuplicateFilter::kMaxAhead, true, true},
                          {DuplicateFilter::kMaxAhead + 1, false, false},
                          {0x80000000, false, false},
                          {0x80000001, false, false},
                          {0u - DuplicateFilter::kMaxAhead, false, true},
                          {0xFFFFFFFF, false, true}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.number);
        DeliveryLayer layer;
        Receive(layer, DatagramOf({{.number = test.number, .data = {1}}}), kStart);
        EXPECT_EQ(TakeAll(layer).size(), test.delivered ? 1u : 0u);
        EXPECT_EQ(layer.HasAcksToSend(), test.acknowledged);
    }
}

// A place is an ordering index. Message 2 on place 2 stays held while place 1 is free, so the
// cases differ in whether something fills that gap.
TEST(DeliveryLayer, AnOrderedMessageNeedsANewNumberAndAFreePlace)
{
    // What arrives after ordered message 0 (number 0, place 0) and its
    // neighbour on place 2: damaged copies keep one of the two, and
    // acknowledging them would stand for the message that truly has it.
    struct Case
    {
        const char* what;
        std::vector<Block> arrivals;
        std::vector<int> delivered; // first bytes, place 0 and 2 not counted
        std::vector<AckRange> acknowledged;
    };
    const Block data = {.number = 6, .reliability = SendReliability::Unreliable, .data = {0x66}};
    // In the case where an unordered copy took number 1, the copy is delivered at once as 0x11.
    // Ordered(1, 1) is then let through and fills place 1, which also releases place 2. Place 3 is
    // next, so a wrongly accepted Ordered(1, 3) would come out as 3. Numbers 0 to 2 are then all
    // acknowledged and merge into one range.
    const Case cases[] = {
        {"a new number on a taken place", {Ordered(7, 0), Ordered(8, 2)}, {}, {{0, 0}, {2, 2}}},
        {"a taken number on a new place", {Ordered(0, 1), Ordered(2, 3)}, {}, {{0, 0}, {2, 2}}},
        {"again under its own number", {Ordered(0, 0), Ordered(2, 2)}, {}, {{0, 0}, {2, 2}}},
        {"the message of the free place", {Ordered(1, 1)}, {1}, {{0, 2}}},
        // An unordered copy took number 1 before the message itself came:
        // the message still fills its place, and no copy after it another.
        {"a number an unordered copy took first",
         {{.number = 1, .data = {0x11}}, Ordered(1, 1), Ordered(1, 3)},
         {0x11, 1},
         {{0, 2}}},
        {"an unreliable one does the same", {Block{data}, Ordered(6, 1)}, {0x66, 1}, {{0, 0}, {2, 2}, {6, 6}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        DeliveryLayer layer;
        ASSERT_TRUE(Receive(layer, DatagramOf({Ordered(0, 0), Ordered(2, 2)}), kStart));
        for (const Block& block : test.arrivals)
            Receive(layer, DatagramOf({block}), kStart);
        std::vector<int> delivered = TakeFirstBytes(layer);
        // Removes the two setup messages. The 2 appears only in cases where place 1 was filled, so
        // leaving it in would blur what a case itself delivers.
        std::erase_if(delivered, [](int first) { return first == 0 || first == 2; });
        EXPECT_EQ(delivered, test.delivered);
        CapturedDatagrams capture;
        // This is the first update, so its ranges cover the setup messages as well as the case's
        // arrivals.
        const std::vector<Bytes> acks = capture.Update(layer, kStart + 1);
        ASSERT_FALSE(acks.empty());
        EXPECT_EQ(Parse(acks[0]).ranges, test.acknowledged);
    }
}

// A split message is gathered under its split id, and each fragment has a message number of its
// own. A fragment that does not fit its entry is dropped and its number left unacknowledged.
TEST(DeliveryLayer, FragmentsThatContradictTheirMessageAreDroppedUnacknowledged)
{
    const uint32_t kLargest = DeliveryLayer::kMaxFragments;
    DeliveryLayer layer;
    auto fragment = [](uint32_t number, uint32_t index, uint32_t count) {
        return Block{
            .number = number, .data = {uint8_t(index)}, .splitId = 3, .splitIndex = index, .splitCount = count};
    };
    // The largest count a sender makes holds what arrived, no more.
    Receive(layer, DatagramOf({fragment(0, 0, kLargest), fragment(1, 7, kLargest)}), kStart);
    DeliveryStatistics statistics = layer.GetStatistics();
    EXPECT_EQ(statistics.fragmentsHeld, 2);
    // Two one-byte fragments claim the largest count, so memory must grow with what arrives and
    // not with the count a datagram states.
    EXPECT_LT(statistics.bytesHeld, 1024);
    // A count past the largest, an index past the count, a count unlike the
    // entry's, an index twice under another number: none is acknowledged,
    // so none can stand in for the message that truly has its number.
    Receive(layer,
            DatagramOf({{.number = 5, .splitId = 6, .splitIndex = 0, .splitCount = kLargest + 1},
                        {.number = 2, .splitId = 4, .splitIndex = 2, .splitCount = 2},
                        fragment(3, 1, 5),
                        fragment(4, 0, kLargest)}),
            kStart + 1);
    statistics = layer.GetStatistics();
    EXPECT_EQ(statistics.fragmentsHeld, 2);
    EXPECT_EQ(statistics.messagesDropped, 4u);
    EXPECT_TRUE(TakeAll(layer).empty());
    CapturedDatagrams capture;
    const std::vector<Bytes> acks = capture.Update(layer, kStart + 2);
    ASSERT_FALSE(acks.empty());
    // Only the numbers of the two held fragments; 2 to 5 belong to the dropped ones.
    EXPECT_EQ(Parse(acks[0]).ranges, (std::vector<AckRange>{{0, 1}}));
}

// A message that arrives early has to be held, so the layer refuses further ones at its limit. The
// refusal must happen before the acknowledgement, since an acknowledged message would never be
// sent again and would leave a gap in the order.
TEST(DeliveryLayer, HeldMessagesStayUnderTheLimitAndNothingOrderedIsLost)
{
    constexpr int kLimit = 1 << 20;
    constexpr uint32_t kEarly = 100000;
    DeliveryLayer layer;
    layer.SetHeldBytesLimit(kLimit);
    // Ordered messages 1..100000 arrive before message 0.
    std::vector<Block> blocks;
    for (uint32_t index = 1; index <= kEarly; ++index)
    {
        blocks.push_back(Ordered(index, index));
        if (blocks.size() == 100 || index == kEarly)
        {
            Receive(layer, DatagramOf(blocks), kStart);
            blocks.clear();
        }
    }
    const DeliveryStatistics statistics = layer.GetStatistics();
    EXPECT_LE(statistics.bytesHeld, kLimit);
    // Guards against a layer that keeps under the limit by refusing nearly everything.
    EXPECT_GT(statistics.earlyMessagesHeld, 1000);
    const int held = statistics.earlyMessagesHeld;
    EXPECT_EQ(statistics.messagesDropped, uint64_t(kEarly) - uint64_t(held));

    // What was refused was not acknowledged, so the sender resends it: here
    // it comes again after message 0, and everything arrives in order.
    CapturedDatagrams capture;
    const std::vector<Bytes> acks = capture.Update(layer, kStart + 1);
    ASSERT_FALSE(acks.empty());
    const ParsedDatagram parsed = Parse(acks[0]);
    ASSERT_EQ(parsed.ranges.size(), 1u);
    // One unbroken range from 1 shows that the earliest arrivals were kept and everything after
    // the limit was refused.
    EXPECT_EQ(parsed.ranges[0], (AckRange{1, uint32_t(held)}));

    Receive(layer, DatagramOf({Ordered(0, 0)}), kStart + 2);
    for (uint32_t index = uint32_t(held) + 1; index <= kEarly; ++index)
    {
        blocks.push_back(Ordered(index, index));
        // The resent run starts at held + 1, so its last batch may have fewer than 100 blocks; the
        // second condition sends it.
        if (blocks.size() == 100 || index == kEarly)
        {
            Receive(layer, DatagramOf(blocks), kStart + 2);
            blocks.clear();
        }
    }
    // Nothing is taken before this point, so messages already in order must not be refused while
    // they wait here. The count is message 0 plus all 100000 others.
    const std::vector<Bytes> delivered = TakeAll(layer);
    ASSERT_EQ(delivered.size(), size_t(kEarly) + 1);
    // The data byte is the low byte of the index, so message 256 carries 0 again.
    for (uint32_t i = 0; i <= kEarly; ++i)
        ASSERT_EQ(delivered[i][0], uint8_t(i)) << i;
    EXPECT_EQ(layer.GetStatistics().bytesHeld, 0);
}

// Reliable fragments must survive the timeout: they were acknowledged on arrival, so the sender
// will not repeat them and dropping them would lose the message. An unreliable message may be
// given up.
TEST(DeliveryLayer, StarvedUnreliableReassembliesAreDropped)
{
    auto fragment = [](uint32_t number, uint16_t id, uint32_t index, SendReliability reliability)
    {
        return Block{.number = number,
                     .reliability = reliability,
                     .data = {uint8_t(index)},
                     .splitId = id,
                     .splitIndex = index,
                     .splitCount = 2};
    };
    DeliveryLayer layer;
    Receive(layer, DatagramOf({fragment(0, 1, 0, SendReliability::Unreliable)}), kStart);
    Receive(layer, DatagramOf({fragment(1, 2, 0, SendReliability::Reliable)}), kStart);
    // Past the 10-second timeout the next fragment clears the unreliable one.
    Receive(layer, DatagramOf({fragment(2, 5, 0, SendReliability::Unreliable)}), kStart + 11 * kSecond);
    // The first half under this id has been cleared, so this fragment starts a new entry instead
    // of completing the message.
    Receive(layer, DatagramOf({fragment(3, 1, 1, SendReliability::Unreliable)}), kStart + 11 * kSecond);
    Receive(layer, DatagramOf({fragment(4, 2, 1, SendReliability::Reliable)}), kStart + 11 * kSecond);
    EXPECT_EQ(TakeAll(layer), (std::vector<Bytes>{{0, 1}}));
    // What remains is the fragment with id 5 and the late half with id 1, each still missing its
    // partner.
    EXPECT_EQ(layer.GetStatistics().fragmentsHeld, 2);
}

// With an interval of 2, a report is made when the second and the fourth fragment arrive, not at
// the third. Fragment 4 is never received, so the message itself does not come out and the queue
// holds reports only.
TEST(DeliveryLayer, ReportsTheProgressOfALongMessage)
{
    DeliveryLayer layer;
    layer.SetSplitProgressInterval(2);
    auto fragment = [](uint32_t index)
    {
        return Block{
            .number = index, .data = {uint8_t(0xF0 + index), 0xEE}, .splitId = 9, .splitIndex = index, .splitCount = 5};
    };
    // Fragment 0 comes second: the reports start once it is there.
    Receive(layer, DatagramOf({fragment(1)}), kStart);
    Receive(layer, DatagramOf({fragment(0)}), kStart);
    Receive(layer, DatagramOf({fragment(2)}), kStart);
    Receive(layer, DatagramOf({fragment(3)}), kStart);
    // The numbers are four bytes each, lowest byte first. The first counts the fragments received,
    // 2 and then 4, and the second is the split count of 5. Both reports end with the data of
    // fragment 0, although fragments 1 and 3 were the odd ones around it, which is why reports
    // need fragment 0 to be there.
    const Bytes progress = {30, 2, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 0xF0, 0xEE};
    const Bytes progress4 = {30, 4, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 0xF0, 0xEE};
    EXPECT_EQ(TakeAll(layer), (std::vector<Bytes>{progress, progress4}));
}
} // namespace
