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
#include "Tools/CommandLine/ToolCommandLine.h"
#include "Tools/NetworkServices/MasterServer.h"
#include "Tools/NetworkServices/ServiceMain.h"

namespace
{
constexpr const char* kName = "korva-master-server";
constexpr const char* kUsage = "usage: korva-master-server [--port N] [--host IP] [--connections N] [--password TEXT]\n"
                               "       [--redirect IP:PORT] [--redirect-facilitator IP:PORT] [--message TEXT]\n";
constexpr uint16_t kDefaultPort = 23456;
} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> exit = CheckToolCommandLine(
            argc, argv, kName, kUsage,
            {"--port", "--host", "--connections", "--password", "--redirect", "--redirect-facilitator", "--message"}))
        return *exit;
    ServiceOptions options;
    options.binding.port = kDefaultPort;
    MasterServerOptions serving;
    if (!ReadServiceOptions(argc, argv, kUsage, options,
                            [&](const std::string& option, const char* value)
                            {
                                if (option == "--password" && value[0] != 0)
                                    serving.password = value;
                                else if (option == "--redirect")
                                    return serving.redirect = ReadServiceAddress(value, serving.redirectMaster);
                                else if (option == "--redirect-facilitator")
                                    return ReadServiceAddress(value, serving.redirectFacilitator);
                                else if (option == "--message")
                                    serving.message = value;
                                else
                                    return false;
                                return true;
                            }))
        return 2;

    TransportPeer* peer = CreatePeer();
    MasterServer server(*peer, std::move(serving));
    const int status = ServeUntilQuit(
        kName, *peer, options, [&](TransportPacket& packet) { server.HandlePacket(packet); }, [](uint32_t) {});
    DestroyPeer(peer);
    return status;
}
