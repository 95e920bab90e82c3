// One network update dispatching 10 000 queued packets, beside a plain loop
// handing the same packets to the same handlers without the peer's queue.
// The packets are a mix whose handlers only look (a new connection on a
// server, a time-stamped state message and an unknown id, with the logging
// off), so both sides do the same work every iteration.
//
// One state pass of a server's 1 000 transform views to one client, half of
// them moved since the last pass, with the peer's cycle that puts the
// datagrams on the wire, beside a plain loop doing the same compare-and-copy
// of each view's ten values into a byte buffer and one raw sendto per moved
// view. Goal: the state pass within 2 times the plain loop.
// Run: build/release/Benchmarks/Network/NetworkBenchmarks
#include "Benchmarks/Support/BenchmarkEngine.h"
#include "PlatformDependent/Sockets/Sockets.h"
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/GameMessages.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/UdpTransportPeer.h"
#include "Tests/Support/Sockets/FakeTransportClock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <optional>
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

constexpr int kViews = 1000;
constexpr float kPositionTolerance = 0.00001f;
constexpr float kRotationTolerance = 0.0001f;

// A stepped server with one client joined on the loopback and 1 000
// transform views; nothing logs.
struct StatePassScene
{
    StatePassScene()
    {
        InitializeEngineForBenchmarks();
        server = MakeManager();
        client = MakeManager();
        server->InitializeServer(4, 0);
        client->Connect("127.0.0.1", server->GetInternalPort(), 0, "");
        for (int step = 0; step < 10000 && !client->IsClient(); ++step)
        {
            clock.AdvanceMilliseconds(1);
            Exchange(false);
            server->NetworkUpdate();
            client->NetworkUpdate();
        }
        for (int index = 0; index < kViews; ++index)
        {
            GameObject* gameObject = CreateObject<GameObject>();
            Transform* transform = CreateObject<Transform>();
            transform->ResetToDefaults();
            gameObject->AttachComponent(*transform);
            transform->SetLocalPosition({float(index), 0.5f, 0.25f});
            auto* view = CreateObject<NetworkView>();
            view->SetManager(server);
            gameObject->AttachComponent(*view);
            view->ResetToDefaults();
            view->SetViewID(server->AllocateViewID());
            transforms.push_back(transform);
            gameObjects.push_back(gameObject);
        }
    }
    ~StatePassScene()
    {
        for (GameObject* gameObject : gameObjects)
            DestroyObject(gameObject);
        DestroyObject(client);
        DestroyObject(server);
    }

    NetworkManager* MakeManager()
    {
        NetworkManager* manager = CreateObject<NetworkManager>(0, kCreateObjectDefault);
        manager->SetScriptMessageSink([](const MessageIdentifier&, MessageData) {});
        manager->SetDebugLevel(-1);
        Peer(*manager).SetStartsStepped(true);
        return manager;
    }
    static UdpTransportPeer& Peer(NetworkManager& manager) { return static_cast<UdpTransportPeer&>(manager.GetPeer()); }

    // Loopback delivers during the send, so a few cycles move every datagram
    // and its acknowledgement; once joined, what the client received is
    // dropped unread.
    void Exchange(bool dropReceived = true)
    {
        for (int round = 0; round < 3; ++round)
        {
            Peer(*server).RunCycle();
            Peer(*client).RunCycle();
            while (TransportPacket* packet = dropReceived ? client->GetPeer().ReceiveAny() : nullptr)
                client->GetPeer().ReleasePacket(packet);
        }
    }

    // The messages the server's connection still has to send, as its last
    // cycle left them.
    int CountQueued() const
    {
        const std::optional<TransportStatistics> statistics =
            server->GetPeer().GetStatistics(server->GetPlayers().front().address);
        int queued = 0;
        for (int count : statistics->connection.queuedMessages)
            queued += count;
        return queued;
    }

    // The server's cycles, a millisecond apart, until its connection has no
    // message left to send: the layer paces its datagrams, so a pass takes a
    // few.
    void FlushServer()
    {
        for (int round = 0; round < 1000; ++round)
        {
            Peer(*server).RunCycle();
            if (CountQueued() == 0)
                return;
            clock.AdvanceMilliseconds(1);
        }
    }

    // Passes acknowledged as they arrive, until the layer's pacing has sped
    // up to what the loopback takes: the connection a game has after its
    // first seconds.
    void WarmUp(int& pass)
    {
        for (int warm = 0; warm < 100; ++warm)
        {
            MoveHalf(pass++);
            server->NetworkUpdate();
            // The counts are the last cycle's: one cycle first.
            for (int round = 0; round == 0 || (round < 10000 && CountQueued() > 0); ++round)
            {
                clock.AdvanceMilliseconds(1);
                Exchange();
            }
        }
    }

