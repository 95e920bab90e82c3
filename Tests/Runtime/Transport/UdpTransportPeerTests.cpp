// Peers on loopback addresses stepped on a fake clock: the handshake on both
// sides, messages over a lossy link, the ways a connection ends, refusals,
// probes, bans and pings.
#include "Tests/Runtime/Transport/PeerNetwork.h"
#include "Tests/Support/Sockets/BadNetwork.h"

#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <cstdlib>

namespace
{
// The result tells whether the attempt was started. How it ended comes later as a message to the
// connecting peer, such as MsgJoinAccepted or MsgWrongPassword.
bool Connect(UdpTransportPeer& from, UdpTransportPeer& to, const std::string& password = "")
{
    const PeerAddress target = PeerNetwork::AddressOf(to);
    // Leaves out the port, which Connect takes as an argument of its own.
    const std::string host = target.ToString(false);
    return from.Connect(host.c_str(), target.port, reinterpret_cast<const uint8_t*>(password.data()),
                        int(password.size()), 0);
}

int CountConnections(UdpTransportPeer& peer)
{
    int count = 0;
    // With no list to fill, the call just reports how many connections there are.
    peer.ListConnections(nullptr, count);
    return count;
}

// Puts the number together low byte first, from any alignment. This matches the memcpy in
// AppMessage on a little-endian machine.
uint32_t ReadU32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// A message of the application's own: id 100, a sequence number, filler.
PacketBytes AppMessage(uint32_t sequence, int size)
{
    // The filler is the low byte of the sequence number, so a message can be rebuilt from its
    // number and size and compared whole. The size must be at least 5, for the id and the four
    // bytes of the number.
    PacketBytes bytes(static_cast<size_t>(size), uint8_t(sequence));
    bytes[0] = 100;
    std::memcpy(&bytes[1], &sequence, 4);
    return bytes;
}

// True means that the peer took the message, not that it has arrived. The default keeps messages
// in order, which the tests that compare sequences rely on.
bool SendApp(UdpTransportPeer& from, const PacketBytes& bytes, const PeerAddress& to,
             SendReliability reliability = SendReliability::ReliableOrdered)
{
    return from.SendBytes(bytes.data(), int(bytes.size()), SendPriority::High, reliability, 1, to, false);
}

class TransportPeerTest : public testing::Test
{
protected:
    // A server on 127.0.0.1 and a client on 127.0.0.2, connected.
    void ConnectPair(const LossyLinkSettings& link = LossyLinkSettings{})
    {
        m_Server = &m_Network.AddPeer("127.0.0.1", 4, 4, link);
        m_Client = &m_Network.AddPeer("127.0.0.2", 4, 0, link);
        ASSERT_TRUE(Connect(*m_Client, *m_Server));
        // The two sides finish the handshake at different moments, so both are awaited: the server
        // has announced the join and the client lists the connection. The text after it shows how
        // far each side got on a time-out.
        ASSERT_TRUE(m_Network.RunUntil(
            [&] { return m_Network.HasReceived(*m_Server, MsgClientJoined) && CountConnections(*m_Client) == 1; }))
            << ::testing::PrintToString(m_Network.ReceivedIds(*m_Server)) << " / "
            << ::testing::PrintToString(m_Network.ReceivedIds(*m_Client)) << " slots " << m_Server->CountActiveSlots()
            << " " << m_Client->CountActiveSlots();
    }
    PeerAddress ServerAddress() { return PeerNetwork::AddressOf(*m_Server); }
    PeerAddress ClientAddress() { return PeerNetwork::AddressOf(*m_Client); }

