// korva-master-server [--port N] [--host IP] [--connections N] [--password TEXT]
//                     [--redirect IP:PORT] [--redirect-facilitator IP:PORT] [--message TEXT]
//
// Keeps a table of running game hosts per game type for the engine's master
// server link: hosts register and refresh their rows, clients ask for the
// rows of a game type. Listens on port 23456 of every interface unless told
// otherwise (port 0 lets the system choose) and accepts up to N connections
// (1024) until SIGTERM or SIGINT. With --password, requests that do not carry
// the text are refused; with --redirect, every request is sent on to another
// master server (and facilitator); with --message, every system that
// connects is sent the text. Prints "korva-master-server: listening on
// IP:PORT" once it runs.
#include "PlatformDependent/Sockets/TransportClock.h"
#include "PlatformDependent/Window/QuitSignals.h"
#include "Runtime/Transport/TransportPeer.h"
#include "Tools/CommandLine/ToolCommandLine.h"
#include "Tools/NetworkServices/MasterServer.h"
#include "Tools/NetworkServices/ServiceCommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr const char* kUsage = "usage: korva-master-server [--port N] [--host IP] [--connections N] [--password TEXT]\n"
                               "       [--redirect IP:PORT] [--redirect-facilitator IP:PORT] [--message TEXT]\n";
constexpr uint16_t kDefaultPort = 23456;
constexpr int kDefaultConnections = 1024;
constexpr uint32_t kIdleMilliseconds = 5;

// "IP:PORT" with a dotted IPv4 address.
bool ReadAddress(const char* text, PeerAddress& out)
{
    const char* colon = std::strrchr(text, ':');
    long port = 0;
    if (colon == nullptr || colon - text >= 16 || !ReadServiceNumber(colon + 1, 0, 65535, port))
        return false;
    const std::string ip(text, size_t(colon - text));
    out.FromDotted(ip.c_str());
    out.port = uint16_t(port);
    return out.ip != UnassignedAddress.ip;
}
} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> exit = CheckToolCommandLine(
            argc, argv, "korva-master-server", kUsage,
            {"--port", "--host", "--connections", "--password", "--redirect", "--redirect-facilitator", "--message"}))
        return *exit;
    SocketBinding binding;
    binding.port = kDefaultPort;
    long connections = kDefaultConnections;
    MasterServerOptions options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
        {
            std::fputs(kUsage, stderr);
            return 2;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (ReadListenOption(option, value, binding, connections))
            continue;
        if (option == "--password" && value[0] != 0)
            options.password = value;
        else if (option == "--redirect")
            ok = options.redirect = ReadAddress(value, options.redirectMaster);
        else if (option == "--redirect-facilitator")
            ok = ReadAddress(value, options.redirectFacilitator);
        else if (option == "--message")
            options.message = value;
        else
            ok = false;
        if (!ok)
        {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }

    TransportPeer* peer = CreatePeer();
    peer->SetIncomingLimit(uint16_t(connections));
    if (!peer->Start(uint16_t(connections), 1, &binding, 1))
    {
        std::fprintf(stderr, "korva-master-server: cannot listen on port %u\n", unsigned(binding.port));
        DestroyPeer(peer);
        return 1;
    }
    MasterServer server(*peer, std::move(options));
    InstallQuitSignalHandlers();
    std::printf("korva-master-server: listening on %s\n", peer->GetLocalBinding(UnassignedAddress).ToString());
    std::fflush(stdout);
    while (!TakeQuitSignal())
    {
        if (!server.ServePackets())
            SleepMilliseconds(kIdleMilliseconds);
    }
    peer->Stop(0, 0);
    DestroyPeer(peer);
    RemoveQuitSignalHandlers();
    return 0;
}
