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

class DeliveryOverLossyLink : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(m_A.socket, kInvalidSocket);
        ASSERT_NE(m_B.socket, kInvalidSocket);
        AttachLossyLink(m_A.socket, BadNetwork(11));
        AttachLossyLink(m_B.socket, BadNetwork(12));
    }

    uint64_t Now() const { return kLayerClockOffset + GetTimeMicroseconds(); }

    // One millisecond: both layers send, then each takes every datagram the
    // links have let go to it.
    void Step()
    {
        m_Clock.AdvanceMilliseconds(1);
        ReleaseDueDatagrams();
        m_A.now = m_B.now = Now();
        m_A.layer.Update(m_A.socket, m_B.address, kMaxMtu, m_A.now);
        m_B.layer.Update(m_B.socket, m_A.address, kMaxMtu, m_B.now);
        ReceiveReleased(m_A);
        ReceiveReleased(m_B);
    }

    // Each wait is for a datagram the link has counted, so it cannot stall.
    void ReceiveReleased(End& end)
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

    // Steps until `done` holds; false when the step budget runs out first.
    bool RunUntil(const std::function<bool()>& done)
    {
        for (int step = 0; step < kMaxSteps; ++step)
        {
            if (done())
                return true;
            Step();
            if (m_A.layer.IsDead() || m_B.layer.IsDead())
                return false;
        }
        return false;
    }

    FakeTransportClock m_Clock;
    End m_A;
    End m_B;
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
} // namespace
