#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"
#include "Runtime/Transport/TransportPacket.h"

#include <cstdint>

class BitBuffer;

// The layout of a remote procedure call (message id 11), as bits:
//   relayId 8 bits, only with a relay target; the target (IP in network
//     order, port) only when relayId is the relay header to a client
//     (kRelayToClientId, TransportPacket.h);
//   MsgTimeStamp and the time u32, only with a time stamp;
//   MsgRpcCall; nameIsText 1 bit; the name as a compressed text, or its
//     index as a packed u8; wantsReply 1 bit; the parameter bit count as a
//     packed u32; hasObjectId 1 bit and the object id u16 when set;
//   the parameter bits as they lie in memory (not right-aligned), or, with
//     no parameters, a packed u32 0 that receivers skip.
inline constexpr uint16_t kNoObjectId = 65535;

struct RemoteCallFields
{
    uint8_t relayId = 0;
    PeerAddress relayTarget = UnassignedAddress;
    const uint32_t* timeStamp = nullptr;
    const char* name = nullptr;
    // The index the receiver gave the name, or -1 to send the name itself.
    int index = -1;
    bool wantsReply = false;
    uint16_t objectId = kNoObjectId;
    const uint8_t* parameters = nullptr;
    int bitLength = 0;
};

void WriteRemoteCall(const RemoteCallFields& call, BitBuffer& out);

// A call's fields up to its parameters, as read by the receiver.
struct RemoteCallHeader
{
    uint32_t time = 0;
    bool nameIsText = false;
    char name[257] = {};
    uint8_t index = 255;
    bool wantsReply = false;
    uint32_t bitLength = 0;
    bool hasObjectId = false;
    uint16_t objectId = kNoObjectId;
};

// Reads from the message's first byte (a time-stamp prefix included) up to
// the parameters, which are left unread. Null on success, else the reason.
const char* ReadRemoteCallHeader(BitBuffer& in, RemoteCallHeader& out);
