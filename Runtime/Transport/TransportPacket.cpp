/*
 * Creates, frees and inspects the packets a transport peer hands over. The two makers differ in
 * where the bytes live, and ownsData records which applies so that FreeTransportPacket can release
 * both kinds. FindTimeStamp holds the layout rule, and the other two stamp functions build on it.
 */
#include "Runtime/Transport/TransportPacket.h"

#include "Runtime/Transport/TransportMessageId.h"

#include <cstddef>
#include <new>

namespace
{
// The data of a packet made in one piece starts right after its record.
constexpr size_t kRecordBytes =
    (sizeof(TransportPacket) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
} // namespace

TransportPacket* NewTransportPacket(uint32_t size)
{
    // Record and data share one block; rounding the record's size up keeps the data aligned for
    // any standard type.
    void* memory = ::operator new(kRecordBytes + size);
    TransportPacket* packet = new (memory) TransportPacket;
    packet->length = size;
    packet->bitLength = size * 8;
    packet->data = static_cast<uint8_t*>(memory) + kRecordBytes;
    packet->ownsData = false;
    return packet;
}

TransportPacket* NewTransportPacket(uint8_t* ownedData, uint32_t bitLength)
{
    TransportPacket* packet = NewTransportPacket(0);
    packet->data = ownedData;
    packet->bitLength = bitLength;
    // Rounds up to whole bytes: 13 bits give (13 + 7) / 8 = 2.
    packet->length = (bitLength + 7) / 8;
    packet->ownsData = true;
    return packet;
}

void FreeTransportPacket(TransportPacket* packet)
{
    if (packet == nullptr)
        return;
    // Must come before the destructor, since the pointer lives in the record. Data inside the
    // packet's own block goes with that block.
    if (packet->ownsData)
        delete[] packet->data;
    packet->~TransportPacket();
    ::operator delete(packet);
}

int FindTimeStamp(const TransportPacket& packet)
{
    int at = 0;
    if (packet.length > 0 && packet.data[0] == kRelayToServerId)
        at = 1;
    else if (packet.length > 0 && (packet.data[0] == kRelayToClientId || packet.data[0] == kRelayedFromClientId))
        at = kRelayAddressHeaderBytes;
    // All four bytes of the clock are there.
    if (packet.length <= uint32_t(at + 4) || packet.data[at] != MsgTimeStamp)
        return -1;
    return at;
}

bool HasTimeStamp(const TransportPacket& packet)
{
    return FindTimeStamp(packet) >= 0;
}

void ShiftTimeStamp(TransportPacket& packet, int32_t differential)
{
    const int at = FindTimeStamp(packet);
    if (at < 0)
        return;
    uint8_t* stamp = packet.data + at + 1;
    uint32_t time = 0;
    for (int i = 0; i < 4; ++i)
        time |= uint32_t(stamp[i]) << (8 * i);
    // Unsigned arithmetic wraps instead of overflowing; a stamp of 100 with a differential of -50
    // becomes 150.
    time -= uint32_t(differential);
    for (int i = 0; i < 4; ++i)
        stamp[i] = uint8_t(time >> (8 * i));
}
