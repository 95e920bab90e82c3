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

// Whether the packet starts with a time stamp: MsgTimeStamp and the sender's
// clock in four bytes (least significant first), in front of its id.
bool HasTimeStamp(const TransportPacket& packet);
// Moves a stamped packet's time to another clock: the stamp less
// `differential`.
void ShiftTimeStamp(TransportPacket& packet, int32_t differential);
