#pragma once

#include "PlatformDependent/Sockets/Sockets.h"

#include <cstdint>
#include <vector>

// Keeps every datagram a socket hands over, in arrival order.
class ReceivedDatagrams : public DatagramReceiver
{
public:
    struct Datagram
    {
        std::vector<uint8_t> bytes;
        PeerAddress sender;
        int socketIndex;
    };

    void OnDatagram(const uint8_t* data, int length, const PeerAddress& sender, int socketIndex) override
    {
        datagrams.push_back({std::vector<uint8_t>(data, data + length), sender, socketIndex});
    }

    std::vector<Datagram> datagrams;
};

// Loopback delivery takes however long it takes: a test waits until a
// datagram is there, bounded so a lost one fails the test instead of hanging.
inline constexpr int kDeliveryWaitMilliseconds = 10000;
