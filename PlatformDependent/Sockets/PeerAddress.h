#pragma once

#include <cstdint>

// The address of a remote system: an IPv4 address with its bytes in network
// order (as the platform's parser returns it) and a port in host order.
// Sorted lookups order by the ip's in-memory value, then by port.
struct PeerAddress
{
    uint32_t ip = 0xFFFFFFFF;
    uint16_t port = 0xFFFF;

    // The dotted form, with ":port" when withPort is set, in a buffer of the
    // calling thread that the next call on that thread overwrites.
    const char* ToString(bool withPort = true) const;
    // Sets ip from a dotted text; an invalid text gives 0xFFFFFFFF, as does
    // "255.255.255.255". The port is left as it is.
    void FromDotted(const char* text);

    friend bool operator==(const PeerAddress&, const PeerAddress&) = default;
    friend bool operator<(const PeerAddress& a, const PeerAddress& b)
    {
        return a.ip != b.ip ? a.ip < b.ip : a.port < b.port;
    }
};

// No address; the transport refuses it as a target.
inline constexpr PeerAddress UnassignedAddress{0xFFFFFFFF, 0xFFFF};
