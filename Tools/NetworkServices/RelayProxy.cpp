/*
 * Passes messages between clients and servers that are connected to the same peer. Handle reads
 * each packet and acts on the sender's role, held in two maps: m_RelayPortOfServer for servers and
 * m_ServerOfClient for clients. Handle checks both before it lets a sender in, so an address is
 * never in the two at once. A server must have its relay port before a client can join it, and
 * OnGone clears the entries when either side leaves.
 */
#include "Tools/NetworkServices/RelayProxy.h"

#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/TransportPeer.h"
#include "Tools/NetworkServices/ProxyRequest.h"

#include <cstring>
#include <vector>

namespace
{
constexpr uint8_t kMsgRelayed = 79;
constexpr uint8_t kMsgClientInitRequest = 75;

void AppendAddress(std::vector<uint8_t>& out, const PeerAddress& address)
{
    uint8_t bytes[6];
    std::memcpy(bytes, &address.ip, 4);
    // The port goes low byte first whatever the machine's order: 10737 becomes 241, 41.
    bytes[4] = uint8_t(address.port);
    bytes[5] = uint8_t(address.port >> 8);
    out.insert(out.end(), bytes, bytes + 6);
}
} // namespace

RelayProxy::RelayProxy(TransportPeer& peer, uint16_t firstRelayPort, uint16_t lastRelayPort)
    : m_Peer(peer)
    , m_FirstRelayPort(firstRelayPort)
    , m_LastRelayPort(lastRelayPort)
{
}

// 0 means the address has no relay port.
uint16_t RelayProxy::GetRelayPort(const PeerAddress& server) const
{
    const auto found = m_RelayPortOfServer.find(server);
    return found != m_RelayPortOfServer.end() ? found->second : 0;
}

bool RelayProxy::Send(const uint8_t* data, uint32_t length, const PeerAddress& to)
{
    // Ordered delivery keeps the notice that a client left from overtaking that client's earlier
    // messages.
    return m_Peer.SendBytes(data, int(length), SendPriority::High, SendReliability::ReliableOrdered, 0, to, false);
}

// Puts 79 and the client's six address bytes before the payload, so the server can tell its
// clients apart; one payload byte makes an 8-byte message.
bool RelayProxy::Relay(const PeerAddress& client, const uint8_t* data, uint32_t length, const PeerAddress& server)
{
    std::vector<uint8_t> bytes{kMsgRelayed};
    AppendAddress(bytes, client);
    bytes.insert(bytes.end(), data, data + length);
    return Send(bytes.data(), uint32_t(bytes.size()), server);
}

void RelayProxy::Handle(const TransportPacket& packet)
{
    if (packet.length == 0 || packet.data == nullptr)
        return;
    const PeerAddress& sender = packet.sender;
    if (packet.data[0] == MsgPeerClosed || packet.data[0] == MsgPeerLost)
    {
        OnGone(sender);
        return;
    }
    const std::optional<ProxyRequest> request = ParseProxyRequest(packet.data, packet.length);
    if (!request)
        return;
    const bool isServer = m_RelayPortOfServer.count(sender) != 0;
    const auto client = m_ServerOfClient.find(sender);
    switch (request->kind)
    {
    case ProxyRequest::kServerInit:
        // A client that asks for a relay port gets no answer.
        if (client == m_ServerOfClient.end())
            OnServerInit(sender);
        return;
    case ProxyRequest::kClientInit:
        // A client joins one server, once: a second join would leave the
        // first server a player that never leaves.
        if (!isServer && client == m_ServerOfClient.end())
            OnClientInit(sender, request->address, request->networkVersion);
        return;
    case ProxyRequest::kToServer:
        // The server comes from the map and not from the message, so a client reaches only the one
        // it joined.
        if (client != m_ServerOfClient.end())
            Relay(sender, packet.data + request->payloadOffset, packet.length - request->payloadOffset, client->second);
        return;
    case ProxyRequest::kToClient:
    {
        // A server speaks only to its own clients.
        const auto target = m_ServerOfClient.find(request->address);
        if (isServer && target != m_ServerOfClient.end() && target->second == sender)
            Send(packet.data + request->payloadOffset, packet.length - request->payloadOffset, request->address);
        return;
    }
    }
}

void RelayProxy::OnServerInit(const PeerAddress& server)
{
    // A server that asks again keeps its port, as the search runs only while port is 0.
    uint16_t port = GetRelayPort(server);
    // The candidate is 32 bits wide so that a range ending at 65535 stops at 65536 instead of
    // wrapping round. A range starting at 0 yields nothing, since 0 means no port.
    for (uint32_t candidate = m_FirstRelayPort; port == 0 && candidate != 0 && candidate <= m_LastRelayPort;
         ++candidate)
    {
        bool taken = false;
        for (const auto& [address, used] : m_RelayPortOfServer)
            taken = taken || used == candidate;
        if (!taken)
            port = uint16_t(candidate);
    }
    // With the range used up the server is not recorded, but it is still answered, with port 0.
    if (port != 0)
        m_RelayPortOfServer[server] = port;
    BitBuffer answer;
    answer.Write(uint8_t(ProxyRequest::kServerInit));
    answer.Write(kProxyVersion);
    answer.Write(port);
    m_Peer.SendStream(answer, SendPriority::High, SendReliability::ReliableOrdered, 0, server, false);
}

// The pointer leads to a key of m_RelayPortOfServer and holds until that server is erased.
const PeerAddress* RelayProxy::FindServer(const PeerAddress& named) const
{
    const auto exact = m_RelayPortOfServer.find(named);
    if (exact != m_RelayPortOfServer.end())
        return &exact->first;
    // The proxy's own address as the client sees it may be any of this
    // host's: the relay port alone names the server.
    for (const auto& [server, port] : m_RelayPortOfServer)
    {
        if (port == named.port)
            return &server;
    }
    return nullptr;
}

void RelayProxy::OnClientInit(const PeerAddress& client, const PeerAddress& named, int32_t networkVersion)
{
    const PeerAddress* server = FindServer(named);
    if (server == nullptr)
    {
        // The client sees the proxy close its connection.
        m_Peer.CloseConnection(client, true, 0);
        return;
    }
    // From here on Handle lets the server's messages through to this client.
    m_ServerOfClient[client] = *server;
    BitBuffer join;
    join.Write(kMsgClientInitRequest);
    join.Write(kProxyVersion);
    join.Write(networkVersion);
    // The join is wrapped like a message from the client, so the server learns the address it must
    // name in its answers.
    Relay(client, join.GetData(), uint32_t(join.GetBytesUsed()), *server);
}

void RelayProxy::OnGone(const PeerAddress& address)
{
    const auto client = m_ServerOfClient.find(address);
    if (client != m_ServerOfClient.end())
    {
        const uint8_t closed = MsgPeerClosed;
        // The server gets the closing as a relayed one-byte message, since the client's connection
        // was to the proxy and not to it.
        Relay(address, &closed, 1, client->second);
        m_ServerOfClient.erase(client);
        return;
    }
    // Erasing the entry frees the relay port for another server. When nothing was erased, the
    // address had neither role.
    if (m_RelayPortOfServer.erase(address) == 0)
        return;
    for (auto it = m_ServerOfClient.begin(); it != m_ServerOfClient.end();)
    {
        if (it->second == address)
        {
            m_Peer.CloseConnection(it->first, true, 0);
            // Erased here and not when the client's own closing arrives, so that OnGone then finds
            // no entry and relays nothing to the departed server.
            it = m_ServerOfClient.erase(it);
        }
        else
        {
            ++it;
        }
    }
}
