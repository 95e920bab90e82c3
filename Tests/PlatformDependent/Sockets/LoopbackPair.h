#pragma once

#include "PlatformDependent/Sockets/Sockets.h"

#include <gtest/gtest.h>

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

// A sender and a receiver socket on the loopback interface, closed at the end.
class LoopbackPair : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Sender = CreateBoundSocket(0, "127.0.0.1");
        m_Receiver = CreateBoundSocket(0, "127.0.0.1");
        ASSERT_NE(m_Sender, kInvalidSocket);
        ASSERT_NE(m_Receiver, kInvalidSocket);
        m_Target.FromDotted("127.0.0.1");
        m_Target.port = GetLocalPort(m_Receiver);
        ASSERT_NE(m_Target.port, 0);
    }
    void TearDown() override
    {
        CloseSocket(m_Sender);
        CloseSocket(m_Receiver);
    }

    SocketHandle m_Sender = kInvalidSocket;
    SocketHandle m_Receiver = kInvalidSocket;
    PeerAddress m_Target;
    ReceivedDatagrams m_Received;
};
