// korva-connection-tester [--port N] [--host IP] [--connections N] [--facilitator IP:PORT]
//
// Tells games whether they can host: a game's 253 with its server's port
// makes the tester connect back to the sender's IP at that port; when that
// fails the game gets 254. With --facilitator it stays connected to that NAT
// facilitator as a target games reach through punch-through. Listens on port
// 10735 and every interface unless told otherwise (port 0 lets the system
// choose) until SIGTERM or SIGINT, and prints
// "korva-connection-tester: listening on IP:PORT" once it runs.
#include "Runtime/Transport/NatPlugin.h"
#include "Tools/CommandLine/ToolCommandLine.h"
#include "Tools/NetworkServices/ConnectBackTester.h"
#include "Tools/NetworkServices/ServiceMain.h"

namespace
{
constexpr const char* kName = "korva-connection-tester";
constexpr const char* kUsage =
    "usage: korva-connection-tester [--port N] [--host IP] [--connections N] [--facilitator IP:PORT]\n";
constexpr uint16_t kDefaultPort = 10735;
} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> exit =
            CheckToolCommandLine(argc, argv, kName, kUsage, {"--port", "--host", "--connections", "--facilitator"}))
        return *exit;
    ServiceOptions options;
    options.binding.port = kDefaultPort;
    PeerAddress facilitator = UnassignedAddress;
    if (!ReadServiceOptions(argc, argv, kUsage, options,
                            [&](const std::string& option, const char* value)
                            { return option == "--facilitator" && ReadServiceAddress(value, facilitator); }))
        return 2;

    TransportPeer* peer = CreatePeer();
    NatPlugin punchThrough(false);
    peer->AddPlugin(&punchThrough);
    ConnectBackTester tester(*peer, facilitator);
    const int status = ServeUntilQuit(
        kName, *peer, options, [&](TransportPacket& packet) { tester.Handle(packet); },
        [&](uint32_t now) { tester.Update(now); });
    peer->RemovePlugin(&punchThrough);
    DestroyPeer(peer);
    return status;
}
