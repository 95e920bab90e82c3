#pragma once

#include <cstdint>
#include <vector>

inline constexpr int kMaxLocalAddresses = 10;
inline constexpr int kLocalAddressTextSize = 16;
using LocalAddressTable = char[kMaxLocalAddresses][kLocalAddressTextSize];

// One address of one of the host's interfaces, as the platform lists them.
struct InterfaceAddress
{
    uint32_t ip; // network byte order
    bool isIpv4;
    bool isUp;
    bool isLoopback;
};

// This host's own IPv4 addresses in dotted form, from the interfaces that
// are up, loopback last, up to 10 in the platform's order; the rest of the
// table is left as it was. Returns how many were written. (A host name can
// resolve to a loopback-only address, so the interfaces are asked instead.)
int GetLocalAddresses(LocalAddressTable& table);

// The choice GetLocalAddresses makes, over a given list.
int SelectLocalAddresses(const std::vector<InterfaceAddress>& interfaces, LocalAddressTable& table);
