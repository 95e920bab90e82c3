#pragma once

#include <cstdint>
#include <string>

// One ICMP echo at a time, for the engine's ping: an unprivileged ICMP
// datagram socket where the system allows it, else a raw socket (which needs
// the privilege to open one).
struct IcmpEchoResult
{
    enum class Status
    {
        Answered,
        NoAnswer, // nothing came back in time, or the send was refused
        NoSocket, // neither kind of ICMP socket could be opened
    };
    Status status = Status::NoSocket;
    int roundTripMilliseconds = -1;
};

// Sends one echo request carrying `data` to `ip` (network byte order) and
// waits up to timeoutMilliseconds for its reply. Only a reply with this
// request's identifier and sequence counts: a raw socket also reads the
// request itself on loopback, and every other echo on the host. Blocks the
// calling thread; safe on any thread.
IcmpEchoResult SendIcmpEcho(uint32_t ip, const uint8_t* data, int length, int timeoutMilliseconds);

// This host's address on the route towards `routeTarget` (a dotted IPv4
// text), found by connecting a UDP socket, which sends nothing; "0.0.0.0"
// when a step fails (each failure is printed to the console).
std::string GetLocalIP(const char* routeTarget);
