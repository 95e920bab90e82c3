// Two transport peers on loopback beside two ENet hosts doing the same job:
// reliable ordered messages of 64 B, 1 KB and 16 KB on one channel
// (throughput: bytes received per second of wall time), and a 64-byte
// message bounced back and forth (latency: one round trip per iteration).
// One thread per side: each peer has its update thread and the benchmark's
// application threads; each ENet host is serviced by one thread. Both start
// with a warm-up, since the peer's pacing starts at ten datagrams a second.
// Waiting for a message, each side's application sleeps up to 1 ms until one
// arrives: ENet's in enet_host_service, the peer's in WaitForPacket. A thread
// spinning on Receive instead would hold a processor the update threads need
// and, on a busy machine, be preempted for whole scheduler slices.
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPeer.h"

#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr int kWarmUpMessages = 20000;
constexpr int kBatchBytes = 1 << 20;

// Ends the program from any thread: the pairs' destructors would join the
// thread that calls it.
void Fail(const char* what)
{
    std::fprintf(stderr, "PeerBenchmarks: %s\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

// On a busy machine a connection can time out; nothing would answer then,
// so the program ends instead of waiting for ever.
void FailOnLostConnection(const TransportPacket& packet)
{
    if (packet.data[0] == MsgPeerLost || packet.data[0] == MsgPeerClosed)
        Fail("the peers' connection was lost");
}

// The next event of `host` within `milliseconds`: true for a received packet.
bool ServiceForPacket(ENetHost* host, ENetEvent& event, uint32_t milliseconds)
{
    if (enet_host_service(host, &event, milliseconds) <= 0)
        return false;
    if (event.type == ENET_EVENT_TYPE_DISCONNECT)
        Fail("the ENet connection was lost");
    return event.type == ENET_EVENT_TYPE_RECEIVE;
}

int MessagesPerBatch(int size)
{
    return std::max(kBatchBytes / size, 16);
}

// A connected pair of peers; the server's application runs on its own
// thread, counting what arrives or sending it back.
class PeerPair
{
public:
    PeerPair()
    {
        m_Server = CreatePeer();
        m_Client = CreatePeer();
        m_Server->SetIncomingLimit(1);
        SocketBinding binding;
        std::strcpy(binding.host, "127.0.0.1");
        if (!m_Server->Start(2, 1, &binding, 1) || !m_Client->Start(2, 1, &binding, 1))
            Fail("peers did not start");
        m_ServerAddress = m_Server->GetLocalBinding(UnassignedAddress);
        m_Client->Connect("127.0.0.1", m_ServerAddress.port, nullptr, 0, 0);
        m_Thread = std::thread([this] { ServeLoop(); });
        while (!m_Connected.load())
            if (TransportPacket* packet = m_Client->Receive())
            {
                m_Connected = packet->data[0] == 13;
                m_Client->ReleasePacket(packet);
            }
    }
    ~PeerPair()
    {
        m_Quit = true;
        m_Thread.join();
        m_Client->Stop(0, 0);
        m_Server->Stop(0, 0);
        DestroyPeer(m_Client);
        DestroyPeer(m_Server);
    }

    // Sends `count` messages of `size` bytes and waits until the server's
    // application has all of them.
    void SendBatch(int size, int count)
    {
        std::vector<uint8_t> message(size_t(size), 7);
        message[0] = 100;
        const int64_t target = m_Arrived.load() + count;
        for (int i = 0; i < count; ++i)
            m_Client->SendBytes(message.data(), size, SendPriority::High, SendReliability::ReliableOrdered, 0,
                                m_ServerAddress, false);
        while (m_Arrived.load() < target)
            DrainClient();
    }

    // One message there and back.
    void RoundTrip(int size)
    {
        std::vector<uint8_t> message(size_t(size), 9);
        message[0] = 101;
        m_Client->SendBytes(message.data(), size, SendPriority::High, SendReliability::ReliableOrdered, 0,
                            m_ServerAddress, false);
        while (true)
        {
            TransportPacket* packet = m_Client->Receive();
            if (packet == nullptr)
            {
                m_Client->WaitForPacket(1);
                continue;
            }
            FailOnLostConnection(*packet);
            const bool back = packet->data[0] == 101;
            m_Client->ReleasePacket(packet);
            if (back)
                return;
        }
    }

private:
    void DrainClient()
    {
        while (TransportPacket* packet = m_Client->Receive())
        {
            FailOnLostConnection(*packet);
            m_Client->ReleasePacket(packet);
        }
    }
    void ServeLoop()
    {
        while (!m_Quit.load())
        {
            TransportPacket* packet = m_Server->Receive();
            if (packet == nullptr)
            {
                m_Server->WaitForPacket(1);
                continue;
            }
            FailOnLostConnection(*packet);
            if (packet->data[0] == 101)
                m_Server->SendBytes(packet->data, int(packet->length), SendPriority::High,
                                    SendReliability::ReliableOrdered, 0, packet->sender, false);
            else if (packet->data[0] == 100)
                m_Arrived.fetch_add(1);
            m_Server->ReleasePacket(packet);
        }
    }

    TransportPeer* m_Server = nullptr;
    TransportPeer* m_Client = nullptr;
    PeerAddress m_ServerAddress;
    std::thread m_Thread;
    std::atomic<bool> m_Quit{false};
    std::atomic<bool> m_Connected{false};
    std::atomic<int64_t> m_Arrived{0};
};

// The same over ENet: a server host serviced by its own thread, a client
// host by the benchmark's thread, one reliable channel.
class EnetPair
{
public:
    EnetPair()
    {
        if (enet_initialize() != 0)
            Fail("enet_initialize failed");
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = 0;
        m_Server = enet_host_create(&address, 2, 1, 0, 0);
        m_Client = enet_host_create(nullptr, 1, 1, 0, 0);
        if (m_Server == nullptr || m_Client == nullptr)
            Fail("ENet hosts were not created");
        ENetAddress serverAddress = m_Server->address;
        enet_address_set_host(&serverAddress, "127.0.0.1");
        m_Thread = std::thread([this] { ServeLoop(); });
        m_Peer = enet_host_connect(m_Client, &serverAddress, 1, 0);
        ENetEvent event;
        while (!(enet_host_service(m_Client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT))
        {
        }
    }
    ~EnetPair()
    {
        m_Quit = true;
        m_Thread.join();
        enet_host_destroy(m_Client);
        enet_host_destroy(m_Server);
        enet_deinitialize();
    }

    void SendBatch(int size, int count)
    {
        std::vector<uint8_t> message(size_t(size), 7);
        message[0] = 100;
        const int64_t target = m_Arrived.load() + count;
        for (int i = 0; i < count; ++i)
            enet_peer_send(m_Peer, 0, enet_packet_create(message.data(), size_t(size), ENET_PACKET_FLAG_RELIABLE));
        ENetEvent event;
        while (m_Arrived.load() < target)
            while (ServiceForPacket(m_Client, event, 0))
                enet_packet_destroy(event.packet);
    }

    void RoundTrip(int size)
    {
        std::vector<uint8_t> message(size_t(size), 9);
        message[0] = 101;
        enet_peer_send(m_Peer, 0, enet_packet_create(message.data(), size_t(size), ENET_PACKET_FLAG_RELIABLE));
        ENetEvent event;
        while (true)
        {
            if (!ServiceForPacket(m_Client, event, 1))
                continue;
            const bool back = event.packet->data[0] == 101;
            enet_packet_destroy(event.packet);
            if (back)
                return;
        }
    }

private:
    void ServeLoop()
    {
        ENetEvent event;
        while (!m_Quit.load())
        {
            if (!ServiceForPacket(m_Server, event, 1))
                continue;
            if (event.packet->data[0] == 101)
                enet_peer_send(
                    event.peer, 0,
                    enet_packet_create(event.packet->data, event.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
            else if (event.packet->data[0] == 100)
                m_Arrived.fetch_add(1);
            enet_packet_destroy(event.packet);
        }
    }

    ENetHost* m_Server = nullptr;
    ENetHost* m_Client = nullptr;
    ENetPeer* m_Peer = nullptr;
    std::thread m_Thread;
    std::atomic<bool> m_Quit{false};
    std::atomic<int64_t> m_Arrived{0};
};

// One pair of each kind for the process, warmed up on first use.
template <typename Pair> Pair& Warmed()
{
    static Pair pair;
    static const bool warm = [&]
    {
        for (int sent = 0; sent < kWarmUpMessages; sent += 1000)
            pair.SendBatch(1024, 1000);
        return true;
    }();
    (void)warm;
    return pair;
}

template <typename Pair> void Throughput(benchmark::State& state, Pair& pair)
{
    const int size = int(state.range(0));
    const int count = MessagesPerBatch(size);
    for (auto _ : state)
        pair.SendBatch(size, count);
    state.SetBytesProcessed(int64_t(state.iterations()) * count * size);
}

template <typename Pair> void Latency(benchmark::State& state, Pair& pair)
{
    for (auto _ : state)
        pair.RoundTrip(64);
}

void BM_PeerReliableOrdered(benchmark::State& state)
{
    Throughput(state, Warmed<PeerPair>());
}
void BM_EnetReliable(benchmark::State& state)
{
    Throughput(state, Warmed<EnetPair>());
}
void BM_PeerRoundTrip64(benchmark::State& state)
{
    Latency(state, Warmed<PeerPair>());
}
void BM_EnetRoundTrip64(benchmark::State& state)
{
    Latency(state, Warmed<EnetPair>());
}
} // namespace

BENCHMARK(BM_PeerReliableOrdered)->Arg(64)->Arg(1024)->Arg(16384)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnetReliable)->Arg(64)->Arg(1024)->Arg(16384)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerRoundTrip64)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnetRoundTrip64)->UseRealTime()->Unit(benchmark::kMicrosecond);
