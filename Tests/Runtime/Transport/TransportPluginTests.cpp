// The plug-ins' traffic hooks: raw datagrams both ways and message blocks
// both ways, between stepped peers on a fake clock; then peers on their own
// update threads while the application attaches and detaches plug-ins (run
// under ThreadSanitizer too).
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/Transport/DeliveryRecord.h"
#include "Runtime/Transport/TransportPeer.h"
#include "Tests/Runtime/Transport/PeerNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace
{
// Keeps what each traffic hook saw; the hooks run on the update thread, the
// test reads on its own.
class RecordingPlugin : public TransportPlugin
{
public:
    enum class Kind
    {
        RawSend,
        RawReceive,
        MessageSent,
        MessageRead,
    };
    struct Seen
    {
        Kind kind;
        PacketBytes bytes;
        int bitLength;
        PeerAddress address;
        uint32_t messageNumber;
    };

    void OnRawSend(const uint8_t* data, int bitLength, const PeerAddress& address) override
    {
        Keep({Kind::RawSend, PacketBytes(data, data + bitLength / 8), bitLength, address, 0});
    }
    void OnRawReceive(const uint8_t* data, int bitLength, const PeerAddress& address) override
    {
        Keep({Kind::RawReceive, PacketBytes(data, data + bitLength / 8), bitLength, address, 0});
    }
    void OnMessage(const DeliveryRecord& record, uint32_t, const PeerAddress& address, uint32_t, bool isSend) override
    {
        Keep({isSend ? Kind::MessageSent : Kind::MessageRead,
              PacketBytes(record.data.get(), record.data.get() + record.GetByteLength()), record.bitLength, address,
              record.messageNumber});
    }

    std::vector<Seen> Take()
    {
        const std::lock_guard<std::mutex> lock(m_Lock);
        return m_Seen;
    }
    size_t Count()
    {
        const std::lock_guard<std::mutex> lock(m_Lock);
        return m_Seen.size();
    }
    // The first thing of `kind` whose bytes start with `id`.
    std::optional<Seen> Find(Kind kind, uint8_t id)
    {
        const std::lock_guard<std::mutex> lock(m_Lock);
        for (const Seen& seen : m_Seen)
            if (seen.kind == kind && !seen.bytes.empty() && seen.bytes[0] == id)
                return seen;
        return std::nullopt;
    }

private:
    void Keep(Seen seen)
    {
        const std::lock_guard<std::mutex> lock(m_Lock);
        m_Seen.push_back(std::move(seen));
    }

    std::mutex m_Lock;
    std::vector<Seen> m_Seen;
};

using Kind = RecordingPlugin::Kind;

TEST(TransportPluginHooks, SeeTheRawHandshakeProbesAndEveryMessageBlock)
{
    // The plug-ins outlive the peers, which call them when they stop.
    RecordingPlugin serverPlugin, clientPlugin;
    PeerNetwork network;
    UdpTransportPeer& server = network.AddPeer("127.0.0.1", 4, 4, LossyLinkSettings{},
                                               [&](UdpTransportPeer& p) { p.AddPlugin(&serverPlugin); });
    UdpTransportPeer& client = network.AddPeer("127.0.0.2", 4, 0, LossyLinkSettings{},
                                               [&](UdpTransportPeer& p) { p.AddPlugin(&clientPlugin); });
    RawSocket& stranger = network.AddRaw("127.0.0.3");
    const PeerAddress serverAddress = PeerNetwork::AddressOf(server);
    const PeerAddress clientAddress = PeerNetwork::AddressOf(client);
    ASSERT_TRUE(network.ConnectPeers(client, server));

    struct Case
    {
        const char* what;
        RecordingPlugin& plugin;
        Kind kind;
        uint8_t id;
        int bitLength;
        PeerAddress address;
    };
    const Case handshake[] = {
        {"client asks for a slot", clientPlugin, Kind::RawSend, MsgSlotRequest, 16, serverAddress},
        {"server reads the request", serverPlugin, Kind::RawReceive, MsgSlotRequest, 16, clientAddress},
        {"server grants it", serverPlugin, Kind::RawSend, MsgSlotGranted, 16, clientAddress},
        {"client reads the grant", clientPlugin, Kind::RawReceive, MsgSlotGranted, 16, serverAddress},
        {"join request goes in a datagram", clientPlugin, Kind::MessageSent, MsgJoinRequest, 8, serverAddress},
        {"and comes out of one", serverPlugin, Kind::MessageRead, MsgJoinRequest, 8, clientAddress},
    };
    for (const Case& c : handshake)
    {
        SCOPED_TRACE(c.what);
        const std::optional<RecordingPlugin::Seen> seen = c.plugin.Find(c.kind, c.id);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->bitLength, c.bitLength);
        EXPECT_EQ(seen->address, c.address);
    }
    // Datagrams of a connection are no raw traffic.
    for (const RecordingPlugin::Seen& seen : serverPlugin.Take())
    {
        if (seen.kind == Kind::RawReceive)
        {
            EXPECT_TRUE(seen.bytes[0] == MsgSlotRequest) << int(seen.bytes[0]);
        }
    }

    // A message of the application's own, block by block on both sides.
    const PacketBytes message = {100, 1, 2, 3, 4};
    ASSERT_TRUE(client.SendBytes(message.data(), int(message.size()), SendPriority::High, SendReliability::Reliable, 0,
                                 serverAddress, false));
    ASSERT_TRUE(network.RunUntil([&] { return network.HasReceived(server, 100); }, 1000));
    const std::optional<RecordingPlugin::Seen> sent = clientPlugin.Find(Kind::MessageSent, 100);
    const std::optional<RecordingPlugin::Seen> read = serverPlugin.Find(Kind::MessageRead, 100);
    ASSERT_TRUE(sent && read);
    EXPECT_EQ(sent->bytes, message);
    EXPECT_EQ(read->bytes, message);
    EXPECT_EQ(read->bitLength, 40);
    EXPECT_EQ(read->messageNumber, sent->messageNumber);

    // A probe from a system without a slot, and the answer.
    stranger.Send({MsgProbe, 1, 2, 3, 4}, serverAddress);
    network.Step();
    const std::optional<RecordingPlugin::Seen> probe = serverPlugin.Find(Kind::RawReceive, MsgProbe);
    const std::optional<RecordingPlugin::Seen> reply = serverPlugin.Find(Kind::RawSend, MsgProbeReply);
    ASSERT_TRUE(probe && reply);
    EXPECT_EQ(probe->bytes, (PacketBytes{MsgProbe, 1, 2, 3, 4}));
    EXPECT_EQ(probe->address, stranger.address);
    EXPECT_EQ(reply->address, stranger.address);
    ASSERT_EQ(stranger.received.size(), 1u);
    EXPECT_EQ(reply->bytes, stranger.received[0]);

    // A detached plug-in hears nothing more.
    server.RemovePlugin(&serverPlugin);
    const size_t before = serverPlugin.Count();
    stranger.Send({MsgProbe, 5, 6, 7, 8}, serverAddress);
    ASSERT_TRUE(client.SendBytes(message.data(), int(message.size()), SendPriority::High, SendReliability::Reliable, 0,
                                 serverAddress, false));
    network.RunFor(50);
    EXPECT_EQ(serverPlugin.Count(), before);
    EXPECT_EQ(stranger.received.size(), 2u);
}

