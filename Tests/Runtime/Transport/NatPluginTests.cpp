// NAT punch-through between stepped peers on 127.0.0.1 to .3 on a fake
// clock: the facilitator's ping rounds and the times it hands out, the
// connection made at that time, and the requests that come to nothing; then
// the facilitator program between two peers on their own threads.
#include "Runtime/Transport/NatPlugin.h"
#include "Tests/Runtime/Transport/PeerNetwork.h"
#include "Tests/Support/Sockets/ServiceProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
LossyLinkSettings Delayed(uint32_t milliseconds)
{
    LossyLinkSettings link;
    link.delayMilliseconds = milliseconds;
    return link;
}

// A facilitator on 127.0.0.1, a requester on .2 and a target on .3; the
// requester's and the target's datagrams take `requesterDelay` and
// `targetDelay` ms, so the facilitator measures those pings.
class NatPluginTest : public testing::Test
{
protected:
    void Start(uint32_t requesterDelay, uint32_t targetDelay, bool targetJoinsFacilitator = true)
    {
        m_Facilitator = &m_Network.AddPeer("127.0.0.1", 8, 8, LossyLinkSettings{},
                                           [&](UdpTransportPeer& peer) { peer.AddPlugin(&m_FacilitatorPlugin); });
        m_Requester = &m_Network.AddPeer("127.0.0.2", 4, 4, Delayed(requesterDelay),
                                         [&](UdpTransportPeer& peer) { peer.AddPlugin(&m_RequesterPlugin); });
        m_Target = &m_Network.AddPeer("127.0.0.3", 4, 4, Delayed(targetDelay),
                                      [&](UdpTransportPeer& peer) { peer.AddPlugin(&m_TargetPlugin); });
        ASSERT_TRUE(m_Network.ConnectPeers(*m_Requester, *m_Facilitator));
        if (targetJoinsFacilitator)
        {
            ASSERT_TRUE(m_Network.ConnectPeers(*m_Target, *m_Facilitator));
        }
    }
    PeerAddress AddressOf(UdpTransportPeer* peer) { return PeerNetwork::AddressOf(*peer); }
    bool Request(const PeerAddress& target)
    {
        const std::string host = target.ToString(false);
        return m_RequesterPlugin.ConnectThroughFacilitator(host.c_str(), target.port, nullptr, 0,
                                                           AddressOf(m_Facilitator));
    }
    uint32_t Now() { return GetTime(); }

    NatPlugin m_FacilitatorPlugin{true};
    NatPlugin m_RequesterPlugin{false};
    NatPlugin m_TargetPlugin{false};
    PeerNetwork m_Network;
    UdpTransportPeer* m_Facilitator = nullptr;
    UdpTransportPeer* m_Requester = nullptr;
    UdpTransportPeer* m_Target = nullptr;
};

