/*
 * Turns the game layer's messages into bits and back. Writers put the id first, behind a proxy
 * header where one is asked for; readers skip eight bits without looking at them, so the caller
 * must have picked the right reader and set the stream at the id. Each Read method first resets
 * its struct and then takes the fields in the order they are sent, so a writer and its reader must
 * change together. Counts and lengths from the wire are cut to the bits left before memory is set
 * aside for them.
 */
#include "Runtime/Network/GameMessages.h"

#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPacket.h"

#include <algorithm>

// The transport finds time stamps behind the proxy's headers.
static_assert(MsgProxyToServer == kRelayToServerId && MsgProxyToClient == kRelayToClientId &&
              MsgProxyRelayed == kRelayedFromClientId && kProxyHeaderBytes == kRelayAddressHeaderBytes);

namespace
{
// Reads into `value` when the stream has it, else leaves it as it is.
template <typename T> void ReadField(BitBuffer& stream, T& value)
{
    T read{};
    if (stream.Read(read))
        value = read;
}
} // namespace

uint8_t GetMessageId(const uint8_t* data, int length)
{
    // 0xFF stands for no message, so byte 0 of an empty packet is never read.
    if (length < 1)
        return 0xFF;
    // A time stamp with nothing behind it keeps its own id: five bytes give MsgTimeStamp, while
    // {24, four time bytes, 73} gives 73.
    if (data[0] == MsgTimeStamp && length > kTimeStampHeaderBytes)
        return data[kTimeStampHeaderBytes];
    return data[0];
}

std::optional<uint8_t> GetRelayedMessageId(const uint8_t* data, int length)
{
    if (length <= kProxyHeaderBytes)
        return std::nullopt;
    if (data[kProxyHeaderBytes] != MsgTimeStamp)
        return data[kProxyHeaderBytes];
    // Header and stamp take 12 bytes, so the id needs a thirteenth. A stamp alone gives nothing
    // here, where GetMessageId would give the stamp's own id.
    if (length <= kProxyHeaderBytes + kTimeStampHeaderBytes)
        return std::nullopt;
    return data[kProxyHeaderBytes + kTimeStampHeaderBytes];
}

void WritePeerAddress(BitBuffer& stream, const PeerAddress& address)
{
    // The ip's bytes are in network order in memory already.
    stream.Write(address.ip);
    stream.Write(address.port);
}

PeerAddress ReadPeerAddress(BitBuffer& stream)
{
    PeerAddress address = {0, 0};
    ReadField(stream, address.ip);
    ReadField(stream, address.port);
    return address;
}

void WriteProxyToClientHeader(BitBuffer& stream, const PeerAddress& client)
{
    stream.Write(uint8_t(MsgProxyToClient));
    WritePeerAddress(stream, client);
}

void ClientInitMessage::Write(BitBuffer& stream, const PeerAddress* proxiedClient) const
{
    if (proxiedClient != nullptr)
        WriteProxyToClientHeader(stream, *proxiedClient);
    stream.Write(uint8_t(MsgClientInit));
    stream.Write(protocolVersion);
    stream.Write(serverPlayerID);
    stream.Write(playerID);
    stream.Write(batchSize);
    stream.Write(int32_t(batches.size()));
    for (const int32_t batch : batches)
        stream.Write(batch);
}

void ClientInitMessage::Read(BitBuffer& stream)
{
    *this = ClientInitMessage();
    stream.SkipBits(8);
    ReadField(stream, protocolVersion);
    ReadField(stream, serverPlayerID);
    ReadField(stream, playerID);
    ReadField(stream, batchSize);
    int32_t count = 0;
    ReadField(stream, count);
    // A count of 1000 with 96 bits left becomes 3 and a negative one 0, so the vector grows no
    // larger than the data received.
    count = std::clamp(count, 0, stream.GetUnreadBits() / 32);
    batches.resize(size_t(count));
    for (int32_t& batch : batches)
        stream.Read(batch);
}

void RemoveRPCsMessage::Write(BitBuffer& stream) const
{
    stream.Write(uint8_t(MsgRemoveRPCs));
    stream.Write(playerID);
    viewID.Write(stream);
    stream.Write(groupMask);
}

bool RemoveRPCsMessage::Read(BitBuffer& stream)
{
    *this = RemoveRPCsMessage();
    stream.SkipBits(8);
    ReadField(stream, playerID);
    // On false the player's number may be set already, so the caller must not act on the struct.
    if (!viewID.Read(stream))
        return false;
    ReadField(stream, groupMask);
    return true;
}

void WriteClientInitRequest(BitBuffer& stream)
{
    stream.Write(uint8_t(MsgClientInitRequest));
    stream.Write(int32_t(kNetworkProtocolVersion));
}

int32_t ReadClientInitRequest(BitBuffer& stream)
{
    int32_t version = 0;
    stream.SkipBits(8);
    ReadField(stream, version);
    return version;
}

void ProxyClientInitRequest::Write(BitBuffer& stream) const
{
    stream.Write(uint8_t(MsgProxyClientInitRequest));
    stream.Write(proxyVersion);
    WritePeerAddress(stream, server);
    // The bit keeps an empty password apart from none: the first sends 1 and a length of 0, the
    // second just 0.
    stream.WriteBit(password.has_value());
    if (password)
    {
        stream.Write(uint32_t(password->size()));
        stream.WriteBytes(password->data(), int(password->size()));
    }
    stream.WriteBit(useNat);
    stream.Write(networkVersion);
}

void ProxyClientInitRequest::Read(BitBuffer& stream)
{
    *this = ProxyClientInitRequest();
    stream.SkipBits(8);
    ReadField(stream, proxyVersion);
    server = ReadPeerAddress(stream);
    bool hasPassword = false;
    stream.ReadBit(hasPassword);
    if (hasPassword)
    {
        uint32_t length = 0;
        ReadField(stream, length);
        // A length past the stream's end keeps what is there.
        length = std::min<uint32_t>(length, uint32_t(stream.GetUnreadBits() / 8));
        password.emplace(size_t(length), '\0');
        stream.ReadBytes(password->data(), int(length));
    }
    stream.ReadBit(useNat);
    ReadField(stream, networkVersion);
}

void WriteProxyServerInitRequest(BitBuffer& stream)
{
    stream.Write(uint8_t(MsgProxyServerInit));
    stream.Write(int32_t(kProxyProtocolVersion));
}

void ProxyServerInitAnswer::Read(BitBuffer& stream)
{
    *this = ProxyServerInitAnswer();
    stream.SkipBits(8);
    ReadField(stream, proxyVersion);
    // An answer that ends early keeps port 0, which reads as no relay.
    ReadField(stream, relayPort);
}
