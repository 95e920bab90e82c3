// Senders that do not follow the protocol, from raw sockets of the test:
// malformed, oversized and spoofed datagrams, slot-request floods, and a
// flood the application does not read.
#include "Tests/Runtime/Transport/DeliveryHarness.h"
#include "Tests/Runtime/Transport/PeerNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{
const PacketBytes kSlotRequest = {MsgSlotRequest, 0};
const PacketBytes kGranted = {MsgSlotGranted, 0};
const PacketBytes kBanned = {MsgBanned, 0};
const PacketBytes kFull = {MsgServerFull, 0};

PacketBytes Filled(uint8_t first, size_t size, uint64_t seed = 1)
{
    PacketBytes bytes(size);
    for (uint8_t& byte : bytes)
    {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        byte = uint8_t(seed >> 56);
    }
    bytes[0] = first;
    return bytes;
}

int CountConnections(UdpTransportPeer& peer)
{
    int count = 0;
    peer.ListConnections(nullptr, count);
    return count;
}

bool ConnectTo(UdpTransportPeer& from, UdpTransportPeer& to)
{
    const PeerAddress target = PeerNetwork::AddressOf(to);
    const std::string host = target.ToString(false);
    return from.Connect(host.c_str(), target.port, nullptr, 0, 0);
}

bool SendApp(UdpTransportPeer& from, uint8_t marker, const PeerAddress& to)
{
    const uint8_t message[] = {100, marker};
    return from.SendBytes(message, sizeof(message), SendPriority::High, SendReliability::Reliable, 0, to, false);
}

bool HasApp(PeerNetwork& network, UdpTransportPeer& peer, uint8_t marker)
{
    for (const ReceivedPacket& packet : network.Received(peer))
        if (packet.Id() == 100 && packet.bytes.size() == 2 && packet.bytes[1] == marker)
            return true;
    return false;
}

// Datagrams that a connection's layer rejects, from the connected peer's own
// socket, a hundred at a time so no socket buffer overflows. The clock stands
// still meanwhile: nothing of the peers' own comes between them.
void SendRejected(PeerNetwork& network, UdpTransportPeer& from, UdpTransportPeer& to, int count)
{
    const PacketBytes rejected(20, 0);
    const PeerAddress target = PeerNetwork::AddressOf(to);
    for (int sent = 0; sent < count; ++sent)
    {
        SendTo(from.GetSocket(0), rejected.data(), int(rejected.size()), target.ip, target.port);
        if (sent % 100 == 99 || sent + 1 == count)
            network.Settle();
    }
}

size_t CountReceived(PeerNetwork& network, UdpTransportPeer& peer, uint8_t id)
{
    const std::vector<uint8_t> ids = network.ReceivedIds(peer);
    return size_t(std::count(ids.begin(), ids.end(), id));
}

