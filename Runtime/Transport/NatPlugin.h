#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"
#include "Runtime/Transport/TransportPlugin.h"

#include <cstdint>
#include <vector>

// NAT punch-through: lets two peers behind address-translating routers
// connect with the help of a third that both reach, the facilitator. The
// requester asks the facilitator for a target (MsgPunchRequest 60); the
// facilitator pings both five times 100 ms apart, waits 1.5 times the larger
// average ping and sends both a time T, 5 times that ping ahead
// (MsgPunchConnectAt 63 to the requester, MsgPunchProbeAt 64 with the
// requester's address to the target). Each side first opens its own
// router's mapping with a datagram that dies on the way (SendLowTtl); at T
// the requester connects and the target probes the requester. A target the
// facilitator does not know is answered with MsgNatTargetNotConnected (61),
// one that goes away during the pings with MsgNatTargetLost (62). Records
// are dropped 30 s after they were made.
class NatPlugin final : public TransportPlugin
{
public:
    static constexpr uint32_t kRecordLifetime = 30000;
    static constexpr uint32_t kPingInterval = 100;
    static constexpr int kPingRounds = 5;

    struct PunchRecord
    {
        uint32_t dueTime = 0; // 0: not known yet (requester)
        bool isFacilitatorRecord = false;
        PeerAddress target = UnassignedAddress;
        uint32_t expiry = 0;
        PeerAddress facilitator = UnassignedAddress;
        std::vector<uint8_t> password;
        PeerAddress requester = UnassignedAddress;
        uint8_t rounds = 0;
    };

    // A facilitator serves requests; otherwise the plug-in only asks and
    // answers.
    explicit NatPlugin(bool facilitator);

    // Asks the facilitator (a system this peer is connected to) to arrange
    // a connection to the dotted host; the final Connect carries the
    // password. False without a connection to the facilitator.
    bool ConnectThroughFacilitator(const char* host, uint16_t port, const uint8_t* password, int passwordLength,
                                   const PeerAddress& facilitator);
    const std::vector<PunchRecord>& GetRecords() const { return m_Records; }

    void OnAdded(TransportPeer& peer) override { m_Peer = &peer; }
    void OnUpdate(TransportPeer& peer) override;
    PluginResult OnPacket(TransportPeer& peer, TransportPacket& packet) override;
    void OnConnectionClosed(TransportPeer& peer, const PeerAddress& address) override;

private:
    void OnPunchRequest(TransportPeer& peer, const PeerAddress& requester, const PeerAddress& target, uint32_t now);
    void SendTimes(TransportPeer& peer, const PunchRecord& record, uint32_t time);
    void DropRecordsOf(TransportPeer& peer, const PeerAddress& address);

    TransportPeer* m_Peer = nullptr;
    bool m_Facilitator;
    std::vector<PunchRecord> m_Records;
};
