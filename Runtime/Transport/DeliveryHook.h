#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"

#include <cstdint>

struct DeliveryRecord;

// Lets a plug-in of the peer watch every message record as the reliability
// layer puts it into a datagram or takes it out of one. Called on the
// peer's update thread; the record is only lent for the call.
class DeliveryHook
{
public:
    virtual ~DeliveryHook() = default;
    virtual void OnMessageRecord(const DeliveryRecord& record, bool sent, uint32_t datagramNumber,
                                 const PeerAddress& address, uint32_t timeMilliseconds) = 0;
};
