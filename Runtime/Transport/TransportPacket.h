#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"

#include <cstdint>

// One message a transport peer hands the application. The first data byte is
// its TransportMessageId. Made with NewTransportPacket or taken over from a
// received message, and freed with FreeTransportPacket (a peer's
// ReleasePacket does the same).
struct TransportPacket
{
    static constexpr uint16_t kNoSlot = 65535;

    uint16_t slotIndex = kNoSlot; // the sender's slot at this peer
    PeerAddress sender;
    uint32_t length = 0; // bytes
    uint32_t bitLength = 0;
    uint8_t* data = nullptr;
    // The data block was allocated on its own and goes with the packet;
    // otherwise it lies in the packet's own allocation.
    bool ownsData = false;
};

// One allocation holding the record and `size` data bytes (ownsData false).
TransportPacket* NewTransportPacket(uint32_t size);
// A packet over a data block it takes over (allocated with new[]).
TransportPacket* NewTransportPacket(uint8_t* ownedData, uint32_t bitLength);
void FreeTransportPacket(TransportPacket* packet);

// The engine's relay proxy puts a header of its own in front of what it
// carries: to the server (77 alone), to a client and from a client (78 and
// 79, each with the six bytes of the address it names).
inline constexpr uint8_t kRelayToServerId = 77;
inline constexpr uint8_t kRelayToClientId = 78;
inline constexpr uint8_t kRelayedFromClientId = 79;
inline constexpr int kRelayAddressHeaderBytes = 7;

// Where the packet's time stamp stands (MsgTimeStamp and the sender's clock
// in four bytes, least significant first, in front of its id): at its start
// or right behind a relay header; -1 when it has none.
int FindTimeStamp(const TransportPacket& packet);
bool HasTimeStamp(const TransportPacket& packet);
// Moves a stamped packet's time to another clock: the stamp less
// `differential`. Each hop of a relayed message moves it on, so it arrives
// on the receiver's clock as a direct one does.
void ShiftTimeStamp(TransportPacket& packet, int32_t differential);
