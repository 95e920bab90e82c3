// Feeds a server's network manager packets built from the input, as if its
// peer had received them: any message id, behind no header, a time stamp or
// the proxy's relay header (with or without a time stamp), with any payload,
// from one system that joined the peer, from the proxy and from strangers;
// remote procedure calls to the procedures the manager registers; frames;
// and the manager's own calls between frames. Its peer is stepped on a fake
// clock and sends through a link that loses everything, so nothing leaves
// the process. Nothing may crash or read out of bounds, and the players and
// view id batches stay within what the input can have asked for.
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Transport/RemoteCallMessage.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/UdpTransportPeer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzNetworkServer.h"
#include "Tests/Fuzz/FuzzSteps.h"
#include "Tests/Support/Sockets/FakeTransportClock.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// What each step of the input does (FuzzSteps.h).
enum class Step : uint8_t
{
    Packet = 0,      // id `b` behind header `a % 4` from sender `a / 4`
    RemoteCall = 1,  // procedure `a % 4` with the block, from sender `b`
    Frame = 2,       // the clock moves on `a` x 50 ms, then one cycle and one update
    Application = 3, // the manager's call `a` with argument `b`
};
constexpr int kStepKinds = 4;
constexpr int kSenders = 4;

const char* const kProcedures[] = {"__RPCNetworkInstantiate", "__RPCReceiveViewIDBatch", "__RPCRequestViewIDBatch",
                                   "__RPCNetworkDestroy"};

// Sender 0 is the system that joined the peer; the others are strangers.
PeerAddress Sender(uint8_t which)
{
    PeerAddress address;
    address.ip = 0x0100007F + (uint32_t(which % kSenders + 1) << 24);
    address.port = 5000;
    return address;
}

void Push(TransportPeer& peer, const std::vector<uint8_t>& bytes, const PeerAddress& sender)
{
    TransportPacket* packet = peer.NewPacket(uint32_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(packet->data, bytes.data(), bytes.size());
    packet->length = uint32_t(bytes.size());
    packet->bitLength = uint32_t(bytes.size()) * 8;
    packet->sender = sender;
    peer.PushPacket(packet, false);
}

std::vector<uint8_t> Packet(uint8_t header, uint8_t id, const uint8_t* block, size_t length)
{
    std::vector<uint8_t> bytes;
    if (header >= 2)
    {
        const PeerAddress relayed = Sender(header);
        bytes.push_back(79);
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&relayed.ip),
                     reinterpret_cast<const uint8_t*>(&relayed.ip) + 4);
        bytes.push_back(uint8_t(relayed.port));
        bytes.push_back(uint8_t(relayed.port >> 8));
    }
    if (header % 2 == 1)
        bytes.insert(bytes.end(), {MsgTimeStamp, 1, 2, 3, 4});
    bytes.push_back(id);
    bytes.insert(bytes.end(), block, block + length);
    return bytes;
}

void Application(NetworkManager& manager, uint8_t call, uint8_t argument)
{
    switch (call % 8)
    {
    case 0:
        manager.AllocateViewID();
        break;
    case 1:
        manager.CloseConnection(argument % 4, (argument & 0x80) != 0);
        break;
    case 2:
        manager.SetMaxConnections(int(argument % 8) - 1);
        break;
    case 3:
        manager.SetSendingEnabled(argument % 4, argument / 4 % 40, (argument & 0x80) != 0);
        manager.SetReceivingEnabled(argument % 4, argument / 4 % 40, (argument & 0x80) == 0);
        break;
    case 4:
        manager.SetMessageQueueRunning((argument & 1) != 0);
        break;
    case 5:
        manager.SetLevelPrefix(argument);
        manager.SetSendingGlobal(argument % 40, (argument & 0x80) != 0);
        break;
    case 6:
        manager.GetViewIDOwner(NetworkViewID::Allocated(uint32_t(argument) * 25));
        manager.GetLastPing(argument % 4);
        break;
    default:
        manager.SetDebugLevel(int(argument % 4) - 1);
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    InitializeEngineForNetworkFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeTransportClock clock;
    // Sender 3 is the proxy, so relayed messages from it are taken.
    NetworkManager* manager = StartServerForFuzzing(3,
                                                    [](NetworkManager& configured)
                                                    {
                                                        configured.SetUseProxy(true);
                                                        configured.SetProxyAddress(Sender(3));
                                                    });
    if (manager == nullptr)
        return 0;
    auto& peer = static_cast<UdpTransportPeer&>(manager->GetPeer());
    // Sender 0 joins the peer.
    JoinPeerForFuzzing(peer, Sender(0));

    int steps = 0;
    FuzzStepReader reader(data, size);
    FuzzStep next;
    while (reader.Next(next))
    {
        const Step step = Step(next.kind % kStepKinds);
        const uint8_t a = next.a;
        const uint8_t b = next.b;
        const size_t length = next.length;
        const uint8_t* block = next.block;
        ++steps;
        switch (step)
        {
        case Step::Packet:
            Push(peer, Packet(a % 4, b, block, length), Sender(a / 4));
            break;
        case Step::RemoteCall:
        {
            RemoteCallFields call;
            call.name = kProcedures[a % 4];
            call.parameters = length > 0 ? block : nullptr;
            call.bitLength = int(length) * 8;
            BitBuffer message;
            WriteRemoteCall(call, message);
            Push(peer, std::vector<uint8_t>(message.GetData(), message.GetData() + message.GetBytesUsed()), Sender(b));
            break;
        }
        case Step::Frame:
            clock.AdvanceMilliseconds(uint64_t(a) * 50);
            peer.RunCycle();
            manager->NetworkUpdate();
            break;
        case Step::Application:
            Application(*manager, a, b);
            break;
        }
    }
    manager->SetMessageQueueRunning(true);
    manager->NetworkUpdate();

    // Only the joined system and the two addresses the proxy relays for can
    // become players, each once; a batch comes for each request or
    // allocation at most, besides the server's first and two per join.
    if (manager->GetConnectionCount() > 3 || manager->GetViewIDAllocator().GetAllocatedBatchCount() > 2 * steps + 7)
        abort();
    DestroyObject(manager);
    return 0;
}