TEST_F(NatPluginTest, TheFacilitatorPingsBothSidesThenSetsATimeForBoth)
{
    Start(40, 100);
    ASSERT_TRUE(Request(AddressOf(m_Target)));
    const std::vector<NatPlugin::PunchRecord>& records = m_FacilitatorPlugin.GetRecords();
    ASSERT_TRUE(m_Network.RunUntil([&] { return !records.empty(); }, 1000));
    const uint32_t start = Now();
    EXPECT_EQ(records[0].rounds, 1);
    EXPECT_EQ(records[0].dueTime, start + 100);
    EXPECT_EQ(records[0].requester, AddressOf(m_Requester));

    // Five rounds 100 ms apart, then 1.5 times the larger average ping.
    ASSERT_TRUE(m_Network.RunUntil([&] { return records.empty() || records[0].rounds == 6; }, 1000));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(Now(), start + 500);
    const int requesterPing = m_Facilitator->GetAveragePing(AddressOf(m_Requester));
    const int targetPing = m_Facilitator->GetAveragePing(AddressOf(m_Target));
    // The links' delays, and whatever the reliability layers add.
    EXPECT_GE(requesterPing, 40);
    EXPECT_GE(targetPing, 100);
    const int ping = std::max(requesterPing, targetPing);
    EXPECT_EQ(records[0].dueTime, Now() + uint32_t(ping * 3 / 2));

    // T = now + 5 times the larger ping, on each side's own clock: each
    // side's estimate of the facilitator's clock is off by at most half
    // its own shortest round trip to it.
    const std::vector<NatPlugin::PunchRecord>& own = m_RequesterPlugin.GetRecords();
    const std::vector<NatPlugin::PunchRecord>& probing = m_TargetPlugin.GetRecords();
    const uint32_t wait = records[0].dueTime - Now();
    ASSERT_TRUE(m_Network.RunUntil([&] { return records.empty(); }, 1000));
    const uint32_t sent = Now();
    EXPECT_EQ(sent, start + 500 + wait);
    // T comes from the pings as they stand when it is sent: the last round's
    // answers may still have arrived during the wait.
    const int pingAtSend = std::max(m_Facilitator->GetAveragePing(AddressOf(m_Requester)),
                                    m_Facilitator->GetAveragePing(AddressOf(m_Target)));
    const int64_t t = int64_t(sent) + 5 * pingAtSend;
    ASSERT_TRUE(m_Network.RunUntil([&] { return !probing.empty() && own.size() == 1 && own[0].dueTime != 0; }, 1000));
    const PeerAddress facilitator = AddressOf(m_Facilitator);
    EXPECT_LE(std::abs(int64_t(own[0].dueTime) - t), m_Requester->GetLowestPing(facilitator) / 2 + 1);
    EXPECT_LE(std::abs(int64_t(probing[0].dueTime) - t), m_Target->GetLowestPing(facilitator) / 2 + 1);
    EXPECT_EQ(probing[0].requester, AddressOf(m_Requester));

    // At T the requester connects and the target probes it.
    ASSERT_TRUE(m_Network.RunUntil(
        [&]
        {
            for (const ReceivedPacket& packet : m_Network.Received(*m_Requester))
                if (packet.Id() == MsgJoinAccepted && packet.sender == AddressOf(m_Target))
                    return true;
            return false;
        },
        3000));
    EXPECT_TRUE(own.empty());
    EXPECT_TRUE(probing.empty());
}

TEST_F(NatPluginTest, RequestsThatComeToNothingEndTheirRecords)
{
    Start(5, 5);
    // A target the facilitator does not know: answered at once.
    PeerAddress stranger;
    stranger.FromDotted("127.0.0.9");
    stranger.port = 4000;
    ASSERT_TRUE(Request(stranger));
    ASSERT_TRUE(
        m_Network.RunUntil([&] { return m_Network.HasReceived(*m_Requester, MsgNatTargetNotConnected); }, 1000));
    EXPECT_TRUE(m_RequesterPlugin.GetRecords().empty());
    EXPECT_TRUE(m_FacilitatorPlugin.GetRecords().empty());

    // A target that leaves while the facilitator pings.
    ASSERT_TRUE(Request(AddressOf(m_Target)));
    ASSERT_TRUE(m_Network.RunUntil([&] { return !m_FacilitatorPlugin.GetRecords().empty(); }, 1000));
    m_Target->CloseConnection(AddressOf(m_Facilitator), true, 0);
    ASSERT_TRUE(m_Network.RunUntil([&] { return m_Network.HasReceived(*m_Requester, MsgNatTargetLost); }, 2000));
    EXPECT_TRUE(m_RequesterPlugin.GetRecords().empty());
    EXPECT_TRUE(m_FacilitatorPlugin.GetRecords().empty());

    // No facilitator without a connection to it.
    EXPECT_FALSE(m_TargetPlugin.ConnectThroughFacilitator("127.0.0.2", 1, nullptr, 0, AddressOf(m_Facilitator)));
}

TEST_F(NatPluginTest, ARecordWhoseTimeNeverComesGoesAfterThirtySeconds)
{
    Start(5, 5, false);
    m_Facilitator->RemovePlugin(&m_FacilitatorPlugin);
    ASSERT_TRUE(Request(AddressOf(m_Target)));
    m_Network.RunFor(NatPlugin::kRecordLifetime - 100, 100);
    EXPECT_EQ(m_RequesterPlugin.GetRecords().size(), 1u);
    m_Network.RunFor(200, 100);
    EXPECT_TRUE(m_RequesterPlugin.GetRecords().empty());
    const std::vector<uint8_t> ids = m_Network.ReceivedIds(*m_Requester);
    EXPECT_EQ(std::count_if(ids.begin(), ids.end(),
                            [](uint8_t id) { return id >= MsgPunchRequest && id <= MsgPunchProbeAt; }),
              0);
}

struct CountingPlugin : TransportPlugin
{
    int added = 0;
    int removed = 0;
    void OnAdded(TransportPeer&) override { ++added; }
    void OnRemoved(TransportPeer&) override { ++removed; }
};

