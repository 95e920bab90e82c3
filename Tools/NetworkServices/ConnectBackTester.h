#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"

#include <cstddef>
#include <cstdint>
#include <map>

class TransportPeer;
struct TransportPacket;

// The connection tester's work over its transport peer. A game that serves
// sends 253 with its server's port; the tester connects back to the
// sender's IP at that port, never to any other host. A connection that
// comes about is closed again at once (the game saw it arrive); any refusal
// or silence is answered with 254. With a facilitator, the tester stays
// connected to it so that games behind routers can reach it through
// punch-through (the peer's NAT plug-in does the probing).
class ConnectBackTester
{
public:
    static constexpr uint8_t kMsgTestRequest = 253;
    static constexpr uint8_t kMsgCannotConnectBack = 254;
    static constexpr uint32_t kReconnectMilliseconds = 1000;

    // UnassignedAddress: no facilitator.
    ConnectBackTester(TransportPeer& peer, const PeerAddress& facilitator);

    // One received packet; the caller releases it.
    void Handle(const TransportPacket& packet);
    // Once a loop: connects to the facilitator when it has no connection,
    // at most once a second.
    void Update(uint32_t now);

    size_t GetPendingCount() const { return m_RequesterOfTarget.size(); }

private:
    void OnRequest(const PeerAddress& requester, const TransportPacket& packet);
    void Answer(const PeerAddress& requester);

    TransportPeer& m_Peer;
    PeerAddress m_Facilitator;
    uint32_t m_LastFacilitatorAttempt = 0;
    bool m_Attempted = false;
    std::map<PeerAddress, PeerAddress> m_RequesterOfTarget;
};
