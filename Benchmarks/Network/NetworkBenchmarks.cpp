// One network update dispatching 10 000 queued packets, beside a plain loop
// handing the same packets to the same handlers without the peer's queue.
// The packets are a mix whose handlers only look (a new connection on a
// server, a time-stamped state message and an unknown id, with the logging
// off), so both sides do the same work every iteration.
// Run: build/release/Benchmarks/Network/NetworkBenchmarks
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/UdpTransportPeer.h"
#include "Tests/Support/Sockets/FakeTransportClock.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
constexpr int kPackets = 10000;

// A stepped server whose script messages and logging go nowhere.
struct BenchmarkServer
{
    BenchmarkServer()
    {
        InitializeEngineForBenchmarks();
        manager = CreateObject<NetworkManager>(0, kCreateObjectDefault);
        manager->SetScriptMessageSink([](const MessageIdentifier&, MessageData) {});
        manager->SetDebugLevel(-1);
        static_cast<UdpTransportPeer&>(manager->GetPeer()).SetStartsStepped(true);
        manager->InitializeServer(4, 0);
    }
    ~BenchmarkServer() { DestroyObject(manager); }

    FakeTransportClock clock;
    NetworkManager* manager = nullptr;
};

std::vector<TransportPacket*> MakePackets(TransportPeer& peer)
{
    static const std::vector<std::vector<uint8_t>> kinds = {
        {MsgClientJoined},
        {MsgTimeStamp, 1, 2, 3, 4, 71, 0x40, 0x01, 7, 7, 7, 7},
        {99, 1, 2, 3},
    };
    PeerAddress sender;
    sender.FromDotted("127.0.0.2");
    sender.port = 5000;
    std::vector<TransportPacket*> packets;
    packets.reserve(kPackets);
    for (int i = 0; i < kPackets; ++i)
    {
        const std::vector<uint8_t>& bytes = kinds[size_t(i) % kinds.size()];
        TransportPacket* packet = peer.NewPacket(uint32_t(bytes.size()));
        std::memcpy(packet->data, bytes.data(), bytes.size());
        packet->length = uint32_t(bytes.size());
        packet->bitLength = packet->length * 8;
        packet->sender = sender;
        packets.push_back(packet);
    }
    return packets;
}

void BM_NetworkUpdateOf10000QueuedPackets(benchmark::State& state)
{
    BenchmarkServer server;
    TransportPeer& peer = server.manager->GetPeer();
    for (auto _ : state)
    {
        state.PauseTiming();
        for (TransportPacket* packet : MakePackets(peer))
            peer.PushPacket(packet, false);
        state.ResumeTiming();
        server.manager->NetworkUpdate();
    }
    state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_NetworkUpdateOf10000QueuedPackets)->Unit(benchmark::kMicrosecond);

void BM_PlainLoopOverTheSameHandlers(benchmark::State& state)
{
    BenchmarkServer server;
    TransportPeer& peer = server.manager->GetPeer();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<TransportPacket*> packets = MakePackets(peer);
        state.ResumeTiming();
        for (TransportPacket* packet : packets)
        {
            server.manager->DispatchPacket(*packet);
            peer.ReleasePacket(packet);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_PlainLoopOverTheSameHandlers)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
