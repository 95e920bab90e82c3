/*
 * Finds out whether this machine can be reached from outside, using a transport peer of its own,
 * apart from the game's. Start picks a NAT test or a public address test and sends the first
 * connection request; Step must then be called repeatedly to receive packets, which Handle turns
 * into the next request or a result. m_State tells which test is running, m_Result keeps the last
 * outcome after the peer has stopped, and m_StartTime serves both the timeout and the wait after
 * an error.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/Network/GameMessages.h"
#include "Runtime/Network/HostAddresses.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Transport/NatPlugin.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPeer.h"

namespace
{
// A NAT test deals with two remote peers, the facilitator and the tester host; the public test
// needs only the latter.
constexpr uint16_t kTesterSlots = 2;

uint64_t NowMilliseconds()
{
    return GetTimeMicroseconds() / 1000;
}
} // namespace

ConnectionTester::ConnectionTester(NetworkManager& manager, const PeerAddress& address, const std::string& defaultHost)
    : m_Manager(manager)
    , m_Peer(CreatePeer())
    , m_NatPlugin(std::make_unique<NatPlugin>(false))
    , m_Address(address)
{
    // Failure is only logged: the object is still built, and SetAddress can supply another address
    // later.
    if (!manager.ResolveDefaultHost(m_Address, defaultHost))
        NetworkManager::LogError("Cannot resolve connection tester address, you must be connected to the internet "
                                 "before performing this or set the address to something accessible to you.");
    m_Peer->AddPlugin(m_NatPlugin.get());
}

ConnectionTester::~ConnectionTester()
{
    // The peer is stopped first and the plugin detached while both still exist; the plugin itself
    // is freed after this body, when its owning member is destroyed.
    if (m_Peer->IsRunning())
        m_Peer->Stop(0, 0);
    m_Peer->RemovePlugin(m_NatPlugin.get());
    DestroyPeer(m_Peer);
}

void ConnectionTester::SetAddress(const PeerAddress& address)
{
    m_Address = address;
    if (m_Peer->IsRunning())
        m_Peer->Stop(0, 0);
    // A result belongs to the address it was obtained with, so it is dropped, and with it the wait
    // that follows an error.
    m_Result = kUndetermined;
    m_State = kIdle;
}

int ConnectionTester::Start(bool forceNAT)
{
    // After an error, new tests are refused until kRetryMilliseconds have passed since the failed
    // test started, not since it ended. A test still running is left alone and the caller is told
    // kUndetermined.
    if (m_Result == kError)
    {
        if (NowMilliseconds() - m_StartTime < kRetryMilliseconds)
            return kError;
    }
    else if (m_State != kIdle)
    {
        return kUndetermined;
    }
    // A forced test forgets the result it replaces until it has its own.
    m_Result = kUndetermined;

    if (!m_Peer->IsRunning())
    {
        SocketBinding binding;
        if (!m_Peer->Start(kTesterSlots, 1, &binding, 1))
        {
            NetworkManager::LogError("Failed to initialize network connection before NAT test.");
            return kError;
        }
    }
    m_StartTime = NowMilliseconds();

    if (forceNAT || !HavePublicAddress())
    {
        const PeerAddress facilitator = m_Manager.GetFacilitatorAddress(true);
        if (m_Peer->HasConnection(facilitator))
        {
            // An existing connection brings no new join message, so the step that Handle would
            // take on MsgJoinAccepted is taken here.
            ReachThroughFacilitator(facilitator);
        }
        else if (!m_Peer->Connect(facilitator.ToString(false), facilitator.port, nullptr, 0, 0))
        {
            NetworkManager::LogError("Failed to connect to NAT facilitator during NAT test.\n");
            return kError;
        }
        m_State = kNatTest;
        return kUndetermined;
    }
    // The public test has the tester connect back to the game's port, which makes sense only while
    // a server runs. The outcome is stored at once, but this call still answers kUndetermined; the
    // next Step returns kPublicNotServing.
    if (!m_Manager.IsServer())
    {
        m_Result = kPublicNotServing;
        Stop(200);
        return kUndetermined;
    }
    if (!m_Peer->Connect(m_Address.ToString(false), m_Address.port, nullptr, 0, 0))
    {
        NetworkManager::LogError("Failed to connect the connection tester.\n");
        return kError;
    }
    m_State = kPublicTest;
    return kUndetermined;
}

void ConnectionTester::Stop(uint32_t waitMilliseconds)
{
    // Going idle also ends the receive loop in Step. The result is left untouched, so callers set
    // it themselves.
    m_State = kIdle;
    m_Peer->Stop(waitMilliseconds, 0);
}

void ConnectionTester::ErrorEnd()
{
    m_Result = kError;
    Stop();
}

void ConnectionTester::Finish(int result)
{
    m_Result = result;
    Stop(200);
}

// Only starts the attempt. Its outcome comes back as a message to Handle: a join from the tester,
// a failed join, or a NAT target message.
void ConnectionTester::ReachThroughFacilitator(const PeerAddress& facilitator)
{
    const std::string host = m_Address.ToString(false);
    m_NatPlugin->ConnectThroughFacilitator(host.c_str(), m_Address.port, nullptr, 0, facilitator);
}

void ConnectionTester::RequestConnectBack()
{
    // The port comes from the manager, not from this tester's peer, because the game server's own
    // port is what must be reachable.
    const int port = m_Manager.GetInternalPort();
    BitBuffer request;
    request.Write(kMsgTestRequest);
    request.Write(int32_t(port));
    m_Peer->SendStream(request, SendPriority::High, SendReliability::Reliable, 0, m_Address, false);
    m_Manager.NetworkInfo("Connection Tester requesting test on external IP and port %d", port);
}

int ConnectionTester::Step()
{
    // A test that hears nothing conclusive in time is an error like any
    // other: it holds back the next test for a while too.
    if (m_State != kIdle && NowMilliseconds() - m_StartTime > kTimeoutMilliseconds)
    {
        m_Manager.LogLine("Timeout during connection test");
        ErrorEnd();
        return m_Result;
    }
    // Both conditions are tested again after each packet, since Handle may have ended the test;
    // packets still queued then are not read.
    while (m_State != kIdle && m_Peer->IsRunning())
    {
        TransportPacket* packet = m_Peer->ReceiveAny();
        if (packet == nullptr)
            break;
        // The packet goes back before its handling may stop the peer.
        const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
        const PeerAddress sender = packet->sender;
        // Only the two NAT target messages carry an address. It follows the 8-bit message id and
        // must be read before the packet is released.
        PeerAddress reported = UnassignedAddress;
        if (id == MsgNatTargetNotConnected || id == MsgNatTargetLost)
        {
            BitBuffer stream(packet->data, int(packet->length), false);
            stream.SkipBits(8);
            reported = ReadPeerAddress(stream);
        }
        m_Peer->ReleasePacket(packet);
        Handle(id, sender, reported);
    }
    return m_Result;
}

void ConnectionTester::Handle(uint8_t id, const PeerAddress& sender, const PeerAddress& reported)
{
    const PeerAddress facilitator = m_Manager.GetFacilitatorAddress(false);
    switch (id)
    {
    case MsgJoinAccepted:
        // The sender decides what an accepted join means. From the facilitator it opens the way to
        // the tester; from another peer it proves NAT reachability in a NAT test, while in a
        // public test it allows the connect-back request.
        if (sender == facilitator)
            ReachThroughFacilitator(facilitator);
        else if (m_State == kNatTest)
            Finish(kNatReachable);
        else
            RequestConnectBack();
        return;
    case MsgJoinFailed:
        if (sender == facilitator)
        {
            m_Manager.NetworkError("ConnectionTester is unable to connect to the facilitator, test finished.");
            ErrorEnd();
        }
        else if (m_State == kNatTest)
        {
            // Here a failed join is the answer to the test, not an error, so the next Start need
            // not wait.
            m_Result = kNatUnreachable;
            Stop();
        }
        else if (m_State == kPublicTest && sender == m_Address)
        {
            ErrorEnd();
        }
        else
        {
            Stop();
        }
        return;
    case MsgServerFull:
        m_Manager.NetworkError("The facilitator is not accepting new connections, test finished.");
        ErrorEnd();
        return;
    case MsgPeerClosed:
    case MsgBanned:
        ErrorEnd();
        return;
    case MsgPeerLost:
        m_Manager.NetworkError("Connection Tester lost connection with facilitator.");
        ErrorEnd();
        return;
    case MsgNatTargetNotConnected:
    {
        const std::string target = reported.ToString();
        m_Manager.NetworkInfo("Connection Tester reports NAT target %s not connected to NAT facilitator %s.",
                              target.c_str(), sender.ToString());
        ErrorEnd();
        return;
    }
    case MsgNatTargetLost:
        m_Manager.NetworkInfo("ConnectionTester reports, connection to target %s lost\n", reported.ToString());
        ErrorEnd();
        return;
    case kMsgCannotConnectBack:
        // The tester has answered that it could not connect back: a conclusive result, stored
        // without the wait that an error brings.
        m_Result = kPublicUnreachable;
        Stop(200);
        return;
    default:
        // Unknown messages leave the test running; if nothing conclusive follows, the timeout in
        // Step ends it.
        m_Manager.NetworkInfo("ConnectionTester received invalid message type %d from %s", id, sender.ToString());
        return;
    }
}
