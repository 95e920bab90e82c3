/*
 * Runs the socket functions over real loopback traffic between the fixture's sender and receiver
 * sockets. A test sends, waits until the receiver has something to read, then calls ReceiveOne,
 * which hands the datagram to m_Received. The wait has to come first, because delivery isn't
 * immediate even on one machine. ReceiveOne's result says whether to go on reading the socket in
 * this cycle, which is not the same as whether a datagram was handed over. Name resolution is
 * tested without the fixture.
 */
#include "PlatformDependent/Sockets/Sockets.h"
#include "Tests/PlatformDependent/Sockets/LoopbackPair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class LoopbackSockets : public LoopbackPair
{
protected:
    // Sends from m_Sender to the port m_Target holds and passes on SendTo's result, where 0 means
    // success.
    int Send(const std::vector<uint8_t>& bytes)
    {
        return SendTo(m_Sender, bytes.data(), int(bytes.size()), "127.0.0.1", m_Target.port);
    }
};

TEST_F(LoopbackSockets, ADatagramArrivesWithItsSender)
{
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    ASSERT_EQ(Send(bytes), 0);
    ASSERT_TRUE(WaitForDatagram(m_Receiver, kDeliveryWaitMilliseconds));
    // The index 3 is only a label: ReceiveOne hands it through to the receiver unchanged, as the
    // check on socketIndex shows.
    EXPECT_EQ(ReceiveOne(m_Receiver, m_Received, 3), 1);
    ASSERT_EQ(m_Received.datagrams.size(), 1u);
    EXPECT_EQ(m_Received.datagrams[0].bytes, bytes);
    EXPECT_EQ(std::string(m_Received.datagrams[0].sender.ToString(false)), "127.0.0.1");
    EXPECT_EQ(m_Received.datagrams[0].sender.port, GetLocalPort(m_Sender));
    EXPECT_EQ(m_Received.datagrams[0].socketIndex, 3);
    // Nothing more waiting: the socket is done for this cycle.
    EXPECT_EQ(ReceiveOne(m_Receiver, m_Received, 3), 0);
}

// A datagram above 1492 bytes is consumed and dropped and ends reading the
// socket for the cycle; an empty one is skipped. Either way the datagram
// behind it comes through whole.
TEST_F(LoopbackSockets, OversizedAndEmptyDatagramsAreDropped)
{
    struct Case
    {
        int length;
        int result;
    };
    // 1493 is the first length over the limit and must give 0, as 4000 does. The empty datagram
    // gives 1, so reading may go on, though nothing reached the receiver.
    for (const Case& entry : {Case{1493, 0}, Case{4000, 0}, Case{0, 1}})
    {
        SCOPED_TRACE(entry.length);
        m_Received.datagrams.clear();
        ASSERT_EQ(Send(std::vector<uint8_t>(size_t(entry.length), 0xAB)), 0);
        // Filled to the largest accepted size and with another byte value, so leftovers of the
        // dropped datagram or a cut-off tail would show in the comparison.
        const std::vector<uint8_t> behind(kMaxDatagramBytes, 0x5C);
        ASSERT_EQ(Send(behind), 0);
        ASSERT_TRUE(WaitForDatagram(m_Receiver, kDeliveryWaitMilliseconds));
        EXPECT_EQ(ReceiveOne(m_Receiver, m_Received, 0), entry.result);
        EXPECT_TRUE(m_Received.datagrams.empty());
        ASSERT_TRUE(WaitForDatagram(m_Receiver, kDeliveryWaitMilliseconds));
        EXPECT_EQ(ReceiveOne(m_Receiver, m_Received, 0), 1);
        ASSERT_EQ(m_Received.datagrams.size(), 1u);
        EXPECT_EQ(m_Received.datagrams[0].bytes, behind);
    }
}

TEST_F(LoopbackSockets, APortInUseIsRefused)
{
    // The port is refused whether the host is given as the loopback address, as an empty text or
    // as null.
    EXPECT_EQ(CreateBoundSocket(m_Target.port, "127.0.0.1"), kInvalidSocket);
    EXPECT_EQ(CreateBoundSocket(m_Target.port, ""), kInvalidSocket);
    EXPECT_EQ(CreateBoundSocket(m_Target.port, nullptr), kInvalidSocket);
    // The first socket still gets its datagrams.
    ASSERT_EQ(Send({7}), 0);
    ASSERT_TRUE(WaitForDatagram(m_Receiver, kDeliveryWaitMilliseconds));
    EXPECT_EQ(ReceiveOne(m_Receiver, m_Received, 0), 1);
}

TEST_F(LoopbackSockets, BadTargetsAndHostsFail)
{
    EXPECT_EQ(CreateBoundSocket(0, "not an address"), kInvalidSocket);
    // A well-formed address from the range reserved for documentation: it parses, but no interface
    // of the machine should carry it, so binding fails.
    EXPECT_EQ(CreateBoundSocket(0, "192.0.2.1"), kInvalidSocket);
    const uint8_t byte = 1;
    EXPECT_NE(SendTo(m_Sender, &byte, 1, "127.0.0.1", 0), 0);
    EXPECT_NE(SendTo(kInvalidSocket, &byte, 1, "127.0.0.1", m_Target.port), 0);
    EXPECT_EQ(GetLocalPort(kInvalidSocket), 0);
    // A wait of 0 ms only polls. Finding nothing also shows that the failed sends above delivered
    // nothing.
    EXPECT_FALSE(WaitForDatagram(m_Receiver, 0));
    EXPECT_EQ(ReceiveOne(kInvalidSocket, m_Received, 0), 0);
}

TEST_F(LoopbackSockets, ALowTtlDatagramArrivesLocally)
{
    const std::vector<uint8_t> bytes = {9, 8, 7};
    // Loopback traffic passes no router, so a low time to live doesn't run out on the way.
    ASSERT_EQ(SendWithTtl(m_Sender, bytes.data(), 3, "127.0.0.1", m_Target.port), 0);
    ASSERT_TRUE(WaitForDatagram(m_Receiver, kDeliveryWaitMilliseconds));
    EXPECT_EQ(ReceiveOne(m_Receiver, m_Received, 0), 1);
    ASSERT_EQ(m_Received.datagrams.size(), 1u);
    EXPECT_EQ(m_Received.datagrams[0].bytes, bytes);
}

TEST(Sockets, ResolvesNamesToDottedTexts)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1"}, {"10.1.2.3", "10.1.2.3"}, {"localhost", "127.0.0.1"}, {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& entry : cases)
    {
        // The text is compared before the next call, so the test doesn't rely on how long the
        // returned pointer stays valid.
        const char* text = ResolveName(entry.name);
        if (entry.expected == nullptr)
            EXPECT_EQ(text, nullptr);
        else
            EXPECT_STREQ(text, entry.expected);
    }
}
} // namespace
