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
#include "Tools/NetworkServices/ServiceCommandLine.h"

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
} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> exit =
            CheckToolCommandLine(argc, argv, "korva-facilitator", kUsage, {"--port", "--host", "--connections"}))
        return *exit;
    SocketBinding binding;
    binding.port = kDefaultPort;
    long connections = kDefaultConnections;
    // Every option takes a value.
    for (int i = 1; i < argc; i += 2)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc || !ReadListenOption(option, argv[i + 1], binding, connections))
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
