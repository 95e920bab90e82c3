/*
 * Turns a received message into a ProxyRequest, or into nothing when it is too short or starts
 * with an unknown kind. ParseProxyRequest picks the layout by the first byte and leaves the
 * longest one to ParseClientInit. For relayed messages the result holds only an offset, so the
 * caller must keep the bytes until the payload has been passed on.
 */
#include "Tools/NetworkServices/ProxyRequest.h"

#include "Runtime/Transport/BitBuffer.h"

namespace
{
// {78 or 79, IP in network order, port lowest byte first}.
constexpr uint32_t kAddressHeaderBytes = 7;
// A password longer than the transport keeps is no password anyone set.
constexpr uint32_t kMaxPasswordBytes = 255;

bool ReadAddress(BitBuffer& stream, PeerAddress& out)
{
    return stream.Read(out.ip) && stream.Read(out.port);
}

std::optional<ProxyRequest> ParseClientInit(const uint8_t* data, uint32_t length)
{
    BitBuffer stream(data, int(length), false);
    stream.SkipBits(8);
    ProxyRequest request;
    request.kind = ProxyRequest::kClientInit;
    // Reads in wire order and stops at the first field that is missing.
    if (!stream.Read(request.version) || !ReadAddress(stream, request.address) || !stream.ReadBit(request.hasPassword))
        return std::nullopt;
    if (request.hasPassword)
    {
        uint32_t passwordBytes = 0;
        // The length is checked before the skip: a stated 100 bytes with 50 left is 800 bits
        // against 400 and is refused.
        if (!stream.Read(passwordBytes) || passwordBytes > kMaxPasswordBytes ||
            int64_t(passwordBytes) * 8 > stream.GetUnreadBits())
            return std::nullopt;
        // The server is reached without it: the relayed join carries none.
        stream.SkipBits(int(passwordBytes) * 8);
    }
    if (!stream.ReadBit(request.useNat) || !stream.Read(request.networkVersion))
        return std::nullopt;
    return request;
}
} // namespace

std::optional<ProxyRequest> ParseProxyRequest(const uint8_t* data, uint32_t length)
{
    // The bit stream counts in int bits.
    if (data == nullptr || length == 0 || length > uint32_t(INT32_MAX / 8))
        return std::nullopt;
    switch (data[0])
    {
    case ProxyRequest::kServerInit:
    {
        BitBuffer stream(data, int(length), false);
        stream.SkipBits(8);
        ProxyRequest request;
        request.kind = ProxyRequest::kServerInit;
        if (!stream.Read(request.version))
            return std::nullopt;
        return request;
    }
    case ProxyRequest::kClientInit:
        return ParseClientInit(data, length);
    case ProxyRequest::kToServer:
    {
        // At least one payload byte must follow the kind.
        if (length < 2)
            return std::nullopt;
        ProxyRequest request;
        request.kind = ProxyRequest::kToServer;
        request.payloadOffset = 1;
        return request;
    }
    case ProxyRequest::kToClient:
    {
        // 7 bytes are the header alone and are refused; 8 carry one payload byte. This also
        // ensures that ReadAddress below has its six bytes, so its result is not checked.
        if (length <= kAddressHeaderBytes)
            return std::nullopt;
        BitBuffer stream(data, int(length), false);
        stream.SkipBits(8);
        ProxyRequest request;
        request.kind = ProxyRequest::kToClient;
        ReadAddress(stream, request.address);
        request.payloadOffset = kAddressHeaderBytes;
        return request;
    }
    default:
        return std::nullopt;
    }
}
