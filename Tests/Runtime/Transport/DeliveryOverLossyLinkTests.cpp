// Two layers talking through a simulated bad network: real loopback
// sockets with a seeded lossy link each way, stepped a millisecond at a time
// on a fake clock, so every run sees the same losses, copies and delays.
#include "PlatformDependent/Sockets/LossyLink.h"
#include "PlatformDependent/Sockets/Sockets.h"
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/Transport/DeliveryLayer.h"
#include "Tests/Runtime/Transport/DeliveryHarness.h"
#include "Tests/Support/Sockets/BadNetwork.h"
#include "Tests/Support/Sockets/FakeTransportClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace
{
// The layers' clock runs a second ahead of the transport clock, which
// starts at 0.
constexpr uint64_t kLayerClockOffset = 1000000;
constexpr int kMaxSteps = 300000; // five simulated minutes

// One end of the connection: a socket and its layer.
struct End : DatagramReceiver
{
    End()
    {
        socket = CreateBoundSocket(0, "127.0.0.1");
        address.FromDotted("127.0.0.1");
        address.port = GetLocalPort(socket);
        // The links count per address for the whole process, and a port can
        // come back to a later test.
        releasedBefore = GetReleasedDatagramCount(address);
    }
    ~End() override { CloseSocket(socket); }

    void OnDatagram(const uint8_t* data, int length, const PeerAddress& sender, int) override
    {
        ++received;
        if (!layer.HandleDatagram(data, length, sender, now))
            ++rejected;
    }

    SocketHandle socket = kInvalidSocket;
    PeerAddress address;
    DeliveryLayer layer;
    uint64_t now = 0;
    int releasedBefore = 0;
    int received = 0;
    int rejected = 0;
};

// The two ends on their links, moved along a millisecond at a time.
struct LinkedEnds
{
    LinkedEnds(const LossyLinkSettings& fromA, const LossyLinkSettings& fromB)
    {
        EXPECT_NE(a.socket, kInvalidSocket);
        EXPECT_NE(b.socket, kInvalidSocket);
        AttachLossyLink(a.socket, fromA);
        AttachLossyLink(b.socket, fromB);
    }

    static uint64_t Now() { return kLayerClockOffset + GetTimeMicroseconds(); }

    // One millisecond: both layers send, then each takes every datagram the
    // links have let go to it.
    void Step(FakeTransportClock& clock)
    {
        clock.AdvanceMilliseconds(1);
        ReleaseDueDatagrams();
        a.now = b.now = Now();
        a.layer.Update(a.socket, b.address, kMaxMtu, a.now);
        b.layer.Update(b.socket, a.address, kMaxMtu, b.now);
        ReceiveReleased(a);
        ReceiveReleased(b);
    }

    // Each wait is for a datagram the link has counted, so it cannot stall.
    static void ReceiveReleased(End& end)
    {
        while (end.received < GetReleasedDatagramCount(end.address) - end.releasedBefore)
        {
            if (ReceiveOne(end.socket, end, 0) == 0 && !WaitForDatagram(end.socket, 10000))
            {
                ADD_FAILURE() << "a released datagram did not arrive";
                return;
            }
        }
    }

    // Steps until `done` holds; false when the step budget runs out first or
    // a layer gave the connection up.
    bool RunUntil(FakeTransportClock& clock, const std::function<bool()>& done)
    {
        for (int step = 0; step < kMaxSteps; ++step)
        {
            if (done())
                return true;
            Step(clock);
            if (a.layer.IsDead() || b.layer.IsDead())
                return false;
        }
        return false;
    }

    End a;
    End b;
};

class DeliveryOverLossyLink : public testing::Test
{
protected:
    void Step() { m_Ends.Step(m_Clock); }
    bool RunUntil(const std::function<bool()>& done) { return m_Ends.RunUntil(m_Clock, done); }

    FakeTransportClock m_Clock;
    LinkedEnds m_Ends{BadNetwork(11), BadNetwork(12)};
    End& m_A = m_Ends.a;
    End& m_B = m_Ends.b;
};

// Payloads say what they are: kind, channel, sequence number.
Bytes Payload(uint8_t kind, uint8_t channel, uint32_t sequence, int size)
{
    Bytes bytes(size_t(size), uint8_t(sequence * 31));
    bytes[0] = kind;
    bytes[1] = channel;
    std::memcpy(&bytes[2], &sequence, 4);
    return bytes;
}

TEST_F(DeliveryOverLossyLink, EveryKindKeepsItsPromise)
{
    constexpr int kOrdered = 2000;
    const uint64_t start = kLayerClockOffset;
    uint32_t orderedSent[3] = {};
    uint32_t sideSent = 0; // Reliable and UnreliableNewest ones each
    for (int i = 0; i < kOrdered; ++i)
    {
        const uint8_t channel = uint8_t(i % 3);
        SendBytes(m_A.layer, Payload(3, channel, orderedSent[channel]++, 8 + i * 37 % 150),
                  SendReliability::ReliableOrdered, channel, start);
        if (i % 7 == 0)
        {
            SendBytes(m_A.layer, Payload(2, 0, sideSent, 20), SendReliability::Reliable, 0, start);
            SendBytes(m_A.layer, Payload(1, 5, sideSent, 12), SendReliability::UnreliableNewest, 5, start,
                      SendPriority::Normal);
            ++sideSent;
        }
    }

    uint32_t orderedNext[3] = {};
    int orderedCount = 0;
    std::multiset<uint32_t> reliable;
    std::vector<uint32_t> newest;
    const bool finished = RunUntil(
        [&]()
        {
            while (std::optional<DeliveredMessage> message = m_B.layer.TakeMessage())
            {
                const uint8_t* bytes = message->data.get();
                uint32_t sequence = 0;
                std::memcpy(&sequence, bytes + 2, 4);
                if (bytes[0] == 3)
                {
                    EXPECT_EQ(sequence, orderedNext[bytes[1]]) << "channel " << int(bytes[1]);
                    orderedNext[bytes[1]] = sequence + 1;
                    ++orderedCount;
                }
                else if (bytes[0] == 2)
                    reliable.insert(sequence);
                else
                    newest.push_back(sequence);
            }
            return orderedCount == kOrdered && reliable.size() >= sideSent && !m_A.layer.HasPendingWork();
        });
    ASSERT_TRUE(finished);
    EXPECT_EQ(orderedCount, kOrdered);
    EXPECT_EQ(reliable.size(), size_t(sideSent));
    EXPECT_EQ(std::set<uint32_t>(reliable.begin(), reliable.end()).size(), reliable.size());
    EXPECT_TRUE(std::is_sorted(newest.begin(), newest.end()));
    EXPECT_EQ(std::adjacent_find(newest.begin(), newest.end()), newest.end());
    EXPECT_FALSE(newest.empty());
    EXPECT_LE(newest.size(), size_t(sideSent));

    // The network did its worst, and the layers saw it.
    const DeliveryStatistics sent = m_A.layer.GetStatistics();
    const DeliveryStatistics received = m_B.layer.GetStatistics();
    EXPECT_GT(sent.messagesResent, 0u);
    EXPECT_GT(received.duplicateMessages, 0u);
    EXPECT_GT(received.sequencedOutOfOrder, 0u);
    EXPECT_EQ(m_A.rejected + m_B.rejected, 0);
}

TEST_F(DeliveryOverLossyLink, ALargeMessageIsReassembledUnderLoss)
{
    // A seed whose link loses two of the fragments.
    AttachLossyLink(m_A.socket, BadNetwork(1));
    Bytes message(10000);
    for (size_t i = 0; i < message.size(); ++i)
        message[i] = uint8_t(i * 13 + i / 256);
    SendBytes(m_A.layer, message, SendReliability::ReliableOrdered, 1, kLayerClockOffset);
    SendBytes(m_A.layer, {0x77}, SendReliability::ReliableOrdered, 1, kLayerClockOffset);
    std::vector<Bytes> delivered;
    ASSERT_TRUE(RunUntil(
        [&]()
        {
            for (Bytes& bytes : TakeAll(m_B.layer))
                delivered.push_back(std::move(bytes));
            return delivered.size() >= 2 && !m_A.layer.HasPendingWork();
        }));
    EXPECT_EQ(delivered, (std::vector<Bytes>{message, {0x77}}));
    EXPECT_EQ(m_A.layer.GetStatistics().messagesResent, 2u);
    EXPECT_EQ(m_B.layer.GetStatistics().fragmentsHeld, 0);
}

// Twenty damaged copies of each datagram injected a moment after it, both
// ways, on a network that copies, holds back and jitters: whatever the
// copies claim, every reliable ordered message arrives once, in its order,
// and the exchange completes. Nothing is lost here: whoever can inject
// copies on the path can drop datagrams too, and the garbage alone must not
// stall a connection. A damaged copy that parses is taken for the other
// side's own (on a connection without the envelope nothing tells it apart),
// so a few foreign messages may come out too, never in a place of the
// channel's own.
TEST(DeliveryBesideInjectedCopies, ReliableOrderedMessagesArriveOnceWhateverComesBesideThem)
{
    constexpr uint32_t kMessages = 300;
    constexpr uint64_t kSeeds = 12;
    auto payload = [](uint32_t i) { return Payload(3, uint8_t(i % 2), i / 2, 8 + int(i * 37 % 150)); };
    std::map<Bytes, uint32_t> sent;
    for (uint32_t i = 0; i < kMessages; ++i)
        sent.emplace(payload(i), i);

    for (uint64_t seed = 1; seed <= kSeeds; ++seed)
    {
        SCOPED_TRACE(seed);
        FakeTransportClock clock;
        LossyLinkSettings fromA = BadNetwork(seed * 2);
        LossyLinkSettings fromB = BadNetwork(seed * 2 + 1);
        for (LossyLinkSettings* link : {&fromA, &fromB})
        {
            link->lossRate = 0.0;
            link->injectedCopies = 20;
        }
        LinkedEnds ends(fromA, fromB);
        for (End* end : {&ends.a, &ends.b})
            for (uint32_t i = 0; i < kMessages; ++i)
                SendBytes(end->layer, payload(i), SendReliability::ReliableOrdered, int(i % 2), kLayerClockOffset);

        // Per side: the next message each channel expects (message i goes on
        // channel i % 2), and what came out of place or was none of ours.
        struct Side
        {
            uint32_t next[2] = {0, 1};
            int misplaced = 0;
            int foreign = 0;
        } sides[2];
        auto take = [&](End& end, Side& side)
        {
            while (std::optional<DeliveredMessage> message = end.layer.TakeMessage())
            {
                const auto found = sent.find(Bytes(message->data.get(), message->data.get() + message->bitLength / 8));
                if (message->bitLength % 8 != 0 || found == sent.end())
                    ++side.foreign;
                else if (found->second != side.next[found->second % 2])
                    ++side.misplaced;
                else
                    side.next[found->second % 2] += 2;
            }
        };
        auto done = [&](const Side& side) { return side.next[0] >= kMessages && side.next[1] >= kMessages + 1; };
        const bool completed = ends.RunUntil(clock,
                                             [&]
                                             {
                                                 take(ends.b, sides[0]);
                                                 take(ends.a, sides[1]);
                                                 return done(sides[0]) && done(sides[1]) &&
                                                        !ends.a.layer.HasPendingWork() &&
                                                        !ends.b.layer.HasPendingWork();
                                             });
        EXPECT_TRUE(completed);
        for (const Side& side : sides)
        {
            EXPECT_TRUE(done(side)) << side.next[0] << " " << side.next[1];
            EXPECT_EQ(side.misplaced, 0);
        }
    }
}
} // namespace
