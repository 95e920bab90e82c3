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
    packet->length = (bitLength + 7) / 8;
    packet->ownsData = true;
    return packet;
}

void FreeTransportPacket(TransportPacket* packet)
{
    if (packet == nullptr)
        return;
    if (packet->ownsData)
        delete[] packet->data;
    packet->~TransportPacket();
    ::operator delete(packet);
}

bool HasTimeStamp(const TransportPacket& packet)
{
    return packet.length > 4 && packet.data[0] == MsgTimeStamp;
}

void ShiftTimeStamp(TransportPacket& packet, int32_t differential)
{
    uint32_t time = 0;
    for (int i = 0; i < 4; ++i)
        time |= uint32_t(packet.data[1 + i]) << (8 * i);
    time -= uint32_t(differential);
    for (int i = 0; i < 4; ++i)
        packet.data[1 + i] = uint8_t(time >> (8 * i));
}
