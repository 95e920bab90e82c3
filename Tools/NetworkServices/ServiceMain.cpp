/*
 * Turns a service's command line into options, then runs its transport peer until a quit signal.
 * ReadServiceOptions takes arguments in pairs, keeps the shared ones and hands the others to the
 * program's callback. ServeUntilQuit starts the peer with the result and alternates between update
 * and draining the received packets, all on the calling thread, so a slow callback delays
 * everything else.
 */
#include "Tools/NetworkServices/ServiceMain.h"

#include "PlatformDependent/Sockets/TransportClock.h"
#include "PlatformDependent/Window/QuitSignals.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint32_t kIdleMilliseconds = 5;
}

bool ReadServiceNumber(const char* text, long low, long high, long& out)
{
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    // Empty text leaves end at text and "80x" leaves it at the x, so both are refused. out is
    // overwritten even when the result is false.
    return end != text && *end == 0 && out >= low && out <= high;
}

bool ReadServiceAddress(const char* text, PeerAddress& out)
{
    const char* colon = std::strrchr(text, ':');
    long port = 0;
    // The host part has 1 to 15 characters, 15 being the length of 255.255.255.255.
    if (colon == nullptr || colon == text || size_t(colon - text) >= 16 ||
        !ReadServiceNumber(colon + 1, 1, 65535, port))
        return false;
    const std::string host(text, colon);
    PeerAddress address;
    address.FromDotted(host.c_str());
    if (address.ip == UnassignedAddress.ip)
        return false;
    address.port = uint16_t(port);
    out = address;
    return true;
}

bool ReadServiceOptions(int argc, char** argv, const char* usage, ServiceOptions& options,
                        const std::function<bool(const std::string&, const char*)>& own)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        long number = 0;
        bool good = i + 1 < argc;
        if (good)
        {
            const char* value = argv[++i];
            if (option == "--port" && ReadServiceNumber(value, 0, 65535, number))
                options.binding.port = uint16_t(number);
            else if (option == "--connections")
                good = ReadServiceNumber(value, 1, 65535, options.connections);
            else if (option == "--host")
                good = std::strlen(value) < sizeof(options.binding.host) &&
                       std::strcpy(options.binding.host, value) != nullptr;
            else
                good = own(option, value);
        }
        if (!good)
        {
            std::fputs(usage, stderr);
            return false;
        }
    }
    return true;
}

int ServeUntilQuit(const char* name, TransportPeer& peer, const ServiceOptions& options,
                   const std::function<void(TransportPacket&)>& handle, const std::function<void(uint32_t)>& update)
{
    peer.SetIncomingLimit(uint16_t(options.connections));
    // Its own connections (back to games, to a facilitator) take slots too.
    const long slots = std::min(options.connections * 2, 65535L);
    // 1024 connections ask for 2048 slots; from 32768 connections up, the cap of 65535 keeps the
    // cast to uint16_t from wrapping.
    if (!peer.Start(uint16_t(slots), 1, &options.binding, 1))
    {
        std::fprintf(stderr, "%s: cannot listen on port %u\n", name, unsigned(options.binding.port));
        return 1;
    }
    InstallQuitSignalHandlers();
    std::printf("%s: listening on %s\n", name, peer.GetLocalBinding(UnassignedAddress).ToString());
    // A piped stdout is buffered, so without the flush a waiting parent process might not see the
    // line while the service runs.
    std::fflush(stdout);
    while (!TakeQuitSignal())
    {
        update(GetTime());
        bool any = false;
        while (TransportPacket* packet = peer.ReceiveAny())
        {
            any = true;
            handle(*packet);
            peer.ReleasePacket(packet);
        }
        // Sleeps only after a pass that found no packet, so a busy service goes straight round
        // again.
        if (!any)
            SleepMilliseconds(kIdleMilliseconds);
    }
    peer.Stop(0, 0);
    RemoveQuitSignalHandlers();
    return 0;
}
