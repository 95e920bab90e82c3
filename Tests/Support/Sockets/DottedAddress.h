#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"

#include <cstdint>

// An address as tests name it: its dotted form and a port.
inline PeerAddress DottedAddress(const char* dotted, uint16_t port)
{
    PeerAddress address;
    address.FromDotted(dotted);
    address.port = port;
    return address;
}