    // The state updates the client receives in a few cycles.
    int CountReceivedUpdates()
    {
        int updates = 0;
        for (int round = 0; round < 3; ++round)
        {
            Peer(*server).RunCycle();
            Peer(*client).RunCycle();
            while (TransportPacket* packet = client->GetPeer().ReceiveAny())
            {
                updates += GetMessageId(packet->data, int(packet->length)) == MsgStateUpdate ? 1 : 0;
                client->GetPeer().ReleasePacket(packet);
            }
        }
        return updates;
    }

    // Half the views move on; a state pass is due.
    void MoveHalf(int pass)
    {
        for (int index = 0; index < kViews; index += 2)
            transforms[size_t(index)]->SetLocalPosition({float(index), 0.5f + 0.01f * float(pass % 100), 0.25f});
        clock.AdvanceMilliseconds(100);
    }

    FakeTransportClock clock;
    NetworkManager* server = nullptr;
    NetworkManager* client = nullptr;
    std::vector<Transform*> transforms;
    std::vector<GameObject*> gameObjects;
};

void BM_StatePassOf1000TransformViews(benchmark::State& state)
{
    StatePassScene scene;
    if (!scene.client->IsClient())
    {
        state.SkipWithError("the client did not join");
        return;
    }
    // The first pass sends every initial state.
    int pass = 0;
    scene.WarmUp(pass);
    scene.Exchange();
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.Exchange();
        scene.MoveHalf(pass++);
        state.ResumeTiming();
        scene.server->NetworkUpdate();
        scene.FlushServer();
    }
    state.SetItemsProcessed(state.iterations() * kViews);
    // One more pass, read by the client: it must hold an update per moved view.
    scene.Exchange();
    scene.MoveHalf(pass);
    scene.server->NetworkUpdate();
    scene.FlushServer();
    state.counters["updates per pass"] = double(scene.CountReceivedUpdates());
}
BENCHMARK(BM_StatePassOf1000TransformViews)->Unit(benchmark::kMicrosecond);

// The ten values a view last sent.
struct PlainView
{
    float sent[10] = {};
};

bool Same(float a, float b, float tolerance)
{
    return std::fabs(a - b) < tolerance;
}

void BM_PlainCompareCopyAndSendtoPerView(benchmark::State& state)
{
    StatePassScene scene;
    const SocketHandle socket = CreateBoundSocket(0, "127.0.0.1");
    const SocketHandle target = CreateBoundSocket(0, "127.0.0.1");
    PeerAddress to;
    to.FromDotted("127.0.0.1");
    to.port = GetLocalPort(target);
    std::vector<PlainView> views(kViews);
    struct Drain : DatagramReceiver
    {
        void OnDatagram(const uint8_t*, int, const PeerAddress&, int) override {}
    } drain;
    const auto plainPass = [&]
    {
        for (int index = 0; index < kViews; ++index)
        {
            const Transform& transform = *scene.transforms[size_t(index)];
            const Vector3f position = transform.GetLocalPosition();
            const Quaternionf rotation = transform.GetLocalRotation();
            const Vector3f scale = transform.GetLocalScale();
            const float values[10] = {position.x, position.y, position.z, rotation.x, rotation.y,
                                      rotation.z, rotation.w, scale.x,    scale.y,    scale.z};
            // Time stamp, id and view id, then a change mask and the changed values.
            uint8_t buffer[64] = {24, 0, 0, 0, 0, 71, uint8_t(index), uint8_t(index >> 8), 0, 0};
            const uint32_t now = GetTime();
            std::memcpy(buffer + 1, &now, 4);
            uint16_t mask = 0;
            int length = 10;
            PlainView& view = views[size_t(index)];
            for (int value = 0; value < 10; ++value)
            {
                const float tolerance = value >= 3 && value < 7 ? kRotationTolerance : kPositionTolerance;
                if (Same(values[value], view.sent[value], tolerance))
                    continue;
                mask = uint16_t(mask | (1u << value));
                std::memcpy(buffer + length, &values[value], 4);
                length += 4;
                view.sent[value] = values[value];
            }
            if (mask == 0)
                continue;
            std::memcpy(buffer + 8, &mask, 2);
            SendTo(socket, buffer, length, to.ip, to.port);
        }
    };
    // The first pass sends every view, as the engine's initial states.
    int pass = 0;
    plainPass();
    for (auto _ : state)
    {
        state.PauseTiming();
        while (ReceiveOne(target, drain, 0) != 0)
        {
        }
        scene.MoveHalf(pass++);
        state.ResumeTiming();
        plainPass();
    }
    state.SetItemsProcessed(state.iterations() * kViews);
    CloseSocket(socket);
    CloseSocket(target);
}
BENCHMARK(BM_PlainCompareCopyAndSendtoPerView)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
