/*
 * Tests whether a game's server can be reached by connecting back to it over the shared transport
 * peer. Handle takes each received packet: a test request starts a connection and records who
 * asked, and a later packet from that target settles the test. Success closes the connection
 * without an answer, while failure sends one byte to the asker. Update separately keeps the
 * facilitator connection alive and must be called repeatedly.
 */
#include "Tools/NetworkServices/ConnectBackTester.h"

#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/TransportPeer.h"

#include <cstdio>

ConnectBackTester::ConnectBackTester(TransportPeer& peer, const PeerAddress& facilitator)
    : m_Peer(peer)
    , m_Facilitator(facilitator)
{
}

void ConnectBackTester::Update(uint32_t now)
{
    if (m_Facilitator == UnassignedAddress || m_Peer.HasConnection(m_Facilitator))
        return;
    // The unsigned difference stays right when the clock wraps: from 0xFFFFFF00 to 5 it is 261.
    // m_Attempted lets the first attempt go out at once, even while now is below 1000.
    if (m_Attempted && now - m_LastFacilitatorAttempt < kReconnectMilliseconds)
        return;
    m_Attempted = true;
    m_LastFacilitatorAttempt = now;
    m_Peer.Connect(m_Facilitator.ToString(false), m_Facilitator.port, nullptr, 0, 0);
}

void ConnectBackTester::Answer(const PeerAddress& requester)
{
    const uint8_t answer = kMsgCannotConnectBack;
    m_Peer.SendBytes(&answer, 1, SendPriority::High, SendReliability::Reliable, 0, requester, false);
}

void ConnectBackTester::OnRequest(const PeerAddress& requester, const TransportPacket& packet)
{
    BitBuffer stream(packet.data, int(packet.length), false);
    // Skips the message id that Handle has already read.
    stream.SkipBits(8);
    int32_t port = 0;
    // The range is checked before the cast to 16 bits, which would turn 70000 into port 4464.
    if (!stream.Read(port) || port <= 0 || port > 65535)
    {
        Answer(requester);
        return;
    }
    // Only ever the sender's own host: the tester is no way to make
    // connections to anyone else.
    const PeerAddress target = {requester.ip, uint16_t(port)};
    // One test at a time per asker: a flood of requests makes no more
    // connections than one.
    for (const auto& [pendingTarget, pendingRequester] : m_RequesterOfTarget)
    {
        if (pendingTarget == target || pendingRequester == requester)
            return;
    }
    if (!m_Peer.Connect(target.ToString(false), target.port, nullptr, 0, 0))
    {
        Answer(requester);
        return;
    }
    // Keyed by target, because the outcome arrives as a packet whose sender is the target. Stored
    // only once Connect has started, so a failed start leaves nothing pending.
    m_RequesterOfTarget[target] = requester;
}

void ConnectBackTester::Handle(const TransportPacket& packet)
{
    if (packet.length == 0 || packet.data == nullptr)
        return;
    const PeerAddress& sender = packet.sender;
    const uint8_t id = packet.data[0];
    if (id == kMsgTestRequest)
    {
        OnRequest(sender, packet);
        return;
    }
    if (id == MsgJoinAccepted && sender == m_Facilitator)
    {
        // Games can reach it through the facilitator from now on.
        std::printf("korva-connection-tester: connected to facilitator %s\n", sender.ToString());
        std::fflush(stdout);
        return;
    }
    const auto pending = m_RequesterOfTarget.find(sender);
    if (pending != m_RequesterOfTarget.end())
    {
        switch (id)
        {
        case MsgJoinAccepted:
            m_Peer.CloseConnection(sender, true, 0);
            m_RequesterOfTarget.erase(pending);
            return;
        case MsgJoinFailed:
        case MsgServerFull:
        case MsgKeyMismatch:
        case MsgBanned:
        case MsgWrongPassword:
        case MsgPeerClosed:
        case MsgPeerLost:
            // The answer goes to the asker, not to the sender of this packet, and has to be sent
            // before erase invalidates the iterator.
            Answer(pending->second);
            m_RequesterOfTarget.erase(pending);
            return;
        default:
            return;
        }
    }
    // Packets from a pending target have returned by now, so the sender is matched as an asker
    // here. A lost facilitator needs no step of its own, since Update reconnects once
    // HasConnection is false.
    if (id == MsgPeerClosed || id == MsgPeerLost)
    {
        // A requester that left needs no answer.
        for (auto it = m_RequesterOfTarget.begin(); it != m_RequesterOfTarget.end();)
            it = it->second == sender ? m_RequesterOfTarget.erase(it) : std::next(it);
    }
}
