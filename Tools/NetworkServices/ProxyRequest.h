#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"

#include <cstdint>
#include <optional>

// What the relay proxy takes from its peers, read from a received message.
// Everything arrives from the network: a message that is too short, or
// whose stated password length runs past its end, is refused whole.
struct ProxyRequest
{
    enum Kind : uint8_t
    {
        kServerInit = 80, // a server asks for a relay port
        kClientInit = 76, // a client asks to reach a server
        kToServer = 77,   // a proxied client's message for its server
        kToClient = 78,   // a server's message for one proxied client
    };
    Kind kind = kServerInit;
    int32_t version = 0;
    // 76: the server the client names; 78: the client the server names.
    PeerAddress address = {0, 0};
    bool hasPassword = false;
    bool useNat = false;
    int32_t networkVersion = 0;
    // 77 and 78: where the message to pass on starts.
    uint32_t payloadOffset = 0;
};

std::optional<ProxyRequest> ParseProxyRequest(const uint8_t* data, uint32_t length);