TEST(TransportPlugins, RemovingOneMovesTheLastIntoItsPlace)
{
    UdpTransportPeer peer;
    CountingPlugin first, second, third;
    for (CountingPlugin* plugin : {&first, &second, &third, &first})
        peer.AddPlugin(plugin);
    EXPECT_EQ(first.added, 1);
    peer.RemovePlugin(&first);
    peer.RemovePlugin(&first);
    EXPECT_EQ(first.removed, 1);
    EXPECT_EQ(peer.GetPlugins(), (std::vector<TransportPlugin*>{&third, &second}));
}
} // namespace

namespace
{
// The facilitator program on 127.0.0.1, at a port the system chooses.
struct FacilitatorProcess : ServiceProcess
{
    FacilitatorProcess()
        : ServiceProcess(KORVA_FACILITATOR_PATH, "korva-facilitator", {"--port", "0", "--host", "127.0.0.1"})
    {
    }
};

struct ThreadedPeer
{
    explicit ThreadedPeer(const char* ip)
        : peer(CreatePeer())
    {
        peer->AddPlugin(&plugin);
        peer->SetIncomingLimit(4);
        SocketBinding binding;
        std::strncpy(binding.host, ip, sizeof(binding.host) - 1);
        EXPECT_TRUE(peer->Start(4, 1, &binding, 1));
    }
    ~ThreadedPeer()
    {
        peer->Stop(0, 0);
        peer->RemovePlugin(&plugin);
        DestroyPeer(peer);
    }
    // Receives (the plug-in serving its part) and keeps the ids and senders.
    void Receive()
    {
        while (TransportPacket* packet = peer->ReceiveAny())
        {
            received.push_back({packet->data[0], packet->sender});
            peer->ReleasePacket(packet);
        }
    }
    bool HasReceived(uint8_t id, const PeerAddress& from) const
    {
        return std::find(received.begin(), received.end(), std::make_pair(id, from)) != received.end();
    }
    PeerAddress Address() const { return peer->GetLocalBinding(UnassignedAddress); }

    NatPlugin plugin{false};
    TransportPeer* peer;
    std::vector<std::pair<uint8_t, PeerAddress>> received;
};

// Waits, receiving on both peers, for an outcome; bounded only so a fault
// ends the test instead of hanging it.
bool ReceiveUntil(ThreadedPeer& a, ThreadedPeer& b, const std::function<bool()>& done)
{
    const uint32_t start = GetTime();
    while (!done())
    {
        if (GetTime() - start > FacilitatorProcess::kPatienceMilliseconds)
            return false;
        a.Receive();
        b.Receive();
        SleepMilliseconds(1);
    }
    return true;
}

TEST(NatFacilitatorProgram, BringsTwoPeersTogether)
{
    FacilitatorProcess facilitator;
    const PeerAddress facilitatorAddress = facilitator.WaitUntilListening();
    ASSERT_NE(facilitatorAddress, UnassignedAddress);
    ThreadedPeer requester("127.0.0.2");
    ThreadedPeer target("127.0.0.3");
    for (ThreadedPeer* peer : {&requester, &target})
        ASSERT_TRUE(peer->peer->Connect("127.0.0.1", facilitatorAddress.port, nullptr, 0, 0));
    ASSERT_TRUE(ReceiveUntil(requester, target,
                             [&]
                             {
                                 return requester.HasReceived(MsgJoinAccepted, facilitatorAddress) &&
                                        target.HasReceived(MsgJoinAccepted, facilitatorAddress);
                             }));
    // The facilitator must have taken the target's join as well before it
    // can arrange anything: a request before that is answered with 61,
    // which the requester simply repeats.
    const std::string host = target.Address().ToString(false);
    ASSERT_TRUE(ReceiveUntil(requester, target,
                             [&]
                             {
                                 if (requester.plugin.GetRecords().empty() &&
                                     !requester.HasReceived(MsgJoinAccepted, target.Address()))
                                     requester.plugin.ConnectThroughFacilitator(host.c_str(), target.Address().port,
                                                                                nullptr, 0, facilitatorAddress);
                                 return requester.HasReceived(MsgJoinAccepted, target.Address()) &&
                                        target.HasReceived(MsgClientJoined, requester.Address());
                             }));
    EXPECT_EQ(facilitator.Stop(), 0);
}
} // namespace
