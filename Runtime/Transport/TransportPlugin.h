#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"

class TransportPeer;
struct TransportPacket;

// What a plug-in did with a packet the peer offered it.
enum class PluginResult
{
    StopAndRelease = 0, // the peer releases it and takes the next one
    Continue = 1,       // the next plug-in, or the application, gets it
    StopAndKeep = 2,    // the plug-in keeps it and releases it itself
};

// Rides on a transport peer to watch and take part in its traffic. Every
// hook runs on the peer's application thread and does nothing here.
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
};
