#pragma once

#include "Runtime/Transport/SendOptions.h"

#include <cstdint>
#include <memory>

inline constexpr uint32_t kUnassignedMessageNumber = 0xFFFFFFFF;

// One message, or one fragment of a split message, while the reliability
// layer holds it: queued, in flight, waiting to be reassembled or to be
// delivered in order.
struct DeliveryRecord
{
    // Taken when the record first goes into a datagram and kept for resends.
    uint32_t messageNumber = kUnassignedMessageNumber;
    SendPriority priority = SendPriority::High;
    SendReliability reliability = SendReliability::Reliable;
    uint8_t orderingChannel = 0;
    uint32_t orderingIndex = 0;
    uint32_t splitId = 0;
    uint32_t splitIndex = 0;
    // 0 for a message that is not split.
    uint32_t splitCount = 0;
    int bitLength = 0;
    std::unique_ptr<uint8_t[]> data;
    uint64_t creationTime = 0;
    // The time field (milliseconds) of the first datagram that carried it.
    uint32_t firstSendTime = 0;
    // When to resend, in microseconds; 0 once acknowledged.
    uint64_t nextActionTime = 0;
    uint32_t datagramNumber = 0;

    int GetByteLength() const { return (bitLength + 7) / 8; }
    bool IsSplit() const { return splitCount != 0; }
};