    // The pointers below refer to peers that the network handed out and are null until ConnectPair
    // has run. Tests that add their own peers leave them null.
    PeerNetwork m_Network;
    UdpTransportPeer* m_Server = nullptr;
    UdpTransportPeer* m_Client = nullptr;
};

TEST_F(TransportPeerTest, HandshakeTellsEachSideWhoTheOtherIs)
{
    ConnectPair();
    const std::vector<ReceivedPacket>& clientGot = m_Network.Received(*m_Client);
    // Exactly one message: the acceptance is all that the client's application hears of the
    // handshake.
    ASSERT_EQ(clientGot.size(), 1u);
    const PacketBytes& accepted = clientGot[0].bytes;
    // One byte of id, four of IP, two of port and two of slot index.
    ASSERT_EQ(accepted.size(), 9u);
    EXPECT_EQ(accepted[0], MsgJoinAccepted);
    // The client's address as the server saw it, IP in network order, and
    // the client's slot index at the server.
    PeerAddress seen;
    // Copied as raw bytes because the IP is already in network order. The port and the slot index
    // are put together low byte first.
    std::memcpy(&seen.ip, &accepted[1], 4);
    seen.port = uint16_t(accepted[5] | accepted[6] << 8);
    EXPECT_EQ(seen, ClientAddress());
    EXPECT_EQ(accepted[7] | accepted[8] << 8, m_Server->SlotIndexOf(ClientAddress()));
    EXPECT_EQ(clientGot[0].sender, ServerAddress());

    const std::vector<ReceivedPacket>& serverGot = m_Network.Received(*m_Server);
    ASSERT_EQ(serverGot.size(), 1u);
    EXPECT_EQ(serverGot[0].bytes.size(), 7u);
    EXPECT_EQ(serverGot[0].slotIndex, m_Server->SlotIndexOf(ClientAddress()));

    EXPECT_EQ(m_Client->GetAddressSeenBy(ServerAddress()), ClientAddress());
    EXPECT_EQ(m_Server->GetAddressSeenBy(ClientAddress()), ServerAddress());
    PeerAddress listed[4];
    // Goes in as the room in the list and comes back as the number of connections.
    int count = 4;
    m_Server->ListConnections(listed, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(listed[0], ClientAddress());
    EXPECT_EQ(m_Server->ConnectedAddressAt(m_Server->SlotIndexOf(ClientAddress())), ClientAddress());

    // The first link ping is measured as soon as the connection stands.
    ASSERT_TRUE(m_Network.RunUntil([&] { return m_Client->GetLowestPing(ServerAddress()) >= 0; }, 2000));
    // A ping of 0 is a valid measurement on loopback, and -1 means that there is none, so the test
    // is for 0 or more.
    EXPECT_GE(m_Client->GetAveragePing(ServerAddress()), 0);
    EXPECT_EQ(m_Client->GetLastPing(UnassignedAddress), -1);
}

TEST_F(TransportPeerTest, MessagesCrossALossyLinkInOrder)
{
    ConnectPair(BadNetwork(21, 5, 10));
    constexpr uint32_t kCount = 300;
    // The sizes vary so that short and long messages mix. The client's run from 5 to 1404 bytes
    // (message 100: 3700 % 1400 + 5 = 905), the server's from 5 to 204. The 5 keeps room for id
    // and number.
    for (uint32_t i = 0; i < kCount; ++i)
    {
        ASSERT_TRUE(SendApp(*m_Client, AppMessage(i, 5 + int(i * 37 % 1400)), ServerAddress()));
        ASSERT_TRUE(SendApp(*m_Server, AppMessage(i, 5 + int(i * 13 % 200)), ClientAddress()));
    }
    // Picks the test's own messages out of the list, which also holds the handshake's notices, and
    // returns their numbers in order of arrival.
    auto appMessages = [&](UdpTransportPeer& peer)
    {
        std::vector<uint32_t> sequences;
        for (const ReceivedPacket& packet : m_Network.Received(peer))
            if (packet.Id() == 100)
                sequences.push_back(ReadU32(&packet.bytes[1]));
        return sequences;
    };
    ASSERT_TRUE(m_Network.RunUntil(
        [&] { return appMessages(*m_Server).size() == kCount && appMessages(*m_Client).size() == kCount; }, 120000, 5));
    std::vector<uint32_t> expected(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        expected[i] = i;
    // Comparing the whole sequence catches a lost, doubled or swapped message, where the count
    // alone would not.
    EXPECT_EQ(appMessages(*m_Server), expected);
    EXPECT_EQ(appMessages(*m_Client), expected);
    for (const ReceivedPacket& packet : m_Network.Received(*m_Server))
    {
        if (packet.Id() == 100)
        {
            // Rebuilds the message from the number and size it arrived with, so a damaged filler
            // byte shows up.
            EXPECT_EQ(packet.bytes, AppMessage(ReadU32(&packet.bytes[1]), int(packet.bytes.size())));
        }
    }
}

TEST_F(TransportPeerTest, EachEndingTellsTheApplicationWhatHappened)
{
    struct Case
    {
        const char* what;
        bool clientNotifies;
        int burst; // messages each way before the close
        // 0 stands for no closing message; the test then checks that the client's last message is
        // not MsgPeerClosed.
        uint8_t clientHears;
        uint8_t serverHears;
        // Measured from the call to CloseConnection; 0 leaves the time unchecked.
        uint32_t clientClosedWithin; // milliseconds
    };
    const Case cases[] = {
        // Both sides hear the goodbye once it is acknowledged.
        {"close with notify", true, 0, MsgPeerClosed, MsgPeerClosed, 1000},
        // A busy link leaves the rate control measuring: the goodbye must
        // still end the connection as soon as it is acknowledged.
        {"close with notify after a burst", true, 200, MsgPeerClosed, MsgPeerClosed, 1000},
        // The client forgets at once; the server's keep-alive goes
        // unanswered until its layer gives up.
        {"close without notify", false, 0, 0, MsgPeerLost, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets a network of its own, so no slot or message is left over from the one
        // before.
        PeerNetwork network;
        UdpTransportPeer& server = network.AddPeer("127.0.0.1", 2);
        UdpTransportPeer& client = network.AddPeer("127.0.0.2", 2, 0);
        ASSERT_TRUE(Connect(client, server));
        ASSERT_TRUE(network.RunUntil([&] { return CountConnections(server) == 1 && CountConnections(client) == 1; }));
        const PeerAddress serverAddress = PeerNetwork::AddressOf(server);
        for (int i = 0; i < c.burst; ++i)
        {
            ASSERT_TRUE(SendApp(client, AppMessage(uint32_t(i), 5), serverAddress));
            ASSERT_TRUE(SendApp(server, AppMessage(uint32_t(i), 5), PeerNetwork::AddressOf(client)));
        }
        // Lets the burst cross before the close, so that the goodbye is timed and not the messages
        // queued ahead of it.
        network.RunFor(300);
        const uint32_t closedAt = GetTime();
        client.CloseConnection(serverAddress, c.clientNotifies, 0);
        ASSERT_TRUE(network.RunUntil([&] { return client.CountActiveSlots() == 0; }, 1000));
        if (c.clientClosedWithin != 0)
        {
            EXPECT_LE(GetTime() - closedAt, c.clientClosedWithin);
        }
        // Allows a minute because, without a goodbye, the server has to find out by itself that
        // the client is gone.
        ASSERT_TRUE(network.RunUntil([&] { return server.CountActiveSlots() == 0; }, 60000, 10));
        // The last message is compared, since the join and the burst stand before it in the list.
        EXPECT_EQ(network.ReceivedIds(server).back(), c.serverHears);
        if (c.clientHears != 0)
        {
            EXPECT_EQ(network.ReceivedIds(client).back(), c.clientHears);
        }
        else
        {
            EXPECT_NE(network.ReceivedIds(client).back(), MsgPeerClosed);
        }
    }
}

TEST_F(TransportPeerTest, RefusalsReachTheConnectingApplication)
{
    struct Case
    {
        const char* what;
        uint16_t serverSlots;
        uint16_t incomingLimit;
        const char* serverPassword;
        const char* clientPassword;
        // Null for no ban.
        const char* ban;
        // The first message the client must hear. The last case expects MsgJoinAccepted and shows
        // that the same password on both sides does let the client in.
        uint8_t refusal;
    };
    const Case cases[] = {
        {"wrong password", 4, 4, "secret", "guess", nullptr, MsgWrongPassword},
        {"password one byte short", 4, 4, "secret", "secre", nullptr, MsgWrongPassword},
        {"no incoming connections", 4, 0, "", "", nullptr, MsgServerFull},
        {"banned address", 4, 4, "", "", "127.0.0.2", MsgBanned},
        {"banned range", 4, 4, "", "", "127.0.*", MsgBanned},
        {"right password", 4, 4, "secret", "secret", nullptr, MsgJoinAccepted},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PeerNetwork network;
        UdpTransportPeer& server = network.AddPeer("127.0.0.1", c.serverSlots, c.incomingLimit);
        UdpTransportPeer& client = network.AddPeer("127.0.0.2", 2, 0);
        // Set in each case; an empty string gives length 0, which the cases without a password
        // use.
        server.SetJoinPassword(reinterpret_cast<const uint8_t*>(c.serverPassword), int(std::strlen(c.serverPassword)));
        if (c.ban != nullptr)
            server.Ban(c.ban, 0);
        ASSERT_TRUE(Connect(client, server, c.clientPassword));
        ASSERT_TRUE(network.RunUntil([&] { return !network.Received(client).empty(); }, 8000));
        EXPECT_EQ(network.ReceivedIds(client).front(), c.refusal);
        // A refused attempt must leave the server's application without any message.
        EXPECT_TRUE(network.Received(server).empty() || c.refusal == MsgJoinAccepted);
        if (c.refusal == MsgJoinAccepted)
            continue;
        EXPECT_EQ(CountConnections(server), 0);
        EXPECT_EQ(CountConnections(client), 0);
        // A refusal over the connection ends the attempt there: the client's
        // slot goes at once, and its handshake time running out adds nothing.
        network.RunFor(100, 10);
        EXPECT_EQ(client.CountActiveSlots(), 0);
        // Runs past the time allowed for a handshake, to show that the refused attempt does not
        // end a second time with another message.
        network.RunFor(11000, 10);
        EXPECT_EQ(server.CountActiveSlots(), 0);
        // Compares the whole list, so a later MsgJoinFailed would fail here.
        EXPECT_EQ(network.ReceivedIds(client), std::vector<uint8_t>{c.refusal});
        // A ban and a refused request may be counted in different places, so the sum is checked.
        // UnassignedAddress asks for the counts of the peer itself, not those of one connection.
        EXPECT_GE(server.GetStatistics(UnassignedAddress)->slotRequestsRefused +
                      server.GetStatistics(UnassignedAddress)->bannedDatagrams,
                  1u);
    }
}

TEST_F(TransportPeerTest, UnbanningAPatternLetsItsAddressesIn)
{
    UdpTransportPeer& server = m_Network.AddPeer("127.0.0.1", 4);
    UdpTransportPeer& client = m_Network.AddPeer("127.0.0.2", 2, 0);
    server.Ban("127.0.*", 0);
    EXPECT_TRUE(server.IsAddressBanned("127.0.0.2"));
    EXPECT_FALSE(server.IsAddressBanned("127.1.0.2"));
    EXPECT_FALSE(server.IsAddressBanned("127.0."));
    // Takes the pattern as it was given to Ban, not an address that it covers.
    server.Unban("127.0.*");
    ASSERT_TRUE(Connect(client, server));
    ASSERT_TRUE(m_Network.RunUntil([&] { return CountConnections(server) == 1; }));
}

TEST_F(TransportPeerTest, ASystemThatIsAlreadyConnectedIsToldSo)
{
    ConnectPair();
    // The client forgets the connection; the server still holds it.
    m_Client->CloseConnection(ServerAddress(), false, 0);
    // Gives the client a step to carry out the close. Its slot has to be free before it can
    // connect to the same address again.
    m_Network.Step();
    ASSERT_TRUE(Connect(*m_Client, *m_Server));
    ASSERT_TRUE(m_Network.RunUntil([&] { return m_Network.ReceivedIds(*m_Client).back() == MsgAlreadyJoined; }, 3000));
    // A second request while the slot is still held is refused locally.
    EXPECT_FALSE(Connect(*m_Server, *m_Client));
}

TEST_F(TransportPeerTest, AFullServerAnswersSlotRequestsWithServerFull)
{
    // A single slot, which the first client takes, so the second has to be turned away.
    UdpTransportPeer& server = m_Network.AddPeer("127.0.0.1", 1);
    UdpTransportPeer& first = m_Network.AddPeer("127.0.0.2", 1, 0);
    UdpTransportPeer& second = m_Network.AddPeer("127.0.0.3", 1, 0);
    ASSERT_TRUE(Connect(first, server));
    ASSERT_TRUE(m_Network.RunUntil([&] { return CountConnections(first) == 1; }));
    ASSERT_TRUE(Connect(second, server));
    ASSERT_TRUE(m_Network.RunUntil([&] { return !m_Network.Received(second).empty(); }, 2000));
    const ReceivedPacket& refusal = m_Network.Received(second).front();
    EXPECT_EQ(refusal.bytes, PacketBytes{MsgServerFull});
    // The answer came from a system without a slot at the receiver, so the packet carries the mark
    // for none.
    EXPECT_EQ(refusal.slotIndex, TransportPacket::kNoSlot);
    // The refusal must also free the slot that the second client set aside for its attempt.
    EXPECT_EQ(second.CountActiveSlots(), 0);
    // Exactly one: the client stops asking after the first refusal and does not repeat its request
    // each second.
    EXPECT_EQ(server.GetStatistics(UnassignedAddress)->slotRequestsRefused, 1u);
}

TEST_F(TransportPeerTest, AnUnansweredConnectFailsAfterSixRequestsASecondApart)
{
    UdpTransportPeer& client = m_Network.AddPeer("127.0.0.2", 2, 0);
    // A bare socket that receives and never answers, so what the client sends can be counted.
    RawSocket& silent = m_Network.AddRaw("127.0.0.1");
    ASSERT_TRUE(client.Connect("127.0.0.1", silent.address.port, nullptr, 0, 0));
    m_Network.Settle();
    // The requests go out at 0, 1000, 2000, 3000, 4000 and 5000 ms, and the attempt fails one
    // second after the last. At 5900 ms nothing may be reported yet; the next 100 ms bring the
    // failure.
    m_Network.RunFor(5900, 100);
    EXPECT_TRUE(m_Network.Received(client).empty());
    m_Network.RunFor(100, 100);
    EXPECT_EQ(m_Network.ReceivedIds(client), std::vector<uint8_t>{MsgJoinFailed});
    EXPECT_EQ(silent.received, std::vector<PacketBytes>(6, PacketBytes{MsgSlotRequest, 0}));
    const std::vector<LossyLinkRecord> tap = GetLossyLinkTap(client.GetSocket(0));
    ASSERT_EQ(tap.size(), 6u);
    // The fake clock makes the gaps exact, so each must be 1000000 microseconds, with no
    // tolerance.
    for (size_t i = 1; i < tap.size(); ++i)
        EXPECT_EQ(tap[i].releaseMicroseconds[0] - tap[i - 1].releaseMicroseconds[0], 1000000u);
}

TEST_F(TransportPeerTest, ConnectRefusesItselfAndBadArguments)
{
    UdpTransportPeer& peer = m_Network.AddPeer("127.0.0.1", 2);
    // Asked of the peer at run time, so the test does not depend on a fixed port.
    const uint16_t ownPort = PeerNetwork::AddressOf(peer).port;
    EXPECT_FALSE(peer.Connect("127.0.0.1", ownPort, nullptr, 0, 0));
    EXPECT_FALSE(peer.Connect("0.0.0.0", ownPort, nullptr, 0, 0));
    EXPECT_FALSE(peer.Connect(nullptr, 9, nullptr, 0, 0));
    EXPECT_FALSE(peer.Connect("127.0.0.3", 9, nullptr, 0, 1));
    // The same IP with another port is a different system, so the check must cover both parts of
    // the address.
    EXPECT_TRUE(peer.Connect("127.0.0.1", uint16_t(ownPort + 1), nullptr, 0, 0));
    // Was never started, so it has nothing to connect with.
    UdpTransportPeer stopped;
    EXPECT_FALSE(stopped.Connect("127.0.0.3", 9, nullptr, 0, 0));
}

TEST_F(TransportPeerTest, SimultaneousConnectsMeetInOneConnection)
{
    UdpTransportPeer& a = m_Network.AddPeer("127.0.0.1", 2, 2);
    UdpTransportPeer& b = m_Network.AddPeer("127.0.0.2", 2, 2);
    // Neither peer is stepped between the two calls, so both attempts are under way before either
    // side has seen the other's request.
    ASSERT_TRUE(Connect(a, b));
    ASSERT_TRUE(Connect(b, a));
    ASSERT_TRUE(m_Network.RunUntil([&] { return CountConnections(a) == 1 && CountConnections(b) == 1; }));
    // Time for a second connection or a late answer to show itself before the lists are compared.
    m_Network.RunFor(500, 10);
    // Each side asked, so each hears one acceptance and nothing else: no join notice and no word
    // that it is already connected.
    EXPECT_EQ(m_Network.ReceivedIds(a), std::vector<uint8_t>{MsgJoinAccepted});
    EXPECT_EQ(m_Network.ReceivedIds(b), std::vector<uint8_t>{MsgJoinAccepted});
}

TEST_F(TransportPeerTest, ProbesAreAnsweredWithTheReplyData)
{
    struct Case
    {
        const char* what;
        uint16_t incomingLimit;
        bool onlyIfAccepting;
        PacketBytes replyData;
        // False for the one case that asks an open server and meets a limit of 0; a plain probe is
        // answered whatever the limit.
        bool answered;
    };
    const PacketBytes host = {'h', 'o', 's', 't'};
    const Case cases[] = {
        {"plain probe, open", 2, false, host, true},      {"plain probe, no reply data", 2, false, {}, true},
        {"plain probe, limit 0", 0, false, host, true},   {"probe if open, open", 2, true, host, true},
        {"probe if open, limit 0", 0, true, host, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PeerNetwork network;
        UdpTransportPeer& server = network.AddPeer("127.0.0.1", 2, c.incomingLimit);
        UdpTransportPeer& prober = network.AddPeer("127.0.0.2", 2, 0);
        server.SetProbeReplyData(c.replyData.data(), int(c.replyData.size()));
        prober.Probe("127.0.0.1", PeerNetwork::AddressOf(server).port, c.onlyIfAccepting, 0);
        network.RunFor(20);
        const std::vector<ReceivedPacket>& got = network.Received(prober);
        // ASSERT, because the checks below read the first packet.
        ASSERT_EQ(got.size(), c.answered ? 1u : 0u);
        if (!c.answered)
            continue;
        // The id and four more bytes come before the reply data, so "host" makes a message of 9
        // bytes and empty data one of 5.
        ASSERT_EQ(got[0].bytes.size(), 5 + c.replyData.size());
        EXPECT_EQ(got[0].Id(), MsgProbeReply);
        EXPECT_EQ(got[0].slotIndex, TransportPacket::kNoSlot);
        EXPECT_EQ(PacketBytes(got[0].bytes.begin() + 5, got[0].bytes.end()), c.replyData);
        // Answering a probe must not cost the server a slot.
        EXPECT_EQ(server.CountActiveSlots(), 0);
    }
}

TEST_F(TransportPeerTest, AnnouncementsArriveWhole)
{
    UdpTransportPeer& listener = m_Network.AddPeer("127.0.0.1", 2);
    UdpTransportPeer& speaker = m_Network.AddPeer("127.0.0.2", 2, 0);
    const uint16_t port = PeerNetwork::AddressOf(listener).port;
    const uint8_t text[] = {'h', 'i'};
    speaker.Announce("127.0.0.1", port, text, sizeof(text), 0);
    // An announcement without data still arrives as two bytes, the id and a 0.
    speaker.Announce("127.0.0.1", port, nullptr, 0, 0);
    // One step is enough, as an announcement needs no connection and no handshake.
    m_Network.Step();
    ASSERT_EQ(m_Network.Received(listener).size(), 2u);
    EXPECT_EQ(m_Network.Received(listener)[0].bytes, (PacketBytes{MsgAnnouncement, 'h', 'i'}));
    EXPECT_EQ(m_Network.Received(listener)[1].bytes, (PacketBytes{MsgAnnouncement, 0}));
}

TEST_F(TransportPeerTest, ABroadcastSkipsTheNamedAddressAndUnfinishedHandshakes)
{
    UdpTransportPeer& server = m_Network.AddPeer("127.0.0.1", 4, 4);
    UdpTransportPeer& first = m_Network.AddPeer("127.0.0.2", 1, 0);
    UdpTransportPeer& second = m_Network.AddPeer("127.0.0.3", 1, 0);
    RawSocket& half = m_Network.AddRaw("127.0.0.4");
    ASSERT_TRUE(Connect(first, server));
    ASSERT_TRUE(Connect(second, server));
    // Asks for a slot and then falls silent, so its handshake stays unfinished and it is not among
    // the two connections awaited next.
    half.Send({MsgSlotRequest, 0}, PeerNetwork::AddressOf(server));
    ASSERT_TRUE(m_Network.RunUntil([&] { return CountConnections(server) == 2; }));
    // Taken once the server has had time to answer the request, so that any growth after this
    // would come from the broadcast.
    const size_t halfHeard = half.received.size();
    const PacketBytes message = AppMessage(7, 20);
    // With the last argument true, the address is the one to leave out and not the one to send to.
    ASSERT_TRUE(server.SendBytes(message.data(), int(message.size()), SendPriority::High, SendReliability::Reliable, 0,
                                 PeerNetwork::AddressOf(first), true));
    m_Network.RunFor(300, 10);
    EXPECT_FALSE(m_Network.HasReceived(first, 100));
    EXPECT_TRUE(m_Network.HasReceived(second, 100));
    EXPECT_EQ(half.received.size(), halfHeard);
}

// Hands the sends it gets to the test.
struct RecordingRouter : TransportRouter
{
    bool Send(const uint8_t* data, int bitLength, SendPriority, SendReliability, int,
              const PeerAddress& target) override
    {
        // The length comes in bits and is rounded up to whole bytes: 16 bits copy 2.
        sends.push_back({PacketBytes(data, data + (bitLength + 7) / 8), target});
        return answer;
    }
    struct Routed
    {
        PacketBytes bytes;
        PeerAddress target;
    };
    std::vector<Routed> sends;
    // Comes back through SendBytes, so setting it to false shows whether a send went by way of the
    // router.
    bool answer = true;
};

TEST_F(TransportPeerTest, SendsWithoutAConnectionGoToTheRouterOrNowhere)
{
    ConnectPair();
    PeerAddress stranger;
    stranger.FromDotted("127.0.0.9");
    stranger.port = 9;
    const uint8_t data[] = {100, 1};
    auto send = [&](const uint8_t* bytes, int length, const PeerAddress& to, bool broadcast)
    { return m_Client->SendBytes(bytes, length, SendPriority::High, SendReliability::Reliable, 0, to, broadcast); };
    // Null data, a negative length and an unassigned target are refused at once. A length of 0 is
    // accepted for bytes, while an empty stream is refused.
    EXPECT_FALSE(send(nullptr, 2, ServerAddress(), false));
    EXPECT_FALSE(send(data, -1, ServerAddress(), false));
    EXPECT_FALSE(send(data, 2, UnassignedAddress, false));
    EXPECT_TRUE(send(data, 0, ServerAddress(), false));
    BitBuffer empty;
    EXPECT_FALSE(m_Client->SendStream(empty, SendPriority::High, SendReliability::Reliable, 0, ServerAddress(), false));
    // Without a router a send to a stranger is queued and dropped.
    EXPECT_TRUE(send(data, 2, stranger, false));

    RecordingRouter router;
    m_Client->SetRouter(&router);
    // From here on a send that returns false has gone to the router, and one that returns true has
    // not.
    router.answer = false;
    EXPECT_FALSE(send(data, 2, stranger, false));
    // A connected target is served directly, and a broadcast is not routed even though it names a
    // stranger. That is why the router has seen a single send.
    EXPECT_TRUE(send(data, 2, ServerAddress(), false));
    EXPECT_TRUE(send(data, 2, stranger, true));
    ASSERT_EQ(router.sends.size(), 1u);
    EXPECT_EQ(router.sends[0].bytes, PacketBytes(data, data + 2));
    EXPECT_EQ(router.sends[0].target, stranger);
    RecordingRouter other;
    // Clearing with a router that is not the one set leaves the set one in place, so the next send
    // still reaches it.
    m_Client->ClearRouter(&other);
    EXPECT_FALSE(send(data, 2, stranger, false));
    // The client belongs to the fixture and outlives the local router, so the router has to be
    // taken off before the test ends.
    m_Client->ClearRouter(&router);
    EXPECT_TRUE(send(data, 2, stranger, false));
    EXPECT_EQ(router.sends.size(), 2u);

    m_Network.RunFor(200, 10);
    // The server got the unicast and the broadcast, which leaves out only
    // the address it names.
    int arrived = 0;
    // Counts the messages with the test's id; the join notice and the send of length 0 do not have
    // it.
    for (const ReceivedPacket& packet : m_Network.Received(*m_Server))
        arrived += packet.Id() == 100;
    EXPECT_EQ(arrived, 2);
}

TEST_F(TransportPeerTest, CompressedMessagesArriveAsSentAndCountTheirBytes)
{
    // Both sides build their trees from the same counts, weighted towards
    // the bytes the messages are made of.
    uint32_t counts[256];
    // Bytes 100 and 7 count 1000 each and every other value 1, so the two get the short codes
    // while no value has a count of 0.
    for (int i = 0; i < 256; ++i)
        counts[i] = i == 100 || i == 7 ? 1000 : 1;
    // Passed to AddPeer so that it runs while the trees may still be changed; once the peer is
    // running, creating or deleting one is refused, as checked below. The flag chooses between two
    // trees, and both are built.
    auto compress = [&](UdpTransportPeer& peer)
    {
        EXPECT_TRUE(peer.CreateCompressionTree(counts, false));
        EXPECT_TRUE(peer.CreateCompressionTree(counts, true));
        peer.SetByteCounting(true);
    };
    UdpTransportPeer& server = m_Network.AddPeer("127.0.0.1", 2, 2, LossyLinkSettings{}, compress);
    UdpTransportPeer& client = m_Network.AddPeer("127.0.0.2", 2, 0, LossyLinkSettings{}, compress);
    EXPECT_FALSE(server.CreateCompressionTree(counts, true));
    EXPECT_FALSE(server.DeleteCompressionTree(true));
    ASSERT_TRUE(Connect(client, server));
    ASSERT_TRUE(m_Network.RunUntil([&] { return CountConnections(server) == 1 && CountConnections(client) == 1; }));
    const PacketBytes message(40, 7);
    PacketBytes sent = message;
    // Leaves one byte of 100 and 39 of 7, the numbers looked up in the table at the end.
    sent[0] = 100;
    ASSERT_TRUE(SendApp(client, sent, PeerNetwork::AddressOf(server)));
    ASSERT_TRUE(m_Network.RunUntil([&] { return m_Network.HasReceived(server, 100); }, 2000));
    EXPECT_EQ(m_Network.Received(server).back().bytes, sent);
    // The handshake's own bytes are rare in the counts and grow, but the
    // message shrinks far more.
    EXPECT_GT(client.GetSentCompressionRatio(), 0.0f);
    // Below 1 means that fewer bytes were sent than were handed over; the receiver's ratio goes
    // the other way and is above 1.
    EXPECT_LT(client.GetSentCompressionRatio(), 1.0f);
    EXPECT_GT(server.GetReceivedExpansionRatio(), 1.0f);

    uint32_t table[256];
    // The counts are refused while the peer runs and can be read after Stop.
    EXPECT_FALSE(client.GetSentByteCounts(table));
    client.Stop(0, 0);
    ASSERT_TRUE(client.GetSentByteCounts(table));
    // The counts are of the bytes as the application gave them, not of the compressed ones: one
    // 100 and 39 sevens.
    EXPECT_EQ(table[100], 1u);
    EXPECT_EQ(table[7], 39u);
}

TEST_F(TransportPeerTest, ASimulatedLinkAddsItsPing)
{
    UdpTransportPeer& server = m_Network.AddPeer("127.0.0.1", 2, 2);
    // Just the client simulates a link, so its delay of 100 enters a round trip once. The ping
    // must therefore be at least 100 and stay under 200, which a delay in both directions would
    // reach.
    UdpTransportPeer& client = m_Network.AddPeer("127.0.0.2", 2, 0, LossyLinkSettings{},
                                                 [](UdpTransportPeer& peer) { peer.SimulateLink(0, 100, 0); });
    EXPECT_TRUE(client.IsSimulatingLink());
    EXPECT_FALSE(server.IsSimulatingLink());
    ASSERT_TRUE(Connect(client, server));
    ASSERT_TRUE(m_Network.RunUntil([&] { return client.GetLowestPing(PeerNetwork::AddressOf(server)) >= 0; }, 5000));
    EXPECT_GE(client.GetLowestPing(PeerNetwork::AddressOf(server)), 100);
    EXPECT_LT(client.GetLowestPing(PeerNetwork::AddressOf(server)), 200);
}

TEST_F(TransportPeerTest, TimeStampsAreConvertedToTheReceiversClock)
{
    ConnectPair();
    ASSERT_TRUE(m_Network.RunUntil([&] { return m_Server->GetLowestPing(ClientAddress()) >= 0; }, 2000));
    // The peers share one clock, so the stamp of the sender's present time
    // converts to about the receiver's own: off by no more than the
    // differential's error, which is within half the best round trip.
    const uint32_t now = GetTime();
    // Half the best round trip, plus 1 for what the integer division drops: a ping of 25 gives 12
    // + 1 = 13.
    const int bound = m_Server->GetLowestPing(ClientAddress()) / 2 + 1;
    const PacketBytes stamped = {MsgTimeStamp,       uint8_t(now),       uint8_t(now >> 8),
                                 uint8_t(now >> 16), uint8_t(now >> 24), 120};
    // One byte short of a full time, so there is nothing to convert and it must arrive as it was
    // sent.
    const PacketBytes tooShort = {MsgTimeStamp, 1, 2, 3};
    ASSERT_TRUE(SendApp(*m_Client, stamped, ServerAddress()));
    ASSERT_TRUE(SendApp(*m_Client, tooShort, ServerAddress()));
    ASSERT_TRUE(m_Network.RunUntil(
        [&]
        {
            // Kept in a variable so that begin and end belong to the same vector.
            const std::vector<uint8_t> ids = m_Network.ReceivedIds(*m_Server);
            return std::count(ids.begin(), ids.end(), MsgTimeStamp) == 2;
        },
        2000));
    std::vector<PacketBytes> stamps;
    for (const ReceivedPacket& packet : m_Network.Received(*m_Server))
        if (packet.Id() == MsgTimeStamp)
            stamps.push_back(packet.bytes);
    // The difference is taken as signed: a stamp 3 ms before now gives -3 and not 4294967293. The
    // messages are sent in order, so the full stamp is the first.
    EXPECT_LE(std::abs(int32_t(ReadU32(&stamps[0][1]) - now)), bound);
    EXPECT_EQ(stamps[1], tooShort);
}

TEST(TransportPeerReceiveList, PacketsComeOutInTheOrderTheyEnteredTheList)
{
    // Delivered packets wait in the update thread's queue until the
    // application takes them in a batch; one pushed to the end still goes
    // behind every packet delivered before it, one pushed to the front
    // before all, and the queued bytes count both kinds.
    PeerNetwork network;
    UdpTransportPeer& peer = network.AddPeer("127.0.0.1", 2);
    RawSocket raw("127.0.0.9");
    // Grows with each datagram the peer has read, which tells deliver when its own has been taken
    // in.
    const auto read = [&] { return peer.GetStatistics(UnassignedAddress)->datagramsRead; };
    // Sends a datagram through a real socket and runs the peer's cycle until it has been read. It
    // does not call Receive, so the packet stays queued where the test needs it.
    const auto deliver = [&](uint8_t tag)
    {
        const uint64_t before = read();
        raw.Send({MsgAnnouncement, tag}, PeerNetwork::AddressOf(peer));
        while (read() == before)
        {
            // The lambda returns nothing, so ASSERT can be used in it; on a time-out it ends the
            // lambda instead of looping forever.
            ASSERT_TRUE(WaitForDatagram(peer.GetSocket(0), 10000));
            peer.RunCycle();
        }
    };
    // Makes a packet of the same two bytes as a delivered one. After PushPacket it belongs to the
    // peer, and take gives it back after receiving it.
    const auto push = [&](uint8_t tag, bool atHead)
    {
        TransportPacket* packet = peer.NewPacket(2);
        packet->data[0] = MsgAnnouncement;
        packet->data[1] = tag;
        peer.PushPacket(packet, atHead);
    };
    const auto take = [&]
    {
        TransportPacket* packet = peer.Receive();
        // Read before the packet is released. No tag can be -1, as a tag is a byte, so -1 is free
        // to mean an empty list.
        const int tag = packet != nullptr ? packet->data[1] : -1;
        peer.ReleasePacket(packet);
        return tag;
    };

    EXPECT_EQ(take(), -1);
    deliver(1);
    deliver(2);
    push(3, false);
    push(4, true);
    // Two delivered and two pushed packets of 2 bytes each make 8.
    EXPECT_EQ(peer.GetQueuedReceiveBytes(), 8);
    // Packet 4 was pushed to the front, ahead of the two delivered before it; after it comes 1,
    // the oldest.
    EXPECT_EQ(take(), 4);
    EXPECT_EQ(take(), 1);
    // Delivered while the list still holds packets: it comes after them.
    deliver(5);
    push(6, false);
    // Packets 2 and 3 are left from the first round, and with 5 and 6 there are again four of 2
    // bytes.
    EXPECT_EQ(peer.GetQueuedReceiveBytes(), 8);
    std::vector<int> rest;
    for (int tag = take(); tag != -1; tag = take())
        rest.push_back(tag);
    // Packet 3 was pushed to the end after 2 had been delivered and before 5 was, and keeps its
    // place between them although they came by different ways.
    EXPECT_EQ(rest, (std::vector<int>{2, 3, 5, 6}));
    EXPECT_EQ(peer.GetQueuedReceiveBytes(), 0);
}
} // namespace