// Peers on their own threads exchange messages while the application keeps
// attaching and detaching a second plug-in on each: the plug-in that stays
// sees every message block, and one that was detached is never called after
// RemovePlugin returned.
TEST(TransportPluginHooks, AttachingAndDetachingIsSafeWhileTheUpdateThreadRuns)
{
    constexpr uint32_t kPatienceMilliseconds = 60000;
    constexpr uint32_t kMessages = 100;
    auto start = [](const char* ip, RecordingPlugin& plugin)
    {
        TransportPeer* peer = CreatePeer();
        peer->AddPlugin(&plugin);
        peer->SetIncomingLimit(2);
        SocketBinding binding;
        std::strncpy(binding.host, ip, sizeof(binding.host) - 1);
        EXPECT_TRUE(peer->Start(2, 1, &binding, 1));
        return peer;
    };
    RecordingPlugin serverPlugin, clientPlugin, churn;
    TransportPeer* server = start("127.0.0.1", serverPlugin);
    TransportPeer* client = start("127.0.0.2", clientPlugin);
    const PeerAddress serverAddress = server->GetLocalBinding(UnassignedAddress);
    ASSERT_TRUE(client->Connect("127.0.0.1", serverAddress.port, nullptr, 0, 0));

    bool connected = false;
    uint32_t sent = 0;
    uint32_t received = 0;
    const uint32_t begin = GetTime();
    while (received < kMessages && GetTime() - begin < kPatienceMilliseconds)
    {
        for (TransportPeer* peer : {server, client})
        {
            peer->AddPlugin(&churn);
            peer->RemovePlugin(&churn);
            const size_t heard = churn.Count();
            while (TransportPacket* packet = peer->Receive())
            {
                connected |= packet->data[0] == MsgJoinAccepted;
                received += peer == server && packet->data[0] == 100;
                peer->ReleasePacket(packet);
            }
            EXPECT_EQ(churn.Count(), heard);
        }
        if (connected && sent < kMessages)
        {
            const uint8_t message[] = {100, uint8_t(sent)};
            EXPECT_TRUE(client->SendBytes(message, sizeof(message), SendPriority::High,
                                          SendReliability::ReliableOrdered, 0, serverAddress, false));
            ++sent;
        }
        SleepMilliseconds(1);
    }
    EXPECT_EQ(received, kMessages);
    client->Stop(0, 0);
    server->Stop(0, 0);
    // Every message the server's application got passed its plug-in first
    // (a block read twice after a resend counts once).
    std::set<uint8_t> seen;
    for (const RecordingPlugin::Seen& s : serverPlugin.Take())
        if (s.kind == Kind::MessageRead && s.bytes.size() == 2 && s.bytes[0] == 100)
            seen.insert(s.bytes[1]);
    EXPECT_EQ(seen.size(), size_t(kMessages));
    EXPECT_TRUE(clientPlugin.Find(Kind::MessageSent, 100).has_value());
    DestroyPeer(client);
    DestroyPeer(server);
}
} // namespace
