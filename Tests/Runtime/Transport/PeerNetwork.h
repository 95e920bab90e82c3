#pragma once

#include "PlatformDependent/Sockets/LossyLink.h"
#include "PlatformDependent/Sockets/Sockets.h"
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/UdpTransportPeer.h"
#include "Tests/Support/Sockets/FakeTransportClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using PacketBytes = std::vector<uint8_t>;

// A packet as a test keeps it, after releasing the peer's own.
struct ReceivedPacket
{
    PacketBytes bytes;
    uint16_t slotIndex = 0;
    PeerAddress sender;
    uint8_t Id() const { return bytes.empty() ? 0xFF : bytes[0]; }
};

// A socket of the test's own, sending whatever it likes and reading what
// comes back. A lossless link on it lets the network count what it sends.
struct RawSocket : DatagramReceiver
{
    explicit RawSocket(const char* ip)
    {
        socket = CreateBoundSocket(0, ip);
        address.FromDotted(ip);
        address.port = GetLocalPort(socket);
        AttachLossyLink(socket, LossyLinkSettings{});
    }
    ~RawSocket() override { CloseSocket(socket); }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    void Send(const PacketBytes& bytes, const PeerAddress& target)
    {
        SendTo(socket, bytes.data(), int(bytes.size()), target.ip, target.port);
    }
    void OnDatagram(const uint8_t* data, int length, const PeerAddress&, int) override
    {
        received.emplace_back(data, data + length);
    }

    SocketHandle socket = kInvalidSocket;
    PeerAddress address;
    std::vector<PacketBytes> received;
};

// Stepped peers on loopback addresses (127.0.0.1, 127.0.0.2, ...) and raw
// sockets, on a fake clock. Every socket sends through a seeded lossy link,
// so the network knows how many datagrams each address must have read after
// a step and waits (bounded) for exactly those: nothing depends on how fast
// the stack delivers or on thread order.
class PeerNetwork
{
public:
    // `configure` runs before the peer starts, for settings that only
    // change while stopped.
    UdpTransportPeer& AddPeer(const char* ip, uint16_t slots, uint16_t incomingLimit = 8,
                              const LossyLinkSettings& link = LossyLinkSettings{},
                              const std::function<void(UdpTransportPeer&)>& configure = {})
    {
        m_Peers.push_back(std::make_unique<UdpTransportPeer>());
        UdpTransportPeer& peer = *m_Peers.back();
        peer.SetIncomingLimit(incomingLimit);
        if (configure)
            configure(peer);
        SocketBinding binding;
        std::strncpy(binding.host, ip, sizeof(binding.host) - 1);
        EXPECT_TRUE(peer.StartStepped(slots, &binding, 1));
        AttachLossyLink(peer.GetSocket(0), link);
        m_Received.emplace_back();
        m_Baselines[&peer] = GetReleasedDatagramCount(AddressOf(peer));
        return peer;
    }
    RawSocket& AddRaw(const char* ip)
    {
        m_Raws.push_back(std::make_unique<RawSocket>(ip));
        m_Baselines[m_Raws.back().get()] = GetReleasedDatagramCount(m_Raws.back()->address);
        return *m_Raws.back();
    }

    static PeerAddress AddressOf(UdpTransportPeer& peer) { return peer.GetLocalBinding(UnassignedAddress); }

    // One cycle of every peer at the present time, then cycles at the same
    // time until every socket has read all that was released to it.
    void Settle()
    {
        // After a datagram went missing every further wait would be as long.
        if (m_Broken)
            return;
        ReleaseDueDatagrams();
        for (auto& peer : m_Peers)
            peer->RunCycle();
        for (int round = 0; round < 1000; ++round)
        {
            bool waited = false;
            for (auto& peer : m_Peers)
            {
                const PeerAddress address = AddressOf(*peer);
                while (ReadCount(*peer) < ReleasedTo(peer.get(), address))
                {
                    waited = true;
                    if (!WaitForDatagram(peer->GetSocket(0), 10000))
                    {
                        ADD_FAILURE() << "a released datagram did not arrive at " << address.ToString();
                        m_Broken = true;
                        return;
                    }
                    peer->RunCycle();
                }
            }
            for (auto& raw : m_Raws)
            {
                while (uint64_t(raw->received.size()) < ReleasedTo(raw.get(), raw->address))
                {
                    waited = true;
                    if (ReceiveOne(raw->socket, *raw, 0) == 0 && !WaitForDatagram(raw->socket, 10000))
                    {
                        ADD_FAILURE() << "a released datagram did not arrive at a raw socket";
                        m_Broken = true;
                        return;
                    }
                }
            }
            if (!waited)
                break;
        }
        for (size_t i = 0; i < m_Peers.size(); ++i)
            Collect(i);
    }

