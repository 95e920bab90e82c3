#pragma once

// The frame every network service program shares: its options (--port,
// --host, --connections and the program's own), a transport peer listening
// as asked, "NAME: listening on IP:PORT" once it runs, and a loop that
// hands every received packet over until SIGTERM or SIGINT.

#include "PlatformDependent/Sockets/PeerAddress.h"
#include "Runtime/Transport/TransportPeer.h"

#include <cstdint>
#include <functional>
#include <string>

struct ServiceOptions
{
    SocketBinding binding;
    long connections = 1024;
};

// A whole number in [low, high].
bool ReadServiceNumber(const char* text, long low, long high, long& out);
// "IP:PORT" with a dotted IPv4 address.
bool ReadServiceAddress(const char* text, PeerAddress& out);

// Reads the shared options; the program's own go to `own` (option, value),
// which says whether the value was good. False, after printing the usage,
// on anything else.
bool ReadServiceOptions(int argc, char** argv, const char* usage, ServiceOptions& options,
                        const std::function<bool(const std::string&, const char*)>& own);

// Runs `peer` (plug-ins already attached) until a quit signal: `handle` sees
// every packet (released after it), `update` runs once a loop with the
// transport clock. 0, or 1 when the peer cannot listen.
int ServeUntilQuit(const char* name, TransportPeer& peer, const ServiceOptions& options,
                   const std::function<void(TransportPacket&)>& handle, const std::function<void(uint32_t)>& update);
