// korva-proxy [--port N] [--host IP] [--connections N] [--relay-ports FIRST-LAST] [--password TEXT]
//
// Relays games that cannot reach each other directly: a server gets a relay
// port from the range (10737-10836 unless told otherwise), clients name it
// and every message between them passes through here. With --password only
// peers that give it may connect. Listens on port 10736 and every interface
// unless told otherwise (port 0 lets the system choose) until SIGTERM or
// SIGINT, and prints "korva-proxy: listening on IP:PORT" once it runs.
#include "Tools/CommandLine/ToolCommandLine.h"
#include "Tools/NetworkServices/RelayProxy.h"
#include "Tools/NetworkServices/ServiceMain.h"

#include <cstring>

namespace
{
constexpr const char* kName = "korva-proxy";
constexpr const char* kUsage = "usage: korva-proxy [--port N] [--host IP] [--connections N] "
                               "[--relay-ports FIRST-LAST] [--password TEXT]\n";
constexpr uint16_t kDefaultPort = 10736;
constexpr uint16_t kDefaultFirstRelayPort = 10737;
constexpr uint16_t kDefaultLastRelayPort = 10836;
constexpr size_t kMaxPasswordBytes = 255;

bool ReadRange(const char* text, uint16_t& first, uint16_t& last)
{
    const char* dash = std::strchr(text, '-');
    long low = 0;
    long high = 0;
    if (dash == nullptr || !ReadServiceNumber(dash + 1, 1, 65535, high))
        return false;
    const std::string lowText(text, dash);
    if (!ReadServiceNumber(lowText.c_str(), 1, high, low))
        return false;
    first = uint16_t(low);
    last = uint16_t(high);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> exit = CheckToolCommandLine(
            argc, argv, kName, kUsage, {"--port", "--host", "--connections", "--relay-ports", "--password"}))
        return *exit;
    ServiceOptions options;
    options.binding.port = kDefaultPort;
    uint16_t first = kDefaultFirstRelayPort;
    uint16_t last = kDefaultLastRelayPort;
    std::string password;
    if (!ReadServiceOptions(argc, argv, kUsage, options,
                            [&](const std::string& option, const char* value)
                            {
                                if (option == "--relay-ports")
                                    return ReadRange(value, first, last);
                                if (option != "--password" || std::strlen(value) > kMaxPasswordBytes)
                                    return false;
                                password = value;
                                return true;
                            }))
        return 2;

    TransportPeer* peer = CreatePeer();
    peer->SetJoinPassword(reinterpret_cast<const uint8_t*>(password.data()), int(password.size()));
    RelayProxy proxy(*peer, first, last);
    const int status = ServeUntilQuit(
        kName, *peer, options, [&](TransportPacket& packet) { proxy.Handle(packet); }, [](uint32_t) {});
    DestroyPeer(peer);
    return status;
}