TEST(TransportPeerHostile, UnsolicitedDatagramsAreDroppedWithoutABan)
{
    struct Case
    {
        const char* what;
        PacketBytes datagram;
        bool oversized;
    };
    const Case cases[] = {
        {"slot request cut to its id", {MsgSlotRequest}, false},
        {"slot request one byte long", {MsgSlotRequest, 0, 0}, false},
        {"probe cut short", {MsgProbe, 1, 2}, false},
        {"probe one byte long", {MsgProbe, 1, 2, 3, 4, 5}, false},
        {"join request without a slot", {MsgJoinRequest}, false},
        {"random bytes", Filled(200, 100), false},
        {"probe reply over 404 bytes", Filled(MsgProbeReply, 405), false},
        {"announcement over 401 bytes", Filled(MsgAnnouncement, 402), false},
        {"512 bytes", Filled(200, 512), false},
        {"513 bytes", Filled(200, 513), true},
        {"oversized probe", Filled(MsgProbe, 1000), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PeerNetwork network;
        UdpTransportPeer& server = network.AddPeer("127.0.0.1", 2);
        RawSocket& raw = network.AddRaw("127.0.0.9");
        raw.Send(c.datagram, PeerNetwork::AddressOf(server));
        network.Step();
        EXPECT_TRUE(raw.received.empty());
        EXPECT_TRUE(network.Received(server).empty());
        EXPECT_EQ(server.CountActiveSlots(), 0);
        EXPECT_EQ(server.GetStatistics(UnassignedAddress)->oversizedDatagrams, c.oversized ? 1u : 0u);
        raw.Send(kSlotRequest, PeerNetwork::AddressOf(server));
        network.Step();
        EXPECT_EQ(raw.received, std::vector<PacketBytes>{kGranted});
        EXPECT_EQ(server.GetAutomaticBanCount(), 0);
    }
}

TEST(TransportPeerHostile, NothingAnUnverifiedSenderDoesKeepsOthersOfItsAddressOut)
{
    Block data;
    data.data = {100, 1};
    struct Case
    {
        const char* what;
        std::vector<PacketBytes> datagrams;
    };
    const Case cases[] = {
        {"600 bytes", {Filled(200, 600)}},
        {"data instead of a join request", {kSlotRequest, DatagramOf({data})}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PeerNetwork network;
        UdpTransportPeer& server = network.AddPeer("127.0.0.1", 4);
        // Another port of the client's address, as behind one router, or a
        // sender spoofing it.
        RawSocket& other = network.AddRaw("127.0.0.2");
        UdpTransportPeer& client = network.AddPeer("127.0.0.2", 2, 0);
        for (const PacketBytes& datagram : c.datagrams)
        {
            other.Send(datagram, PeerNetwork::AddressOf(server));
            network.Step();
        }
        EXPECT_EQ(server.CountActiveSlots(), 0);
        EXPECT_TRUE(network.Received(server).empty());
        ASSERT_TRUE(network.ConnectPeers(client, server));
        EXPECT_FALSE(network.HasReceived(client, MsgBanned));
        other.Send(kSlotRequest, PeerNetwork::AddressOf(server));
        network.Step();
        EXPECT_EQ(other.received.back(), kGranted);
        EXPECT_EQ(server.GetAutomaticBanCount(), 0);
    }
}

TEST(TransportPeerHostile, ADatagramAConnectionRejectsIsReportedAsTampering)
{
    struct Case
    {
        const char* what;
        PacketBytes datagram;
        bool reported;
    };
    const Case cases[] = {
        {"neither acknowledgements nor messages", PacketBytes(20, 0), true},
        {"two bytes", {0, 0}, false},
        {"probe shape", {MsgProbe, 1, 2, 3, 4}, false},
        {"announcement shape", {MsgAnnouncement, 0, 0}, false},
        {"announcement of 400 bytes", Filled(MsgAnnouncement, 400), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PeerNetwork network;
        UdpTransportPeer& server = network.AddPeer("127.0.0.1", 4);
        UdpTransportPeer& client = network.AddPeer("127.0.0.2", 2, 0);
        ASSERT_TRUE(ConnectTo(client, server));
        ASSERT_TRUE(network.RunUntil([&] { return CountConnections(server) == 1; }));
        const size_t before = network.Received(server).size();
        // From the client's own socket, so it is the connection's sender.
        const PeerAddress target = PeerNetwork::AddressOf(server);
        SendTo(client.GetSocket(0), c.datagram.data(), int(c.datagram.size()), target.ip, target.port);
        network.Step();
        const std::vector<ReceivedPacket>& got = network.Received(server);
        ASSERT_EQ(got.size(), before + (c.reported ? 1 : 0));
        if (c.reported)
        {
            EXPECT_EQ(got.back().bytes, PacketBytes{MsgTampered});
            EXPECT_EQ(got.back().sender, PeerNetwork::AddressOf(client));
            EXPECT_EQ(server.GetStatistics(UnassignedAddress)->rejectedDatagrams, 1u);
        }
        EXPECT_EQ(CountConnections(server), 1);
    }
}

TEST(TransportPeerHostile, ARepeatedSlotRequestIsGrantedTheSameSlot)
{
    // A grant lost on the way makes an honest sender ask again.
    PeerNetwork network;
    UdpTransportPeer& server = network.AddPeer("127.0.0.1", 2);
    RawSocket& raw = network.AddRaw("127.0.0.9");
    raw.Send(kSlotRequest, PeerNetwork::AddressOf(server));
    network.Step();
    raw.Send(kSlotRequest, PeerNetwork::AddressOf(server));
    network.Step();
    EXPECT_EQ(raw.received, std::vector<PacketBytes>(2, kGranted));
    EXPECT_EQ(server.CountActiveSlots(), 1);
}

TEST(TransportPeerHostile, AFloodOfSlotRequestsLeavesARealClientAbleToJoin)
{
    struct Case
    {
        const char* what;
        bool oneAddress;
        // Slots granted to a wave: two for one address, half the slots for
        // many.
        int granted;
    };
    const Case cases[] = {
        {"from one address", true, 2},
        {"from many addresses", false, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PeerNetwork network;
        // Four players, and two slots to spare.
        UdpTransportPeer& server = network.AddPeer("127.0.0.1", 6, 4);
        UdpTransportPeer& client = network.AddPeer("127.0.0.2", 1, 0);
        UdpTransportPeer& late = network.AddPeer("127.0.0.3", 1, 0);
        ASSERT_TRUE(network.ConnectPeers(client, server));
        // Forty slot requests from fresh ports at once.
        auto burst = [&]
        {
            std::vector<RawSocket*> senders;
            for (int i = 0; i < 40; ++i)
            {
                const std::string ip = c.oneAddress ? "127.0.1.1" : "127.0.1." + std::to_string(1 + i);
                senders.push_back(&network.AddRaw(ip.c_str()));
                senders.back()->Send(kSlotRequest, PeerNetwork::AddressOf(server));
            }
            network.Step();
            return senders;
        };

        // Two bursts, the second once the first one's slots had their time
        // to send a join request: each takes the room of those before it,
        // and nobody is told the server is full.
        for (int wave = 0; wave < 2; ++wave)
        {
            SCOPED_TRACE(wave);
            int granted = 0;
            for (const RawSocket* raw : burst())
            {
                for (const PacketBytes& answer : raw->received)
                {
                    EXPECT_EQ(answer, kGranted);
                    ++granted;
                }
            }
            EXPECT_EQ(granted, c.granted);
            EXPECT_EQ(server.CountActiveSlots(), 1 + c.granted);
            network.RunFor(1500, 100);
        }

        // Right after a burst a real client still joins: its request goes
        // unanswered until the burst's slots had their time, and asked
        // again it takes the oldest of them.
        burst();
        ASSERT_TRUE(network.ConnectPeers(late, server));
        EXPECT_FALSE(network.HasReceived(late, MsgServerFull));
        ASSERT_TRUE(SendApp(client, 3, PeerNetwork::AddressOf(server)));
        ASSERT_TRUE(network.RunUntil([&] { return HasApp(network, server, 3); }, 2000));
        EXPECT_EQ(CountConnections(server), 2);
    }
}

TEST(TransportPeerHostile, ALongRunOfRejectedDatagramsEndsTheConnectionAndBansItsAddressAndPort)
{
    PeerNetwork network;
    UdpTransportPeer& server = network.AddPeer("127.0.0.1", 4);
    UdpTransportPeer& client = network.AddPeer("127.0.0.2", 2, 0);
    UdpTransportPeer& neighbour = network.AddPeer("127.0.0.2", 2, 0);
    ASSERT_TRUE(network.ConnectPeers(client, server));

    // A datagram the layer takes starts the count again.
    SendRejected(network, client, server, 999);
    ASSERT_TRUE(SendApp(client, 1, PeerNetwork::AddressOf(server)));
    ASSERT_TRUE(network.RunUntil([&] { return HasApp(network, server, 1); }, 2000));
    SendRejected(network, client, server, 999);
    EXPECT_EQ(CountConnections(server), 1);
    EXPECT_EQ(CountReceived(network, server, MsgTampered), 1998u);

    // The thousandth in a row ends it: the application hears the connection
    // is lost, and only this address and port are banned.
    SendRejected(network, client, server, 1);
    EXPECT_EQ(CountConnections(server), 0);
    EXPECT_EQ(network.ReceivedIds(server).back(), MsgPeerLost);
    EXPECT_EQ(server.GetAutomaticBanCount(), 1);
    EXPECT_EQ(server.GetStatistics(UnassignedAddress)->automaticBans, 1u);
    ASSERT_TRUE(SendApp(client, 2, PeerNetwork::AddressOf(server)));
    ASSERT_TRUE(network.RunUntil([&] { return server.GetStatistics(UnassignedAddress)->bannedDatagrams > 0; }, 2000));
    EXPECT_FALSE(HasApp(network, server, 2));
    ASSERT_TRUE(network.ConnectPeers(neighbour, server));
    EXPECT_FALSE(network.HasReceived(neighbour, MsgBanned));
}

TEST(TransportPeerHostile, AutomaticBansKeepOnlyTheNewest)
{
    PeerNetwork network;
    UdpTransportPeer& server = network.AddPeer("127.0.0.1", 4);
    server.SetAutomaticBanLimit(1);
    UdpTransportPeer& first = network.AddPeer("127.0.0.2", 2, 0);
    UdpTransportPeer& second = network.AddPeer("127.0.0.3", 2, 0);
    ASSERT_TRUE(network.ConnectPeers(first, server));
    ASSERT_TRUE(network.ConnectPeers(second, server));
    for (UdpTransportPeer* client : {&first, &second})
        SendRejected(network, *client, server, 1000);
    EXPECT_EQ(server.GetAutomaticBanCount(), 1);
    EXPECT_EQ(server.GetStatistics(UnassignedAddress)->automaticBans, 2u);
    // The first ban made room for the second: once each client has given
    // up its side, the first joins again and the second is refused.
    for (UdpTransportPeer* client : {&first, &second})
        client->CloseConnection(PeerNetwork::AddressOf(server), false, 0);
    network.Step();
    ASSERT_TRUE(network.ConnectPeers(first, server));
    ASSERT_TRUE(ConnectTo(second, server));
    ASSERT_TRUE(network.RunUntil([&] { return network.HasReceived(second, MsgBanned); }, 2000));
}

TEST(TransportPeerHostile, AnUnreadFloodStopsAtTheReceiveLimit)
{
    constexpr int kCount = 60;
    constexpr int kSize = 401;
    constexpr int64_t kLimit = 4000;
    PeerNetwork network;
    UdpTransportPeer& server = network.AddPeer("127.0.0.1", 2);
    server.SetReceiveQueueLimit(kLimit);
    RawSocket raw("127.0.0.9");
    for (int i = 0; i < kCount; ++i)
        raw.Send(Filled(MsgAnnouncement, kSize, uint64_t(i) + 1), PeerNetwork::AddressOf(server));

    auto read = [&] { return server.GetStatistics(UnassignedAddress)->datagramsRead; };
    // Nobody takes the packets: the peer reads until it holds the limit and
    // then leaves the rest with the system.
    for (int cycle = 0; cycle < 50; ++cycle)
    {
        if (read() < uint64_t(kCount))
            WaitForDatagram(server.GetSocket(0), 100);
        server.RunCycle();
        ASSERT_LE(server.GetQueuedReceiveBytes(), kLimit + kSize);
    }
    EXPECT_LT(read(), uint64_t(kCount));

    // Taking them lets the rest in, none lost.
    int delivered = 0;
    while (read() < uint64_t(kCount) || server.GetQueuedReceiveBytes() > 0)
    {
        while (TransportPacket* packet = server.Receive())
        {
            delivered += packet->length == uint32_t(kSize);
            server.ReleasePacket(packet);
        }
        if (read() < uint64_t(kCount) && !WaitForDatagram(server.GetSocket(0), 10000))
            break;
        server.RunCycle();
    }
    EXPECT_EQ(delivered, kCount);
}
} // namespace
