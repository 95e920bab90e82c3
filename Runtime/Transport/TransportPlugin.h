#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"

#include <cstdint>

class TransportPeer;
struct DeliveryRecord;
struct TransportPacket;

// What a plug-in did with a packet the peer offered it.
enum class PluginResult
{
    StopAndRelease = 0, // the peer releases it and takes the next one
    Continue = 1,       // the next plug-in, or the application, gets it
    StopAndKeep = 2,    // the plug-in keeps it and releases it itself
};

// Rides on a transport peer to watch and take part in its traffic. Every
// hook does nothing here. The hooks up to OnConnectionClosed run on the
// peer's application thread; the last three run on its update thread.
class TransportPlugin
{
public:
    virtual ~TransportPlugin() = default;
    // After AddPlugin put it into the list / before RemovePlugin takes it out.
    virtual void OnAdded(TransportPeer&) {}
    virtual void OnRemoved(TransportPeer&) {}
    // At the end of a successful Start, and in Stop before the thread ends.
    virtual void OnPeerStart(TransportPeer&) {}
    virtual void OnPeerStop(TransportPeer&) {}
    // At the start of every ReceiveAny.
    virtual void OnUpdate(TransportPeer&) {}
    // Each packet before ReceiveAny hands it out, time stamps converted.
    virtual PluginResult OnPacket(TransportPeer&, TransportPacket&) { return PluginResult::Continue; }
    // After CloseConnection queued the close.
    virtual void OnConnectionClosed(TransportPeer&, const PeerAddress&) {}

    // The traffic hooks, on the peer's update thread while it runs (OnRawSend
    // also on the application thread, for probes and announcements): a
    // plug-in that implements them guards its own state, and calls neither
    // the peer nor AddPlugin/RemovePlugin from them. Once RemovePlugin has
    // returned they are not called again. The bytes are only lent.
    // Each datagram sent outside the reliability layer: slot requests and
    // answers, probes, probe replies, announcements.
    virtual void OnRawSend(const uint8_t* /*data*/, int /*bitLength*/, const PeerAddress&) {}
    // Each datagram from a sender without a slot, and each raw handshake
    // datagram (slot requests, grants and refusals).
    virtual void OnRawReceive(const uint8_t* /*data*/, int /*bitLength*/, const PeerAddress&) {}
    // Each message block put into (isSend) or read from a datagram, with the
    // datagram's counter and the layer's clock in milliseconds.
    virtual void OnMessage(const DeliveryRecord&, uint32_t /*datagramNumber*/, const PeerAddress&,
                           uint32_t /*timeMilliseconds*/, bool /*isSend*/)
    {
    }
};
