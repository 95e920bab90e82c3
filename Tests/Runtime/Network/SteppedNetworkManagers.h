#pragma once

#include "PlatformDependent/Sockets/LossyLink.h"
#include "PlatformDependent/Sockets/Sockets.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/TransportPlugin.h"
#include "Runtime/Transport/UdpTransportPeer.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/Sockets/BadNetwork.h"
#include "Tests/Support/Sockets/FakeTransportClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A script message as a manager's sink got it.
struct SentScriptMessage
{
    std::string name;
    int argument = 0;
    friend bool operator==(const SentScriptMessage&, const SentScriptMessage&) = default;
};
inline std::ostream& operator<<(std::ostream& out, const SentScriptMessage& message)
{
    return out << message.name << "(" << message.argument << ")";
}

// A packet of the manager's peer holding `bytes` as if it came from `sender`.
inline TransportPacket* MakeReceivedPacket(NetworkManager& manager, const std::vector<uint8_t>& bytes,
                                           const PeerAddress& sender)
{
    TransportPacket* packet = manager.GetPeer().NewPacket(uint32_t(bytes.size()));
    std::memcpy(packet->data, bytes.data(), bytes.size());
    packet->length = uint32_t(bytes.size());
    packet->bitLength = uint32_t(bytes.size() * 8);
    packet->sender = sender;
    return packet;
}

// Keeps a copy of every packet its peer hands the application.
class PacketRecorder : public TransportPlugin
{
public:
    PluginResult OnPacket(TransportPeer&, TransportPacket& packet) override
    {
        packets.emplace_back(packet.data, packet.data + packet.length);
        return PluginResult::Continue;
    }
    std::vector<std::vector<uint8_t>> packets;
};

// Network managers in one process on loopback, their peers stepped by the
// test on a fake clock. Every manager's socket sends through a seeded link
// (lossless unless the test asks for another), so a frame knows how many
// datagrams each socket must have read and waits (bounded) for exactly
// those before the managers update: what a test sees never depends on how
// fast the stack delivers or on thread order.
class SteppedNetworkManagers
{
public:
    // The link of every socket attached from now on; the n-th manager's
    // link is seeded with the given seed + n, so each sends its own pattern.
    void SetLink(const LossyLinkSettings& link) { m_Link = link; }

    struct Entry
    {
        ObjectPtr<NetworkManager> manager;
        std::unique_ptr<PacketRecorder> recorder;
        std::vector<SentScriptMessage> messages;
        SocketHandle socket = kInvalidSocket;
        PeerAddress address;
        int baseline = 0;
        bool frozen = false;
        // A peer that belongs to no manager, and what runs for it after the
        // managers' updates.
        UdpTransportPeer* peer = nullptr;
        std::function<void()> update;
    };

    ~SteppedNetworkManagers()
    {
        // The recorders ride on the peers: the managers go first.
        for (auto& entry : m_Entries)
            entry->manager.reset();
    }

    NetworkManager& Add()
    {
        auto entry = std::make_unique<Entry>();
        entry->manager = CreateOwnedObject<NetworkManager>();
        entry->recorder = std::make_unique<PacketRecorder>();
        Entry* raw = entry.get();
        entry->manager->SetScriptMessageSink(
            [raw](const MessageIdentifier& message, MessageData data) {
                raw->messages.push_back({message.name, data.GetInt()});
            });
        Peer(*entry->manager).SetStartsStepped(true);
        entry->manager->GetPeer().AddPlugin(entry->recorder.get());
        m_Entries.push_back(std::move(entry));
        return *m_Entries.back()->manager;
    }

    // A peer of something else than a manager (a master server link's own
    // peer, a service's) stepped with the managers' peers; `update` runs
    // after every manager's update.
    void AddPeer(UdpTransportPeer& peer, std::function<void()> update)
    {
        auto entry = std::make_unique<Entry>();
        entry->peer = &peer;
        entry->update = std::move(update);
        peer.SetStartsStepped(true);
        m_Entries.push_back(std::move(entry));
    }

    static UdpTransportPeer& Peer(NetworkManager& manager) { return static_cast<UdpTransportPeer&>(manager.GetPeer()); }
    static UdpTransportPeer& PeerOf(Entry& entry) { return entry.peer != nullptr ? *entry.peer : Peer(*entry.manager); }
    Entry& Of(NetworkManager& manager)
    {
        for (auto& entry : m_Entries)
            if (entry->manager.get() == &manager)
                return *entry;
        ADD_FAILURE() << "not a manager of this network";
        return *m_Entries.front();
    }
    std::vector<SentScriptMessage>& Messages(NetworkManager& manager) { return Of(manager).messages; }
    std::vector<std::vector<uint8_t>>& Packets(NetworkManager& manager) { return Of(manager).recorder->packets; }
    // A frozen manager neither cycles nor updates: to the others it went
    // silent.
    void Freeze(NetworkManager& manager) { Of(manager).frozen = true; }

