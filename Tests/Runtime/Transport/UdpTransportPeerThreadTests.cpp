// Peers on their own update threads, on the real clock: start, connect,
// send both ways while the application receives, say goodbye and stop, over
// and over. Run under ThreadSanitizer too. Nothing here depends on how fast
// the threads run: every wait is for an outcome, bounded only so a fault
// ends the test instead of hanging it.
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kPatienceMilliseconds = 60000;

struct PeerDeleter
{
    void operator()(TransportPeer* peer) const { DestroyPeer(peer); }
};
using PeerPointer = std::unique_ptr<TransportPeer, PeerDeleter>;

PeerPointer StartPeer(const char* ip, uint16_t slots, uint16_t incomingLimit)
{
    PeerPointer peer(CreatePeer());
    peer->SetIncomingLimit(incomingLimit);
    SocketBinding binding;
    std::strncpy(binding.host, ip, sizeof(binding.host) - 1);
    EXPECT_TRUE(peer->Start(slots, 1, &binding, 1));
    return peer;
}

// Receives on both peers until `done` holds or patience runs out.
bool ReceiveUntil(TransportPeer& a, TransportPeer& b, const std::function<void(TransportPeer&, TransportPacket&)>& seen,
                  const std::function<bool()>& done)
{
    const uint32_t start = GetTime();
    while (!done())
    {
        if (GetTime() - start > kPatienceMilliseconds)
            return false;
        bool any = false;
        for (TransportPeer* peer : {&a, &b})
        {
            while (TransportPacket* packet = peer->Receive())
            {
                any = true;
                seen(*peer, *packet);
                peer->ReleasePacket(packet);
            }
        }
        if (!any)
            SleepMilliseconds(1);
    }
    return true;
}

// Connects the client to the server on 127.0.0.1 and receives on both until
// each side has seen the join complete.
bool Join(TransportPeer& server, TransportPeer& client)
{
    const PeerAddress serverAddress = server.GetLocalBinding(UnassignedAddress);
    if (!client.Connect("127.0.0.1", serverAddress.port, nullptr, 0, 0))
        return false;
    bool joined = false;
    bool accepted = false;
    auto seen = [&](TransportPeer&, TransportPacket& packet)
    {
        joined = joined || packet.data[0] == MsgClientJoined;
        accepted = accepted || packet.data[0] == MsgJoinAccepted;
    };
    return ReceiveUntil(server, client, seen, [&] { return joined && accepted; });
}

TEST(TransportPeerThreads, ConnectSendAndStopOverAndOver)
{
    constexpr int kRounds = 3;
    constexpr uint32_t kMessages = 200;
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(round);
        PeerPointer server = StartPeer("127.0.0.1", 4, 4);
        PeerPointer client = StartPeer("127.0.0.2", 2, 0);
        ASSERT_TRUE(server->IsRunning());
        const PeerAddress serverAddress = server->GetLocalBinding(UnassignedAddress);
        const PeerAddress clientAddress = client->GetLocalBinding(UnassignedAddress);
        ASSERT_TRUE(client->Connect("127.0.0.1", serverAddress.port, nullptr, 0, 0));

        bool joined = false;
        bool accepted = false;
        uint32_t next[2] = {};
        bool ordered = true;
        auto seen = [&](TransportPeer& peer, TransportPacket& packet)
        {
            if (packet.data[0] == MsgClientJoined)
                joined = true;
            if (packet.data[0] == MsgJoinAccepted)
                accepted = true;
            if (packet.data[0] == 100 && packet.length == 5)
            {
                uint32_t sequence;
                std::memcpy(&sequence, packet.data + 1, 4);
                uint32_t& expected = next[&peer == server.get() ? 0 : 1];
                ordered = ordered && sequence == expected;
                expected = sequence + 1;
            }
        };
        ASSERT_TRUE(ReceiveUntil(*server, *client, seen, [&] { return joined && accepted; }));
        for (uint32_t i = 0; i < kMessages; ++i)
        {
            uint8_t message[5] = {100};
            std::memcpy(message + 1, &i, 4);
            ASSERT_TRUE(client->SendBytes(message, 5, SendPriority::High, SendReliability::ReliableOrdered, 0,
                                          serverAddress, false));
            ASSERT_TRUE(server->SendBytes(message, 5, SendPriority::High, SendReliability::ReliableOrdered, 0,
                                          UnassignedAddress, true));
        }
        ASSERT_TRUE(ReceiveUntil(*server, *client, seen, [&] { return next[0] == kMessages && next[1] == kMessages; }));
        EXPECT_TRUE(ordered);
        EXPECT_TRUE(server->HasConnection(clientAddress));

        // The client says goodbye and waits for it to be acknowledged.
        client->Stop(kPatienceMilliseconds, 0);
        EXPECT_FALSE(client->IsRunning());
        bool closed = false;
        const uint32_t start = GetTime();
        while (!closed && GetTime() - start < kPatienceMilliseconds)
        {
            while (TransportPacket* packet = server->Receive())
            {
                closed = closed || packet->data[0] == MsgPeerClosed;
                server->ReleasePacket(packet);
            }
            SleepMilliseconds(1);
        }
        EXPECT_TRUE(closed);
        server->Stop(0, 0);
        EXPECT_EQ(server->Receive(), nullptr);
    }
}

