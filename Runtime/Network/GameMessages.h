#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"
#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class BitBuffer;

// The wire forms of the game layer's messages. Writers put the id (and the
// header in front of it, where one is asked for) and the fields into the
// stream; readers expect the stream at the id and skip it. A message shorter
// than its layout leaves the unread fields at 0 (the view id unassigned):
// readers refuse nothing but a view id without its bits.

inline constexpr int kNetworkProtocolVersion = 1;
inline constexpr int kProxyProtocolVersion = 1;
// {78 or 79, IP in network order, port lowest byte first}.
inline constexpr int kProxyHeaderBytes = 7;
// {24, u32 time}.
inline constexpr int kTimeStampHeaderBytes = 5;

// Byte 0, or byte 5 when byte 0 is the time-stamp header and more follows.
uint8_t GetMessageId(const uint8_t* data, int length);
// The id of the message a 79 header carries: byte 7, or byte 12 behind a
// time stamp; nothing when the message is too short to hold it.
std::optional<uint8_t> GetRelayedMessageId(const uint8_t* data, int length);

// A `PeerAddress` in its 48-bit form.
void WritePeerAddress(BitBuffer& stream, const PeerAddress& address);
PeerAddress ReadPeerAddress(BitBuffer& stream);
// The header of a message the server sends to a client through the proxy.
void WriteProxyToClientHeader(BitBuffer& stream, const PeerAddress& client);

// 73: the server's welcome to a new client.
struct ClientInitMessage
{
    int32_t protocolVersion = 0;
    int32_t serverPlayerID = 0;
    int32_t playerID = 0;
    int32_t batchSize = 0;
    std::vector<int32_t> batches;

    // With a proxied client, behind the 78 header addressed to it.
    void Write(BitBuffer& stream, const PeerAddress* proxiedClient = nullptr) const;
    // Takes no more batch numbers than the stream holds, whatever count it
    // states.
    void Read(BitBuffer& stream);
};

// 74: drop buffered calls of a player (-1 every one), a view (unassigned
// every one) and the groups of the mask.
struct RemoveRPCsMessage
{
    int32_t playerID = 0;
    NetworkViewID viewID;
    uint32_t groupMask = 0;

    void Write(BitBuffer& stream) const;
    // False when the view id's bits are missing.
    bool Read(BitBuffer& stream);
};

// 75: a client asks the server for its welcome.
void WriteClientInitRequest(BitBuffer& stream);
int32_t ReadClientInitRequest(BitBuffer& stream);

// 76: a client asks the proxy to reach a server.
struct ProxyClientInitRequest
{
    int32_t proxyVersion = 0;
    PeerAddress server = {0, 0};
    std::optional<std::string> password;
    bool useNat = false;
    int32_t networkVersion = 0;

    void Write(BitBuffer& stream) const;
    void Read(BitBuffer& stream);
};

// 80: the server's request to the proxy (version 1) and its answer (the
// proxy's version and the relay port, 0 for none).
void WriteProxyServerInitRequest(BitBuffer& stream);
struct ProxyServerInitAnswer
{
    int32_t proxyVersion = 0;
    uint16_t relayPort = 0;

    void Read(BitBuffer& stream);
};