    // One frame: the clock moves, every peer cycles until it has read what
    // was sent to it, then every manager updates.
    void Frame(uint32_t milliseconds = 1)
    {
        if (m_Broken)
            return;
        m_Clock.AdvanceMilliseconds(milliseconds);
        ReleaseDueDatagrams();
        for (auto& entry : m_Entries)
        {
            Track(*entry);
            if (entry->socket != kInvalidSocket && !entry->frozen)
                PeerOf(*entry).RunCycle();
        }
        for (int round = 0; round < 1000; ++round)
        {
            bool waited = false;
            for (auto& entry : m_Entries)
            {
                Track(*entry);
                if (entry->socket == kInvalidSocket || entry->frozen)
                    continue;
                UdpTransportPeer& peer = PeerOf(*entry);
                while (ReadCount(peer) < GetReleasedDatagramCount(entry->address) - entry->baseline)
                {
                    waited = true;
                    if (!WaitForDatagram(entry->socket, 10000))
                    {
                        ADD_FAILURE() << "a datagram did not arrive at " << entry->address.ToString();
                        m_Broken = true;
                        return;
                    }
                    peer.RunCycle();
                }
            }
            if (!waited)
                break;
        }
        for (auto& entry : m_Entries)
        {
            if (!entry->frozen && entry->manager)
                entry->manager->NetworkUpdate();
        }
        for (auto& entry : m_Entries)
        {
            if (!entry->frozen && entry->update)
                entry->update();
        }
    }

    // Frames until `done` holds; false when maxFrames pass first.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 20000, uint32_t milliseconds = 1)
    {
        for (int frame = 0; frame < maxFrames && !m_Broken; ++frame)
        {
            if (done())
                return true;
            Frame(milliseconds);
        }
        return done();
    }

    void RunFor(int frames, uint32_t milliseconds = 1)
    {
        for (int frame = 0; frame < frames; ++frame)
            Frame(milliseconds);
    }

    // Connects `client` to the server on this host and runs until it has
    // its player id.
    bool Join(NetworkManager& client, NetworkManager& server)
    {
        if (client.Connect("127.0.0.1", server.GetInternalPort(), 0, "") != 0)
            return false;
        return RunUntil([&] { return client.IsClient(); });
    }

    // A server for `connections` players and one client joined to it.
    struct Pair
    {
        NetworkManager* server = nullptr;
        NetworkManager* client = nullptr;
    };
    Pair ServeAndJoin(int connections = 4)
    {
        Pair pair;
        NetworkManager& server = Add();
        if (server.InitializeServer(connections, 0) != 0)
            return pair;
        NetworkManager& client = Add();
        if (!Join(client, server))
            return pair;
        return {&server, &client};
    }

    FakeTransportClock& Clock() { return m_Clock; }

    // How many datagrams the links of the managers' present sockets lost.
    int GetLostDatagramCount() const
    {
        int lost = 0;
        for (const auto& entry : m_Entries)
        {
            if (entry->socket == kInvalidSocket)
                continue;
            for (const LossyLinkRecord& record : GetLossyLinkTap(entry->socket))
                lost += record.lost ? 1 : 0;
        }
        return lost;
    }

private:
    static int ReadCount(UdpTransportPeer& peer) { return int(peer.GetStatistics(UnassignedAddress)->datagramsRead); }

    // A peer that (re)started has a new socket: the link goes on it before
    // its first cycle, and counting starts over.
    void Track(Entry& entry)
    {
        UdpTransportPeer& peer = PeerOf(entry);
        const SocketHandle socket = peer.IsRunning() ? peer.GetSocket(0) : kInvalidSocket;
        // A new socket may be given the number of the one closed before it.
        const uint16_t port = socket != kInvalidSocket ? GetLocalPort(socket) : 0;
        if (socket == entry.socket && port == entry.address.port)
            return;
        entry.socket = socket;
        if (socket == kInvalidSocket)
            return;
        LossyLinkSettings link = m_Link;
        for (size_t index = 0; index < m_Entries.size(); ++index)
        {
            if (m_Entries[index].get() == &entry)
                link.seed += index;
        }
        AttachLossyLink(socket, link);
        entry.address.FromDotted("127.0.0.1");
        entry.address.port = port;
        entry.baseline = GetReleasedDatagramCount(entry.address);
    }

    FakeTransportClock m_Clock;
    LossyLinkSettings m_Link;
    std::vector<std::unique_ptr<Entry>> m_Entries;
    bool m_Broken = false;
};