// Sends the caller a message of its own first, then replies with the
// parameter byte doubled.
void SendAheadAndDouble(RemoteCallArguments& arguments)
{
    const uint8_t ahead[2] = {100, arguments.input[0]};
    arguments.peer->SendBytes(ahead, 2, SendPriority::High, SendReliability::ReliableOrdered, 0, arguments.sender,
                              false);
    arguments.replyStream->Write<uint8_t>(uint8_t(arguments.input[0] * 2));
}

// A blocking call takes its reply from the arriving packets itself, while
// no one else receives on its peer; what came before the reply waits for
// the application in order.
TEST(TransportPeerThreads, BlockingCallsTakeTheirReply)
{
    PeerPointer server = StartPeer("127.0.0.1", 4, 4);
    PeerPointer client = StartPeer("127.0.0.2", 2, 0);
    server->RegisterFunction("SendAheadAndDouble", SendAheadAndDouble);
    const PeerAddress serverAddress = server->GetLocalBinding(UnassignedAddress);
    ASSERT_TRUE(Join(*server, *client));

    // The server's application thread runs the calls as they come.
    std::atomic<bool> serving{true};
    std::thread application(
        [&]
        {
            while (serving.load())
            {
                while (TransportPacket* packet = server->Receive())
                    server->ReleasePacket(packet);
                SleepMilliseconds(1);
            }
        });
    struct Case
    {
        SendReliability reliability;
        uint8_t value;
    };
    for (const Case c : {Case{SendReliability::Reliable, 21}, Case{SendReliability::Unreliable, 33},
                         Case{SendReliability::ReliableOrdered, 7}})
    {
        BitBuffer reply;
        const uint8_t parameter[1] = {c.value};
        EXPECT_TRUE(client->CallRemote("SendAheadAndDouble", parameter, 8, SendPriority::High, c.reliability, 0,
                                       serverAddress, false, nullptr, 65535, &reply));
        ASSERT_EQ(reply.GetBytesUsed(), 1);
        EXPECT_EQ(reply.GetData()[0], c.value * 2);
        TransportPacket* ahead = nullptr;
        const uint32_t start = GetTime();
        while (ahead == nullptr && GetTime() - start < kPatienceMilliseconds)
            ahead = client->Receive();
        ASSERT_NE(ahead, nullptr);
        EXPECT_EQ(ahead->data[0], 100);
        EXPECT_EQ(ahead->data[1], c.value);
        client->ReleasePacket(ahead);
    }
    // Nothing answers a call of a name the server does not know: an
    // unreliable call gives up.
    BitBuffer reply;
    EXPECT_FALSE(client->CallRemote("Nobody", nullptr, 0, SendPriority::High, SendReliability::Unreliable, 0,
                                    serverAddress, false, nullptr, 65535, &reply));
    EXPECT_EQ(reply.GetBitsUsed(), 0);
    serving.store(false);
    application.join();
}

