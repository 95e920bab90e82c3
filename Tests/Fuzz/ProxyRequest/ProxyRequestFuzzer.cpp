// Feeds the relay proxy messages built from the input, as if its peer had
// received them from one of four senders: any first byte (its own requests
// 76 to 80, goodbyes, anything else) and any bytes after it. The proxy's
// peer is stopped, so whatever it answers or relays goes nowhere. Nothing may
// crash or read out of bounds; a parsed request never points past its
// message, the proxy hands out only ports of its range, one per server, and
// relays for no more clients than there are senders.
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/TransportPeer.h"
#include "Tests/Fuzz/FuzzSteps.h"
#include "Tools/NetworkServices/ProxyRequest.h"
#include "Tools/NetworkServices/RelayProxy.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace
{
constexpr int kSenders = 4;
// Two ports for four senders: the range runs out.
constexpr uint16_t kFirstRelayPort = 5000;
constexpr uint16_t kLastRelayPort = 5001;

PeerAddress Sender(uint8_t which)
{
    return {0x0100007F + (uint32_t(which % kSenders + 1) << 24), 4000};
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TransportPeer* const peer = CreatePeer();
    RelayProxy proxy(*peer, kFirstRelayPort, kLastRelayPort);
    FuzzStepReader steps(data, size);
    FuzzStep step;
    while (steps.Next(step))
    {
        std::vector<uint8_t> bytes{step.b};
        bytes.insert(bytes.end(), step.block, step.block + step.length);
        const std::optional<ProxyRequest> request = ParseProxyRequest(bytes.data(), uint32_t(bytes.size()));
        if (request && (request->kind == ProxyRequest::kToServer || request->kind == ProxyRequest::kToClient))
            Check(request->payloadOffset < bytes.size());

        TransportPacket* packet = peer->NewPacket(uint32_t(bytes.size()));
        std::memcpy(packet->data, bytes.data(), bytes.size());
        packet->length = uint32_t(bytes.size());
        packet->bitLength = packet->length * 8;
        packet->sender = Sender(step.a);
        proxy.Handle(*packet);
        peer->ReleasePacket(packet);

        std::set<uint16_t> ports;
        for (uint8_t which = 0; which < kSenders; ++which)
        {
            const uint16_t port = proxy.GetRelayPort(Sender(which));
            if (port == 0)
                continue;
            Check(port >= kFirstRelayPort && port <= kLastRelayPort);
            Check(ports.insert(port).second);
        }
        Check(proxy.GetClientCount() <= size_t(kSenders));
    }
    return 0;
}
