// Feeds a stepped peer with no thread arbitrary datagrams from several
// senders and arbitrary messages as if its connections' layers had completed
// them, between cycles and the application's calls. The peer starts with one
// connection made through its own handshake. Its sockets send through a link
// that loses everything, so nothing leaves the process. Nothing may crash,
// hang or read out of bounds, and every packet handed out must be whole.
// Remote procedure calls are dispatched as the engine does, from packets the
// peer hands out and straight from the input. The peer accepts secure
// connections, so key challenges and answers reach both sides of the
// exchange, and sealed datagrams are opened from the input. A facilitator's
// NAT plug-in rides on the peer and reads every packet handed out.
#include "PlatformDependent/Sockets/LossyLink.h"
#include "Runtime/Transport/NatPlugin.h"
#include "Runtime/Transport/SealedEnvelope.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/UdpTransportPeer.h"
#include "Tests/Fuzz/FuzzSteps.h"
#include "Tests/Fuzz/TransportPeer/FuzzInput.h"
#include "Tests/Support/Sockets/FakeTransportClock.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
PeerAddress Sender(uint8_t which)
{
    // Loopback only: whatever the input says, no reply could leave the host.
    PeerAddress address;
    address.ip = 0x0100007F + (uint32_t(which % 4 + 1) << 24);
    address.port = uint16_t(5000 + (which / 4) % 2);
    return address;
}

std::unique_ptr<uint8_t[]> Copy(const uint8_t* data, size_t length)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[length]);
    std::memcpy(copy.get(), data, length);
    return copy;
}

const char* const kProcedureNames[] = {"Echo", "Member", "Unknown", ""};

void Procedure(RemoteCallArguments& arguments)
{
    if (arguments.bitLength < 0 || (arguments.bitLength > 0) != (arguments.input != nullptr))
        abort();
    volatile uint8_t sink = 0;
    for (int i = 0; i < (arguments.bitLength + 7) / 8; ++i)
        sink = sink ^ arguments.input[i];
    arguments.replyStream->WriteBytes(arguments.input, (arguments.bitLength + 7) / 8);
}

void RemoteCall(UdpTransportPeer& peer, uint8_t a, uint8_t b, const uint8_t* block, size_t length)
{
    if (a % 2 == 0)
    {
        peer.GetRpcName(block, int(length) * 8, (b & 0x40) != 0 ? UnassignedAddress : Sender(b));
        peer.DispatchRpc(block, int(length), Sender(b));
        return;
    }
    const uint32_t time = b;
    peer.CallRemote(kProcedureNames[a / 2 % 4], block, int(length) * 8, SendPriority(b % 4), SendReliability(b / 4 % 5),
                    0, Sender(b), (b & 0x80) != 0, (a & 0x40) != 0 ? &time : nullptr,
                    (a & 0x20) != 0 ? uint16_t(b) : uint16_t(65535), nullptr, a, Sender(a));
}

void Sealed(uint8_t a, const uint8_t* block, size_t length)
{
    SealedEnvelope::Key key = {};
    key[0] = a;
    SealedEnvelope envelope(key);
    std::vector<uint8_t> bytes(length + DatagramEnvelope::kMaxGrowth);
    if (length > 0)
        std::memcpy(bytes.data(), block, length);
    const uint8_t* payload = nullptr;
    if (a % 2 == 0)
    {
        envelope.Open(bytes.data(), int(length), payload);
        return;
    }
    std::vector<uint8_t> sealed(length + DatagramEnvelope::kMaxGrowth);
    const int size = envelope.Seal(block, int(length), sealed.data());
    if (size % 16 != 0 || envelope.Open(sealed.data(), size, payload) != int(length) ||
        (length > 0 && std::memcmp(payload, block, length) != 0))
        abort();
}

void Drain(UdpTransportPeer& peer)
{
    while (TransportPacket* packet = peer.ReceiveAny())
    {
        if (packet->length == 0 || packet->data == nullptr || packet->bitLength > packet->length * 8)
            abort();
        if (packet->data[0] == MsgRpcCall || packet->data[0] == MsgTimeStamp)
            peer.DispatchRpc(packet->data, int(packet->length), packet->sender);
        volatile uint8_t sink = 0;
        for (uint32_t i = 0; i < packet->length; ++i)
            sink = sink ^ packet->data[i];
        peer.ReleasePacket(packet);
    }
}

