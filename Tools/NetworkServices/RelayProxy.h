#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"

#include <cstddef>
#include <cstdint>
#include <map>

class TransportPeer;
struct TransportPacket;

// The relay proxy's work over its transport peer. A server asks for a relay
// port (80) and gets the lowest free one of its range, or 0 when none is
// left; clients then name that server, by its relay port or its own
// address, in their 76, and from then on every message passes through here:
// a client's 77 goes to its server behind a 79 header naming the client, a
// server's 78 goes to the client it names without the header. All of it
// travels reliable and ordered. A client that leaves is announced to its
// server as a relayed 18; a server that leaves takes its clients' connections
// with it. The relayed join has no room for the server's join password, so
// a server that has one refuses proxied clients itself.
class RelayProxy
{
public:
    static constexpr int32_t kProxyVersion = 1;

    RelayProxy(TransportPeer& peer, uint16_t firstRelayPort, uint16_t lastRelayPort);

    // One received packet; the caller releases it.
    void Handle(const TransportPacket& packet);

    // 0 when the address is no server of this proxy.
    uint16_t GetRelayPort(const PeerAddress& server) const;
    size_t GetClientCount() const { return m_ServerOfClient.size(); }

private:
    void OnServerInit(const PeerAddress& server);
    void OnClientInit(const PeerAddress& client, const PeerAddress& named, int32_t networkVersion);
    void OnGone(const PeerAddress& address);
    const PeerAddress* FindServer(const PeerAddress& named) const;
    bool Send(const uint8_t* data, uint32_t length, const PeerAddress& to);
    // {79, client, the bytes}.
    bool Relay(const PeerAddress& client, const uint8_t* data, uint32_t length, const PeerAddress& server);

    TransportPeer& m_Peer;
    uint16_t m_FirstRelayPort;
    uint16_t m_LastRelayPort;
    std::map<PeerAddress, uint16_t> m_RelayPortOfServer;
    std::map<PeerAddress, PeerAddress> m_ServerOfClient;
};
