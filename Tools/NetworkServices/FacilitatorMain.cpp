// korva-facilitator [--port N] [--host IP] [--connections N]
//
// Listens for transport peers (port 50001 and every interface unless told
// otherwise; port 0 lets the system choose), accepts up to N of them (1024)
// and arranges NAT punch-throughs between them until SIGTERM or SIGINT.
// Prints "korva-facilitator: listening on IP:PORT" once it runs.
#include "PlatformDependent/Sockets/TransportClock.h"
#include "PlatformDependent/Window/QuitSignals.h"
#include "Runtime/Transport/NatPlugin.h"
#include "Runtime/Transport/TransportPeer.h"
#include "Tools/CommandLine/ToolCommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr const char* kUsage = "usage: korva-facilitator [--port N] [--host IP] [--connections N]\n";
constexpr uint16_t kDefaultPort = 50001;
constexpr int kDefaultConnections = 1024;
constexpr uint32_t kIdleMilliseconds = 5;

bool ReadNumber(const char* text, long low, long high, long& out)
{
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == 0 && out >= low && out <= high;
}
} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> exit =
            CheckToolCommandLine(argc, argv, "korva-facilitator", kUsage, {"--port", "--host", "--connections"}))
        return *exit;
    SocketBinding binding;
    binding.port = kDefaultPort;
    long connections = kDefaultConnections;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        long number = 0;
        if (i + 1 >= argc)
        {
            std::fputs(kUsage, stderr);
            return 2;
        }
        const char* value = argv[++i];
        if (option == "--port" && ReadNumber(value, 0, 65535, number))
            binding.port = uint16_t(number);
        else if (option == "--connections" && ReadNumber(value, 1, 65535, connections))
            continue;
        else if (option == "--host" && std::strlen(value) < sizeof(binding.host))
            std::strcpy(binding.host, value);
        else
        {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }

    TransportPeer* peer = CreatePeer();
    NatPlugin facilitator(true);
    peer->AddPlugin(&facilitator);
    peer->SetIncomingLimit(uint16_t(connections));
    if (!peer->Start(uint16_t(connections), 1, &binding, 1))
    {
        std::fprintf(stderr, "korva-facilitator: cannot listen on port %u\n", unsigned(binding.port));
        DestroyPeer(peer);
        return 1;
    }
    InstallQuitSignalHandlers();
    std::printf("korva-facilitator: listening on %s\n", peer->GetLocalBinding(UnassignedAddress).ToString());
    std::fflush(stdout);
    while (!TakeQuitSignal())
    {
        bool any = false;
        // Requests, answers and goodbyes are served inside ReceiveAny; what
        // reaches here is of no use to a facilitator.
        while (TransportPacket* packet = peer->ReceiveAny())
        {
            any = true;
            peer->ReleasePacket(packet);
        }
        if (!any)
            SleepMilliseconds(kIdleMilliseconds);
    }
    peer->Stop(0, 0);
    peer->RemovePlugin(&facilitator);
    DestroyPeer(peer);
    RemoveQuitSignalHandlers();
    return 0;
}