void Application(UdpTransportPeer& peer, uint8_t call, uint8_t argument, const uint8_t* block, size_t length)
{
    const PeerAddress target = Sender(argument);
    switch (call % 8)
    {
    case 0:
    {
        const std::string host = target.ToString(false);
        peer.Connect(host.c_str(), target.port, block, int(length), 0);
        break;
    }
    case 1:
        peer.CloseConnection(target, (argument & 0x80) != 0, argument % 32);
        break;
    case 2:
        peer.SendBytes(block, int(length), SendPriority(argument % 4), SendReliability(argument / 4 % 5), argument % 32,
                       target, (argument & 0x80) != 0);
        break;
    case 3:
        peer.Ban(argument % 2 == 0 ? "127.0.*" : target.ToString(false), argument);
        break;
    case 4:
        peer.ClearBans();
        break;
    case 5:
        peer.Ping(target);
        break;
    case 6:
        peer.SetJoinPassword(block, int(length));
        break;
    default:
        Drain(peer);
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeTransportClock clock;
    NatPlugin nat(true);
    UdpTransportPeer peer;
    peer.AddPlugin(&nat);
    peer.SetIncomingLimit(3);
    peer.SetAutomaticBanLimit(16);
    peer.SetReceiveQueueLimit(1 << 20);
    peer.EnableSecurity(nullptr, nullptr, kPeerFuzzPrimeP, kPeerFuzzPrimeQ);
    peer.RegisterFunction(kProcedureNames[0], Procedure);
    peer.RegisterMemberFunction(kProcedureNames[1], Procedure);
    SocketBinding bindings[2];
    std::strcpy(bindings[0].host, "127.0.0.1");
    std::strcpy(bindings[1].host, "127.0.0.1");
    if (!peer.StartStepped(4, bindings, 2))
        return 0;
    LossyLinkSettings nothingLeaves;
    nothingLeaves.lossRate = 1.0;
    AttachLossyLink(peer.GetSocket(0), nothingLeaves);
    AttachLossyLink(peer.GetSocket(1), nothingLeaves);

    // One connection, through the accepting side's handshake.
    const uint8_t slotRequest[] = {MsgSlotRequest, 0};
    const uint8_t joinRequest[] = {MsgJoinRequest};
    const uint8_t clientJoined[] = {MsgClientJoined, 127, 0, 0, 1, 0x88, 0x13};
    peer.HandleDatagram(slotRequest, sizeof(slotRequest), Sender(0), 0);
    peer.HandleSlotMessage(0, Copy(joinRequest, sizeof(joinRequest)), 8 * int(sizeof(joinRequest)));
    peer.HandleSlotMessage(0, Copy(clientJoined, sizeof(clientJoined)), 8 * int(sizeof(clientJoined)));
    peer.RunCycle();

    FuzzStepReader reader(data, size);
    FuzzStep next;
    while (reader.Next(next))
    {
        const PeerFuzzStep step = PeerFuzzStep(next.kind % kPeerFuzzStepKinds);
        const uint8_t a = next.a;
        const uint8_t b = next.b;
        const size_t length = next.length;
        const uint8_t* block = next.block;
        switch (step)
        {
        case PeerFuzzStep::Datagram:
            if (length > 0 && length <= size_t(kMaxDatagramBytes))
                peer.HandleDatagram(block, int(length), Sender(a % kPeerFuzzSenders), b % 2);
            break;
        case PeerFuzzStep::SlotMessage:
            if (length > 0)
                peer.HandleSlotMessage(a % 4, Copy(block, length), int(length) * 8);
            break;
        case PeerFuzzStep::Cycle:
            clock.AdvanceMilliseconds(uint64_t(a) * kPeerFuzzStepMilliseconds);
            peer.RunCycle();
            break;
        case PeerFuzzStep::Application:
            Application(peer, a, b, block, length);
            break;
        case PeerFuzzStep::Sealed:
            if (length <= size_t(kMaxDatagramBytes))
                Sealed(a, block, length);
            break;
        case PeerFuzzStep::RemoteCall:
            if (length <= size_t(kMaxDatagramBytes))
                RemoteCall(peer, a, b, block, length);
            break;
        }
        if (peer.GetQueuedReceiveBytes() < 0)
            abort();
    }
    peer.RunCycle();
    Drain(peer);
    peer.Stop(0, 0);
    peer.RemovePlugin(&nat);
    return 0;
}