    // Steps the clock `milliseconds` at a time, settling after each step.
    void Step(uint32_t milliseconds = 1)
    {
        m_Clock.AdvanceMilliseconds(milliseconds);
        Settle();
    }
    void RunFor(uint32_t milliseconds, uint32_t step = 1)
    {
        for (uint32_t passed = 0; passed < milliseconds; passed += step)
            Step(step);
    }
    // Steps until `done` holds; false when maxMilliseconds pass first.
    bool RunUntil(const std::function<bool()>& done, uint32_t maxMilliseconds = 60000, uint32_t step = 1)
    {
        for (uint32_t passed = 0; passed <= maxMilliseconds && !m_Broken; passed += step)
        {
            if (done())
                return true;
            Step(step);
        }
        return done();
    }

    // Connects `client` to `server` and steps until both sides stand.
    bool ConnectPeers(UdpTransportPeer& client, UdpTransportPeer& server)
    {
        const PeerAddress target = AddressOf(server);
        const std::string host = target.ToString(false);
        if (!client.Connect(host.c_str(), target.port, nullptr, 0, 0))
            return false;
        return RunUntil(
            [&]
            {
                const PeerAddress clientAddress = AddressOf(client);
                return client.ConnectedAddressAt(client.SlotIndexOf(target)) == target &&
                       server.ConnectedAddressAt(server.SlotIndexOf(clientAddress)) == clientAddress;
            });
    }

    // What a peer's application has received so far, taken with Receive.
    std::vector<ReceivedPacket>& Received(UdpTransportPeer& peer) { return m_Received[IndexOf(peer)]; }
    std::vector<uint8_t> ReceivedIds(UdpTransportPeer& peer)
    {
        std::vector<uint8_t> ids;
        for (const ReceivedPacket& packet : Received(peer))
            ids.push_back(packet.Id());
        return ids;
    }
    bool HasReceived(UdpTransportPeer& peer, uint8_t id)
    {
        for (const ReceivedPacket& packet : Received(peer))
            if (packet.Id() == id)
                return true;
        return false;
    }

    FakeTransportClock& Clock() { return m_Clock; }
    // The peer's packets are taken with ReceiveAny from now on, so the test
    // sees remote procedure calls instead of having them run.
    void KeepCalls(UdpTransportPeer& peer) { m_KeepsCalls.push_back(&peer); }

private:
    // The datagrams released to an address since this network bound it: a
    // port of an earlier test's socket may come round again.
    uint64_t ReleasedTo(const void* socketOwner, const PeerAddress& address)
    {
        return uint64_t(GetReleasedDatagramCount(address) - m_Baselines[socketOwner]);
    }
    static uint64_t ReadCount(UdpTransportPeer& peer) { return peer.GetStatistics(UnassignedAddress)->datagramsRead; }
    size_t IndexOf(UdpTransportPeer& peer) const
    {
        for (size_t i = 0; i < m_Peers.size(); ++i)
            if (m_Peers[i].get() == &peer)
                return i;
        return 0;
    }
    void Collect(size_t index)
    {
        UdpTransportPeer& peer = *m_Peers[index];
        const bool keepCalls = std::find(m_KeepsCalls.begin(), m_KeepsCalls.end(), &peer) != m_KeepsCalls.end();
        while (TransportPacket* packet = keepCalls ? peer.ReceiveAny() : peer.Receive())
        {
            ReceivedPacket kept;
            kept.bytes.assign(packet->data, packet->data + packet->length);
            kept.slotIndex = packet->slotIndex;
            kept.sender = packet->sender;
            m_Received[index].push_back(std::move(kept));
            peer.ReleasePacket(packet);
        }
    }

    FakeTransportClock m_Clock;
    std::vector<std::unique_ptr<UdpTransportPeer>> m_Peers;
    std::vector<std::unique_ptr<RawSocket>> m_Raws;
    std::vector<std::vector<ReceivedPacket>> m_Received;
    std::map<const void*, int> m_Baselines;
    std::vector<UdpTransportPeer*> m_KeepsCalls;
    bool m_Broken = false;
};