// Each side's application sleeps in WaitForPacket until the other's message
// is delivered, a message there and back at a time: a wake-up lost between
// a delivery and the wait would leave a side waiting out the whole patience
// and WaitForPacket saying nothing came.
TEST(TransportPeerThreads, WaitingApplicationsAreWokenByEachDelivery)
{
    constexpr uint8_t kRounds = 100;
    PeerPointer server = StartPeer("127.0.0.1", 4, 4);
    PeerPointer client = StartPeer("127.0.0.2", 2, 0);
    const PeerAddress serverAddress = server->GetLocalBinding(UnassignedAddress);
    // Nothing delivered yet: a zero wait only looks.
    EXPECT_FALSE(client->WaitForPacket(0));
    ASSERT_TRUE(Join(*server, *client));

    // The next message of ours with id 100, its round in the second byte;
    // -1 when the wait ended without one.
    auto waitForMessage = [](TransportPeer& peer, PeerAddress& outSender)
    {
        while (peer.WaitForPacket(kPatienceMilliseconds))
            while (TransportPacket* packet = peer.Receive())
            {
                const int round = packet->length == 2 && packet->data[0] == 100 ? packet->data[1] : -1;
                outSender = packet->sender;
                peer.ReleasePacket(packet);
                if (round >= 0)
                    return round;
            }
        return -1;
    };
    std::atomic<int> serverFailures{0};
    std::thread application(
        [&]
        {
            for (int round = 0; round < kRounds; ++round)
            {
                PeerAddress sender;
                const uint8_t echo[2] = {100, uint8_t(waitForMessage(*server, sender))};
                if (echo[1] != round)
                {
                    serverFailures.fetch_add(1);
                    return;
                }
                server->SendBytes(echo, 2, SendPriority::High, SendReliability::ReliableOrdered, 0, sender, false);
            }
        });
    int answered = 0;
    for (uint8_t round = 0; round < kRounds; ++round)
    {
        const uint8_t message[2] = {100, round};
        ASSERT_TRUE(client->SendBytes(message, 2, SendPriority::High, SendReliability::ReliableOrdered, 0,
                                      serverAddress, false));
        PeerAddress sender;
        if (waitForMessage(*client, sender) != round)
            break;
        ++answered;
    }
    application.join();
    EXPECT_EQ(answered, kRounds);
    EXPECT_EQ(serverFailures.load(), 0);
    // A stopped peer does not wait.
    client->Stop(0, 0);
    EXPECT_FALSE(client->WaitForPacket(kPatienceMilliseconds));
}

TEST(TransportPeerThreads, StartRefusesWhatItCannotRun)
{
    PeerPointer peer(CreatePeer());
    SocketBinding binding;
    std::strncpy(binding.host, "127.0.0.1", sizeof(binding.host) - 1);
    EXPECT_FALSE(peer->Start(0, 1, &binding, 1));
    EXPECT_FALSE(peer->Start(2, 1, nullptr, 0));
    SocketBinding bad;
    std::strncpy(bad.host, "not an address", sizeof(bad.host) - 1);
    SocketBinding both[2] = {binding, bad};
    EXPECT_FALSE(peer->Start(2, 1, both, 2));
    EXPECT_FALSE(peer->IsRunning());
    ASSERT_TRUE(peer->Start(2, 1, &binding, 1));
    EXPECT_FALSE(peer->Start(2, 1, &binding, 1));
    EXPECT_EQ(peer->GetSlotCount(), 2);
    // Settings that only change while stopped.
    EXPECT_FALSE(peer->SetMtu(600, UnassignedAddress));
    peer->Stop(0, 0);
    EXPECT_EQ(peer->GetSlotCount(), 0);
    EXPECT_TRUE(peer->SetMtu(100, UnassignedAddress));
    EXPECT_EQ(peer->GetMtu(UnassignedAddress), 512);
    EXPECT_FALSE(peer->SendBytes(reinterpret_cast<const uint8_t*>("x"), 1, SendPriority::High,
                                 SendReliability::Reliable, 0, UnassignedAddress, true));
}
} // namespace
