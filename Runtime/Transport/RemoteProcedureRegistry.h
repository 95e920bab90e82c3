#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"

#include <cstdint>
#include <string>
#include <vector>

class BitBuffer;
class TransportPeer;

// What a procedure called from a remote system gets: lent for the call.
struct RemoteCallArguments
{
    const uint8_t* input = nullptr; // null when the call carried no bits
    int bitLength = 0;
    PeerAddress sender = UnassignedAddress;
    TransportPeer* peer = nullptr;
    // The call's time stamp on this peer's clock, 0 without one.
    uint32_t time = 0;
    const char* functionName = nullptr;
    // Sent back to the caller when it waits for a reply.
    BitBuffer* replyStream = nullptr;
};

using RemoteFunction = void (*)(RemoteCallArguments& arguments);

// The procedures a peer lets remote systems call, by name. A name's index
// is its position (0..254), which the peer tells callers so that later
// calls carry one byte instead of the name. Application thread only.
class RemoteProcedureRegistry
{
public:
    static constexpr uint8_t kNotRegistered = 255;
    static constexpr int kMaxEntries = 255;
    // Names travel with up to this many characters.
    static constexpr int kMaxNameChars = 256;

    struct Entry
    {
        std::string name; // empty: a free position
        RemoteFunction function = nullptr;
        bool isMember = false;
    };

    // Nothing for an empty name, a null function, a name already there or a
    // full registry; otherwise the first free position takes it.
    void Register(const char* name, RemoteFunction function, bool isMember);
    // Frees the name's position; an unknown name changes nothing.
    void Unregister(const char* name);
    uint8_t IndexOf(const char* name) const;
    // Null for a free or unknown position.
    const Entry* At(uint8_t index) const;

private:
    std::vector<Entry> m_Entries;
};
