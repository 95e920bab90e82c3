/*
 * Once per frame the code drains the transport peer's packets, picks a handler by message id and
 * then sends the periodic state updates. The handlers keep the shared session state: peer type,
 * player list, state slots, view id batches and the addresses of the master server, facilitator,
 * proxy and game server. An accepted connection is not yet a player: the client sends an init
 * request, the server registers it and answers with a welcome, and that welcome makes the other
 * side a client. Messages relayed by the proxy are unwrapped and go through the same handlers
 * under the relayed address. Scripts hear of the outcomes through engine messages and may change
 * this state from their callbacks, so the order around those calls matters.
 */
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/GameMessages.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Transport/NatPlugin.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/TransportPeer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <thread>

namespace
{
constexpr uint32_t kAllGroups = 0xFFFFFFFF;

MessageData PlayerArgument(int player)
{
    return MessageData::FromInt("NetworkPlayer", player);
}

// A stream over the packet's bytes, standing after the time stamp in front
// of its id.
void SkipTimeStamp(BitBuffer& stream, const TransportPacket& packet)
{
    // The length must exceed the header, so that an id still follows the stamp. A shorter packet
    // leaves the stream at its start.
    if (packet.length > uint32_t(kTimeStampHeaderBytes) && packet.data[0] == MsgTimeStamp)
        stream.SkipBits(kTimeStampHeaderBytes * 8);
}

// The same, standing after the id.
void SkipToFields(BitBuffer& stream, const TransportPacket& packet)
{
    SkipTimeStamp(stream, packet);
    // The id takes one byte; the stream then stands on the first field of the message.
    stream.SkipBits(8);
}
} // namespace

void NetworkManager::NetworkUpdate()
{
    // With the queue stopped no packet is taken, yet the timeout, the connection test and the
    // pings below still advance.
    m_Packet = m_MessageQueueRunning ? m_Peer->ReceiveAny() : nullptr;
    CheckConnectByPingTimeout();
    if (m_ConnectionTester != nullptr)
        m_ConnectionTestResult = m_ConnectionTester->Step();
    m_Pings.Update();
    while (m_Packet != nullptr)
    {
        // False ends the drain for this frame. What is still queued in the peer waits for the next
        // update.
        const bool goOn = DispatchPacket(*m_Packet);
        // Released whatever the handler answered, so a handler must not keep the packet or a
        // pointer into its data.
        m_Peer->ReleasePacket(m_Packet);
        // Cleared at once, so that leaving the loop does not leave the member pointing at a
        // released packet.
        m_Packet = nullptr;
        if (!goOn)
            break;
        // A handler that stops the queue leaves the rest for later frames.
        if (m_MessageQueueRunning)
            m_Packet = m_Peer->ReceiveAny();
    }
    // The repeats that MsgTampered packets did not log one by one come out here as one line with a
    // count per sender.
    for (const SenderLogLimit::Repeats& repeats : m_TamperLog.TakeDue(GetTime()))
        LogError(FormatString("A packet has been tampered with in transit, repeated %llu times from %s.",
                              static_cast<unsigned long long>(repeats.count), repeats.sender.ToString()));
    // Asked after the drain, so that a handler or script that stopped the peer is taken into
    // account in the same frame.
    if (m_Peer->IsRunning())
    {
        ReportRefusals();
        RunStatePass();
        std::this_thread::yield();
    }
}

void NetworkManager::CheckConnectByPingTimeout()
{
    // The limit itself still counts as waiting: the attempt fails once the elapsed time is greater
    // than kConnectByPingMilliseconds. A reply handled earlier has cleared the pending flag, which
    // ends the wait.
    if (!m_ConnectByPingPending || GetTime() - m_ConnectByPingStart <= kConnectByPingMilliseconds)
        return;
    NetworkError("Unable to connect internally to NAT target(s), no response.");
    // Cleared before the scripts are told: a script that starts another attempt from its handler
    // keeps its new pending flag.
    m_ConnectByPingPending = false;
    SendScriptMessage(EngineMessages::kOnFailedToConnect, MessageData::FromInt("NetworkConnectionError", -5));
}

void NetworkManager::ReportRefusals()
{
    const uint32_t now = GetTime();
    // At most one report per second: 999 ms after the last one this returns, at 1000 ms it goes
    // on.
    if (m_DebugLevel < 1 || now - m_LastRefusalReport < 1000)
        return;
    const std::optional<TransportStatistics> statistics = m_Peer->GetStatistics(UnassignedAddress);
    if (!statistics)
        return;
    // Stamped only once statistics were obtained, so a peer without any is asked again next frame.
    // A check that finds no growth also starts a new interval.
    m_LastRefusalReport = now;
    // The order is that of the numbers in the log text below and of m_ReportedRefusals; change all
    // three together.
    const uint64_t counts[3] = {statistics->slotRequestsRefused, statistics->bannedDatagrams,
                                statistics->rejectedDatagrams};
    uint64_t growth[3];
    bool grew = false;
    // With 10 reported before, a count of 13 gives a growth of 3, while a count of 2 is below the
    // old one and is taken whole as 2.
    for (int i = 0; i < 3; ++i)
    {
        // A restarted peer counts from 0 again.
        growth[i] = counts[i] >= m_ReportedRefusals[i] ? counts[i] - m_ReportedRefusals[i] : counts[i];
        grew = grew || growth[i] != 0;
        m_ReportedRefusals[i] = counts[i];
    }
    if (grew)
        NetworkInfo("Refused %llu connection requests and %llu datagrams from banned addresses, and rejected %llu "
                    "datagrams, since the last report",
                    static_cast<unsigned long long>(growth[0]), static_cast<unsigned long long>(growth[1]),
                    static_cast<unsigned long long>(growth[2]));
}

void NetworkManager::RunStatePass()
{
    const double now = GetNetworkTime();
    // The rate is tested before the division, so zero or a negative rate turns the pass off. At a
    // rate of 20 the interval is 0.05 s: after a pass at 4.00 the next one needs a time later than
    // 4.05.
    if (m_Players.empty() || m_Sendrate <= 0.0f || now <= m_LastStateSendTime + 1.0 / double(m_Sendrate))
        return;
    // Set to the current time rather than moved on by one interval, so a long frame is followed by
    // one pass and not by a burst to catch up.
    m_LastStateSendTime = now;
    SendViewStates();
}

// The result tells NetworkUpdate whether to go on draining. Only MsgJoinAccepted and
// MsgClientJoined can end it, through their handlers; unknown and failed messages let the next
// packet come.
bool NetworkManager::DispatchPacket(TransportPacket& packet)
{
    // An empty packet is skipped without ending the drain. Reading the id, and data[0] further
    // down, needs at least one byte.
    if (packet.length == 0 || packet.data == nullptr)
        return true;
    const uint8_t id = GetMessageId(packet.data, int(packet.length));
    switch (id)
    {
    case MsgRpcCall:
        HandleRpcCall(packet);
        return true;
    case MsgJoinAccepted:
        return HandleConnectionAccepted(packet);
    case MsgJoinFailed:
        HandleJoinFailed(packet);
        return true;
    case MsgClientJoined:
        return HandleClientJoined(packet);
    case MsgServerFull:
        HandleConnectFailure(MsgServerFull, "The system we attempted to connect to is not accepting new "
                                            "connections.");
        return true;
    case MsgPeerClosed:
    case MsgPeerLost:
        HandleConnectionLost(packet);
        return true;
    case MsgKeyMismatch:
        HandleConnectFailure(MsgKeyMismatch, "We preset an RSA public key which does not match what the system "
                                             "we connected to is using.");
        return true;
    case MsgBanned:
        HandleConnectFailure(MsgBanned, "We are banned from the system we attempted to connect to.");
        return true;
    case MsgWrongPassword:
        HandleWrongPassword(packet);
        return true;
    case MsgTampered:
        // Take decides whether this packet gets a line of its own, so a flood from one sender does
        // not become a flood in the log. NetworkUpdate reports the repeats.
        if (m_TamperLog.Take(packet.sender, GetTime()))
            LogError("A packet has been tampered with in transit.");
        return true;
    case MsgProbeReply:
        HandleProbeReply(packet);
        return true;
    case MsgNatTargetNotConnected:
    case MsgNatTargetLost:
        HandleNatFailure(packet, id);
        return true;
    case MsgClientInit:
        HandleClientInit(packet);
        return true;
    case MsgClientInitRequest:
    {
        BitBuffer stream(packet.data, int(packet.length), false);
        // HandleClientInitRequest expects the stream to stand on the protocol version. The relayed
        // path gets it there in its own way, past the proxy's header and version.
        SkipToFields(stream, packet);
        // UnassignedAddress marks a direct join: the player is then known by the packet's own
        // sender.
        HandleClientInitRequest(packet, stream, UnassignedAddress);
        return true;
    }
    case MsgProxyRelayed:
        HandleRelayed(packet);
        return true;
    case MsgProxyServerInit:
        HandleProxyServerInit(packet);
        return true;
    case MsgRemoveRPCs:
        // Bytes and length are passed instead of the packet, so that HandleRelayed can use the
        // same handler for the part behind the proxy's header.
        HandleRemoveRPCs(packet.data, int(packet.length), packet.sender);
        return true;
    case MsgStateUpdate:
    case MsgInitialState:
        HandleStateUpdate(packet.data, int(packet.length), packet.sender);
        return true;
    case MsgHostList:
    case MsgGameTypeUnknown:
    case MsgMasterServerWrongPassword:
    case MsgHostIdentifier:
    case MsgMasterServerText:
    case MsgHostUpdateRedirect:
        HandleMasterServerMessage(packet, id);
        return true;
    default:
        ReportUnhandled("Unhandled message %d from %s", packet.data[0], packet.sender);
        return true;
    }
}

// The format must take an int first and a string second, since the arguments are passed on in that
// order.
void NetworkManager::ReportUnhandled(const char* format, int id, const PeerAddress& sender) const
{
    // The address is put into text only when it is logged.
    if (m_DebugLevel >= 0)
        NetworkError(format, id, sender.ToString());
}

// Packets meant for the master server interface end here when there is none, or when a master
// server message comes from another address.
void NetworkManager::HandleLaterSubsystem(TransportPacket& packet, uint8_t id)
{
    ReportUnhandled("Unhandled message %d from %s", id, packet.sender);
}

void NetworkManager::HandleMasterServerMessage(TransportPacket& packet, uint8_t id)
{
    // Only the master server speaks for itself: from a player these would
    // move the host's registration elsewhere.
    MasterServerInterface* master = GetMasterServer();
    if (master == nullptr || !(packet.sender == m_MasterServerAddress))
        HandleLaterSubsystem(packet, id);
    else if (id == MsgHostUpdateRedirect)
        master->RedirectHostUpdates(packet);
    else
        master->HandlePacket(packet);
}

void NetworkManager::HandleRpcCall(TransportPacket& packet)
{
    // DispatchRpc returns null on success and otherwise the error text. The text goes through
    // "%s", so a percent sign in it is not read as a format.
    if (const char* error = m_Peer->DispatchRpc(packet.data, int(packet.length), packet.sender))
        NetworkError("%s", error);
}

// Logs the text and gives scripts the code as the reason. It closes no connection and leaves the
// peer type alone; a caller that needs either does it itself.
void NetworkManager::HandleConnectFailure(int code, const char* text)
{
    LogError(text);
    SendScriptMessage(EngineMessages::kOnFailedToConnect, MessageData::FromInt("NetworkConnectionError", code));
}

void NetworkManager::HandleWrongPassword(const TransportPacket& packet)
{
    // Three refusals share one id. From any address but the proxy's it is the server that was
    // joined directly; from the proxy's address the state of the connection tells the other two
    // apart.
    if (!(packet.sender == m_ProxyAddress))
    {
        HandleConnectFailure(MsgWrongPassword, "The remote system is using a password and has refused our connection "
                                               "because we did not set the correct password.");
        return;
    }
    // Over the standing connection to the proxy it is the server behind it
    // that refused; the proxy itself refuses while we are still joining it.
    if (m_Peer->ConnectedAddressAt(packet.slotIndex) != packet.sender)
    {
        HandleConnectFailure(MsgWrongPassword, "The proxy server is using a password and has refused our connection "
                                               "because we did not set it correctly.");
        return;
    }
    // The proxy accepted this client, so its connection is still open although the server refused.
    // It is closed before the scripts hear of the failure, so a new attempt from their handler
    // comes after the close.
    m_Peer->CloseConnection(m_ProxyAddress, true, 0);
    HandleConnectFailure(MsgWrongPassword, "The server is using a password and has refused our connection through "
                                           "the proxy, which cannot pass a password on.");
}

void NetworkManager::HandleJoinFailed(TransportPacket& packet)
{
    // A host that cannot reach its master server still serves its players. The failure therefore
    // goes to the master server interface and to a separate script event, not to the one for a
    // failed join.
    if (IsServer() && packet.sender == m_MasterServerAddress)
    {
        LogError(FormatString("The connection request to master server at %s failed. Are you sure it can be "
                              "connected to?",
                              packet.sender.ToString()));
        if (MasterServerInterface* master = GetMasterServer())
            master->OnHostConnectionFailed();
        SendScriptMessage(EngineMessages::kOnFailedToConnectToMasterServer,
                          MessageData::FromInt("NetworkConnectionError", MsgJoinFailed));
        return;
    }
    LogError(FormatString("The connection request to %s failed. Are you sure the server can be connected to?",
                          packet.sender.ToString()));
    SendScriptMessage(EngineMessages::kOnFailedToConnect,
                      MessageData::FromInt("NetworkConnectionError", MsgJoinFailed));
}

bool NetworkManager::HandleClientJoined(TransportPacket& packet)
{
    // An incoming connection from the tester proves that this system can be reached from outside,
    // so it settles the test and is not treated as a player.
    if (IsConnectionTester(packet.sender))
    {
        // The tester keeps the result too: its next step would otherwise
        // put back what it had.
        m_ConnectionTestResult = ConnectionTester::kPublicReachable;
        if (m_ConnectionTester != nullptr)
            m_ConnectionTester->Finish(ConnectionTester::kPublicReachable);
        return false;
    }
    if (IsServer())
    {
        if (m_DebugLevel >= 1)
            NetworkInfo("New connection established (%s)", packet.sender.ToString());
        // No player is registered yet. That happens in HandleClientInitRequest, when the new
        // connection sends its init request.
        return true;
    }
    // A system that is not serving has no use for an incoming connection, so it is closed and the
    // drain ends for this frame.
    m_Peer->CloseConnection(packet.sender, true, 0);
    NetworkError("New incoming connection but not a server.");
    return false;
}

// The accepting address decides what follows. Master server, facilitator and, on a server, the
// proxy are tested first; whatever remains is taken as a client's way to its game server, which
// gets the init request.
bool NetworkManager::HandleConnectionAccepted(TransportPacket& packet)
{
    const PeerAddress sender = packet.sender;
    if (sender == m_MasterServerAddress)
    {
        if (MasterServerInterface* master = GetMasterServer())
            master->HandlePacket(packet);
        else
            HandleLaterSubsystem(packet, MsgJoinAccepted);
        return true;
    }
    if (m_UseNat && sender == m_FacilitatorAddress)
    {
        NetworkInfo("Connected to facilitator at %s\n", sender.ToString());
        // A server only needs the connection to the facilitator to stand. A client goes on from
        // here to reach its server, and that connection brings another MsgJoinAccepted from the
        // server's address.
        if (!IsServer() && m_NatPlugin != nullptr)
        {
            // Copied into a string, so the log line below holds both addresses even if the two
            // ToString calls share a buffer.
            const std::string server = m_ServerAddress.ToString();
            NetworkInfo("Doing NAT punch through to %s using %s\n", server.c_str(), sender.ToString());
            m_NatPlugin->ConnectThroughFacilitator(m_ServerAddress.ToString(false), m_ServerAddress.port,
                                                   reinterpret_cast<const uint8_t*>(m_ConnectPassword.data()),
                                                   int(m_ConnectPassword.size()), sender);
        }
        return true;
    }
    if (IsServer() && sender == m_ProxyAddress)
    {
        // With proxy use switched off no init request is sent, and false ends the drain for this
        // frame.
        if (!m_UseProxy)
        {
            LogError("Connected to proxy server but proxy support not enabled.");
            return false;
        }
        BitBuffer request;
        WriteProxyServerInitRequest(request);
        if (m_Peer->SendStream(request, SendPriority::High, SendReliability::ReliableOrdered, 0, sender, false))
            NetworkInfo("Sending init req. to proxy server at %s", sender.ToString());
        else
            LogError("Failed to send server init to proxy server.");
        return true;
    }

    BitBuffer request;
    bool sent = false;
    if (m_UseProxy)
    {
        ProxyClientInitRequest message;
        message.proxyVersion = kProxyProtocolVersion;
        // The connection ends at the proxy, so the request itself has to name the server the
        // client wants.
        message.server = m_ServerAddress;
        // An empty password leaves the field as it was constructed.
        if (!m_ConnectPassword.empty())
            message.password = m_ConnectPassword;
        message.useNat = m_UseNat;
        message.networkVersion = kNetworkProtocolVersion;
        message.Write(request);
        sent =
            m_Peer->SendStream(request, SendPriority::High, SendReliability::ReliableOrdered, 0, m_ProxyAddress, false);
        NetworkInfo("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString());
    }
    else
    {
        // The address that really accepted becomes the server's. HandleClientInit takes the
        // welcome from this address alone, and OnReceiveViewIDBatch compares the senders of
        // batches with it.
        m_ServerAddress = sender;
        WriteClientInitRequest(request);
        sent = m_Peer->SendStream(request, SendPriority::High, SendReliability::ReliableOrdered, 0, sender, false);
    }
    if (!sent)
        LogError("Failed to send client init to server.");
    NetworkInfo("Connected to %s\n", sender.ToString());
    return true;
}

// The service addresses are tested before the player case. Otherwise a server losing its
// facilitator or a former master server would look for a player at that address and log an unknown
// client.
void NetworkManager::HandleConnectionLost(TransportPacket& packet)
{
    const PeerAddress sender = packet.sender;
    const int id = packet.data[0];
    if (sender == m_MasterServerAddress)
    {
        if (MasterServerInterface* master = GetMasterServer())
            master->OnHostConnectionLost();
        else
            HandleLaterSubsystem(packet, uint8_t(id));
        return;
    }
    // These belong to services the host has since moved away from, so their loss changes nothing
    // for the session.
    if (IsServer() && (sender == m_PreviousMasterServerAddress || sender == m_PreviousFacilitatorAddress))
        return;
    if (IsConnectionTester(sender))
        return;
    if (IsServer() && sender == m_FacilitatorAddress)
    {
        // This only starts the attempt. Its outcome arrives later as a packet, through
        // HandleConnectionAccepted or HandleJoinFailed.
        if (!m_Peer->Connect(sender.ToString(false), sender.port, nullptr, 0, 0))
            LogError(FormatString("Failed to reconnect to NAT facilitator at %s\n", sender.ToString()));
        else
            LogLine("Connection lost to NAT facilitator, reconnecting.\n");
        return;
    }
    if (sender == m_ProxyAddress)
    {
        NetworkTrace("Lost connection to proxy server at %s", sender.ToString());
        // The proxy was a client's way to its server.
        if (IsClient())
            ServerConnectionEnded(id);
        return;
    }
    if (IsServer())
    {
        // Looked up before PlayerLeaves, which removes the record. An address without one is
        // logged as player -1, and PlayerLeaves then reports it.
        const NetworkPlayerRecord* record = FindPlayer(sender);
        LogLine(FormatString("A client has disconnected from this server. Player ID %d, IP %s",
                             record != nullptr ? record->playerID : -1, sender.ToString()));
        PlayerLeaves(sender);
        return;
    }
    LogLine("The server has disconnected from the client. Most likely the server has shut down.");
    ServerConnectionEnded(id);
}

// The argument is the id of the packet that ended the connection, MsgPeerClosed or MsgPeerLost, so
// scripts can tell a closed connection from a lost one.
void NetworkManager::ServerConnectionEnded(int disconnection)
{
    // Before the scripts hear it: one that serves or joins again from its
    // handler keeps what it starts.
    m_PeerType = kDisconnected;
    m_Players.clear();
    SendScriptMessage(EngineMessages::kOnDisconnectedFromServer,
                      MessageData::FromInt("NetworkDisconnection", disconnection));
}

// Direct and proxied players both leave through here. The record stays in the list, marked as
// disconnecting, while the scripts are told, and is removed afterwards.
void NetworkManager::PlayerLeaves(const PeerAddress& address)
{
    const auto found = std::find_if(m_Players.begin(), m_Players.end(),
                                    [&](const NetworkPlayerRecord& record) { return record.address == address; });
    if (found == m_Players.end())
    {
        LogError("A client which was not in the connected player list disconnected. ???");
        return;
    }
    found->disconnecting = true;
    // Both sets remember who has already had a refusal logged. Forgetting the address lets a later
    // player from it get a log line again.
    m_ForeignViewCallers.erase(address);
    m_ForeignRemoveCallers.erase(address);
    // Id and slot are copied before the script call: a script that changes the list can leave the
    // iterator dangling.
    const int player = found->playerID;
    const int slot = found->stateSlot;
    SendScriptMessage(EngineMessages::kOnPlayerDisconnected, PlayerArgument(player));
    // The size is checked after the script call, since the slot table may have been replaced by a
    // shorter one meanwhile. Freeing the slot lets TakeStateSlot give it to a later player.
    if (slot >= 0 && size_t(slot) < m_UsedStateSlots.size())
        m_UsedStateSlots[size_t(slot)] = false;
    // A script may have changed the list meanwhile.
    std::erase_if(m_Players, [&](const NetworkPlayerRecord& record) { return record.playerID == player; });
}

void NetworkManager::HandleProbeReply(TransportPacket& packet)
{
    LogLine(FormatString("Received pong from %s", packet.sender.ToString()));
    // The first reply wins. Replies from other targets, or after the timeout, find nothing pending
    // and are only logged.
    if (!m_ConnectByPingPending)
        return;
    // Cleared before connecting, so that the ping timeout does not report a failure while the
    // connection is being made.
    m_ConnectByPingPending = false;
    // A copy, so the argument stays intact if ConnectStarted writes to m_ConnectPassword.
    const std::string password = m_ConnectPassword;
    ConnectStarted(packet.sender.ToString(false), packet.sender.port, password);
}

void NetworkManager::HandleNatFailure(TransportPacket& packet, uint8_t id)
{
    BitBuffer stream(packet.data, int(packet.length), false);
    stream.SkipBits(8);
    // The address of the target that could not be reached follows the id; the packet's sender is
    // the facilitator that reports it.
    const PeerAddress target = ReadPeerAddress(stream);
    const std::string targetText = target.ToString();
    if (id == MsgNatTargetNotConnected)
        LogError(FormatString("NAT target %s not connected to NAT facilitator %s\n", targetText.c_str(),
                              packet.sender.ToString()));
    else
        LogError(FormatString("Connection to target %s lost\n", targetText.c_str()));
    SendScriptMessage(EngineMessages::kOnFailedToConnect, MessageData::FromInt("NetworkConnectionError", id));
}

// A relayed packet holds the relay id, the address of the client behind the proxy, the inner id
// and the inner fields. Handlers get that address as the sender, so players are found by it and
// not by the proxy's.
void NetworkManager::HandleRelayed(TransportPacket& packet)
{
    // Only the proxy relays: from anyone else the relayed address would let
    // one system join as any number of players.
    if (!m_UseProxy || !(packet.sender == m_ProxyAddress))
    {
        ReportUnhandled("Unhandled message %d from %s", MsgProxyRelayed, packet.sender);
        return;
    }
    BitBuffer stream(packet.data, int(packet.length), false);
    stream.SkipBits(8);
    const PeerAddress relayed = ReadPeerAddress(stream);
    // HandleClientInitRequest answers packet.sender, so the welcome goes back over the proxy's
    // connection.
    packet.sender = m_ProxyAddress;
    const std::optional<uint8_t> inner = GetRelayedMessageId(packet.data, int(packet.length));
    if (!inner)
    {
        // Too short to hold its header and the inner id.
        ReportUnhandled("Unhandled relayed message %d from %s", -1, relayed);
        return;
    }
    switch (*inner)
    {
    case MsgRpcCall:
        // Pointer and length both move past the header: the RPC then reads as if the client had
        // sent it directly.
        if (const char* error =
                m_Peer->DispatchRpc(packet.data + kProxyHeaderBytes, int(packet.length) - kProxyHeaderBytes, relayed))
            NetworkError("Error receiving proxy RPC: %s", error);
        return;
    case MsgPeerClosed:
    {
        // A client refused before it joined is nobody who leaves.
        const NetworkPlayerRecord* record = FindPlayer(relayed);
        if (record == nullptr)
            return;
        NetworkInfo("A proxied client has disconnected from this server. Player ID %d, IP %s", record->playerID,
                    relayed.ToString());
        // Only this player goes; the connection to the proxy stays open for the others behind it.
        PlayerLeaves(relayed);
        return;
    }
    case MsgRemoveRPCs:
        HandleRemoveRPCs(packet.data + kProxyHeaderBytes, int(packet.length) - kProxyHeaderBytes, relayed);
        return;
    case MsgStateUpdate:
    case MsgInitialState:
        NetworkTrace("State update from client %s, through proxy", relayed.ToString());
        HandleStateUpdate(packet.data + kProxyHeaderBytes, int(packet.length) - kProxyHeaderBytes, relayed);
        return;
    case MsgClientInitRequest:
    {
        // The stream stands behind the relayed address. Skipping the 8 bits of the inner id and
        // reading the 32 of the proxy's version brings it to the network protocol version, where
        // HandleClientInitRequest starts.
        stream.SkipBits(8);
        int32_t proxyVersion = 0;
        stream.Read(proxyVersion);
        NetworkTrace("Proxy version %d", proxyVersion);
        // Tested before the join is handled, so a refused client takes no player id, state slot or
        // view id batch.
        if (!GetIncomingPassword().empty())
        {
            RefuseProxiedJoin(relayed);
            return;
        }
        HandleClientInitRequest(packet, stream, relayed);
        return;
    }
    default:
        ReportUnhandled("Unhandled relayed message %d from %s", *inner, relayed);
        return;
    }
}

void NetworkManager::RefuseProxiedJoin(const PeerAddress& client)
{
    // A join through the proxy carries no password: letting it in would
    // open a protected server to anyone who knows the proxy.
    LogError(FormatString("Refused the proxied client %s: this server uses a password, which a connection through "
                          "the proxy cannot pass on.",
                          client.ToString()));
    BitBuffer refusal;
    WriteProxyToClientHeader(refusal, client);
    // One byte behind the header is the whole message. The client's side of this is the last case
    // in HandleWrongPassword, a refusal that comes over a standing proxy connection.
    refusal.Write(uint8_t(MsgWrongPassword));
    m_Peer->SendStream(refusal, SendPriority::High, SendReliability::ReliableOrdered, 0, m_ProxyAddress, false);
}

// Takes the lowest free slot and grows the table only when none is free. With slots used, free,
// used it returns 1 and appends nothing; with two used slots it returns 2 and appends.
int NetworkManager::TakeStateSlot()
{
    const auto free = std::find(m_UsedStateSlots.begin(), m_UsedStateSlots.end(), false);
    // Index and end test are both worked out before push_back, which invalidates the iterator.
    const size_t slot = size_t(free - m_UsedStateSlots.begin());
    const bool appended = free == m_UsedStateSlots.end();
    if (appended)
        m_UsedStateSlots.push_back(true);
    else
        *free = true;
    OnStateSlotTaken(int(slot), appended);
    return int(slot);
}

void NetworkManager::HandleClientInitRequest(TransportPacket& packet, BitBuffer& stream,
                                             const PeerAddress& proxiedAddress)
{
    const bool proxied = !(proxiedAddress == UnassignedAddress);
    // Two addresses matter from here on: this one identifies the player, while packet.sender is
    // where the answer is sent. For a proxied join the latter is the proxy.
    const PeerAddress address = proxied ? proxiedAddress : packet.sender;
    // Only a server takes players, each once, and only from a system that
    // joined it: a repeated or forged request would hand out ids and view
    // id batches for nobody.
    if (!IsServer() || FindPlayer(address) != nullptr || (!proxied && !m_Peer->HasConnection(packet.sender)))
    {
        ReportUnhandled("Unhandled message %d from %s", MsgClientInitRequest, address);
        return;
    }
    // Counts up and takes nothing back: after player 4 comes 5, even if 4 has left. State slots,
    // in contrast, are reused.
    const int player = ++m_LastPlayerID;
    int32_t version = 0;
    stream.Read(version);
    NetworkTrace("Network protocol version %d connected", version);

    NetworkPlayerRecord record;
    record.playerID = player;
    record.stateSlot = TakeStateSlot();
    record.address = address;
    record.proxied = proxied;
    if (proxied)
        NetworkInfo("Registering new proxied client %s", address.ToString());
    // Registered before the welcome, the buffered calls and the script event, so a script told of
    // the new player finds it in the list.
    m_Players.push_back(record);

    ClientInitMessage message;
    message.protocolVersion = kNetworkProtocolVersion;
    message.serverPlayerID = m_PlayerID;
    message.playerID = player;
    // The client sets up its own allocator with this size, so both ends must work out ids from the
    // same value.
    message.batchSize = m_ViewIDAllocator.GetBatchSize();
    const int batches = m_ViewIDAllocator.GetBatchesForNewClient();
    // The first batches are allocated to the player here and travel in the welcome, so the client
    // can hand out view ids without asking first.
    for (int i = 0; i < batches; ++i)
        message.batches.push_back(m_ViewIDAllocator.AllocateBatch(player));
    BitBuffer welcome;
    // For a proxied client the message starts with the address the proxy needs to pass it on.
    message.Write(welcome, proxied ? &proxiedAddress : nullptr);
    if (m_Peer->SendStream(welcome, SendPriority::High, SendReliability::ReliableOrdered, 0, packet.sender, false))
        NetworkInfo("Sent initalization to player %d", player);
    else
        LogError("Failed to send initialization message to new client");
    // After the welcome, because the client's player list has no record of the server until
    // HandleClientInit has run, and OnNetworkInstantiate ignores a call whose sender is not in
    // that list.
    SendBufferedRPCs(record);
    SendScriptMessage(EngineMessages::kOnPlayerConnected, PlayerArgument(player));
}

void NetworkManager::HandleClientInit(TransportPacket& packet)
{
    // Only the server this client reached welcomes it; a server takes no
    // welcome from its clients.
    const PeerAddress& welcomer = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    // This also covers a peer that is not connected yet: it becomes a client further down, so the
    // test asks only that it is no server and that the sender is the expected one.
    if (IsServer() || !(packet.sender == welcomer))
    {
        ReportUnhandled("Unhandled message %d from %s", MsgClientInit, packet.sender);
        return;
    }
    BitBuffer stream(packet.data, int(packet.length), false);
    ClientInitMessage message;
    message.Read(stream);
    // Reset comes before the batches are added: it sets the batch size and the owner ids they
    // depend on.
    m_ViewIDAllocator.Reset(message.batchSize, m_MinimumAllocatableViewIDs, message.serverPlayerID, message.playerID);
    for (const int32_t batch : message.batches)
        m_ViewIDAllocator.AddBatch(batch);
    m_PlayerID = message.playerID;
    // A client's list starts afresh with a single record, the server's, in state slot 0. Records
    // of an earlier session go with it.
    m_Players.clear();
    NetworkPlayerRecord server;
    server.playerID = message.serverPlayerID;
    server.stateSlot = 0;
    // Through the proxy this is the proxy's address, which is what incoming packets carry, so
    // FindPlayer matches them to the server.
    server.address = packet.sender;
    m_Players.push_back(server);
    m_UsedStateSlots.assign(1, true);
    m_PeerType = kClient;
    m_GlobalSendingMask = kAllGroups;
    // Later code uses m_ServerAddress as the address traffic comes from and goes to:
    // OnReceiveViewIDBatch, for one, would refuse every batch arriving through the proxy without
    // this.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Told last, when ids, player list and peer type are all set, so a handler may send calls or
    // allocate view ids at once.
    SendScriptMessage(EngineMessages::kOnConnectedToServer);
    NetworkInfo("Set player ID to %d\n", m_PlayerID);
}

// Tops up the batches and then takes one id. A server adds its batches on the spot; a client has
// to ask the server and lives on what it holds until the answer comes.
NetworkViewID NetworkManager::AllocateViewID()
{
    const int needed = m_ViewIDAllocator.CountBatchesNeeded();
    if (needed > 0 && IsServer())
    {
        for (int i = 0; i < needed; ++i)
            m_ViewIDAllocator.AllocateBatch(m_ViewIDAllocator.GetServerPlayerID());
    }
    else if (needed > 0 && IsClient())
    {
        // OnReceiveViewIDBatch settles one pending request for each batch it accepts.
        m_ViewIDAllocator.AddPendingRequests(needed);
        for (int i = 0; i < needed; ++i)
        {
            // Through the proxy, behind its header, when the server is
            // reached that way.
            const uint8_t relay = m_UseProxy ? uint8_t(MsgProxyToServer) : 0;
            if (!m_Peer->CallRemote("__RPCRequestViewIDBatch", static_cast<const BitBuffer*>(nullptr),
                                    SendPriority::High, SendReliability::ReliableOrdered, 0, m_ServerAddress, false,
                                    nullptr, 65535, nullptr, relay, m_UseProxy ? m_ServerAddress : UnassignedAddress))
                LogError("Failed to request view id batch");
        }
    }
    // A client's requests from just above cannot have been answered yet, so this can fail while
    // batches are on their way. The caller must test for an unassigned id, as Instantiate does.
    const NetworkViewID id = m_ViewIDAllocator.TakeFreeID();
    if (id.IsUnassigned())
    {
        LogError("Failed to allocate view id because no NetworkView's were available to allocate from. You should "
                 "increase the minimum client NetworkViewID count.");
        return id;
    }
    if (m_DebugLevel > 0)
        LogLine(FormatString("Allocating view ID %s.\n", id.ToString().c_str()));
    return id;
}

void NetworkManager::OnRequestViewIDBatch(const PeerAddress& sender)
{
    // Null for an unknown sender and on any peer that is not a server, so one test below refuses
    // both.
    const NetworkPlayerRecord* record = IsServer() ? FindPlayer(sender) : nullptr;
    if (record == nullptr)
    {
        NetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // Past the widest id form a batch holds nothing: the owners list stops
    // growing there, whatever a client keeps asking.
    const int64_t firstID = int64_t(m_ViewIDAllocator.GetAllocatedBatchCount()) * m_ViewIDAllocator.GetBatchSize();
    // With 7 batches of 50 allocated the next one would start at 350. The product is made in 64
    // bits, so it cannot wrap round and slip under the limit.
    if (firstID > int64_t(NetworkViewID::kMaxAllocatedID))
    {
        NetworkError("Failed to send RPC batch to client!");
        return;
    }
    BitBuffer reply;
    // Written as 32 bits, the width OnReceiveViewIDBatch asks for.
    reply.Write(int32_t(m_ViewIDAllocator.AllocateBatch(record->playerID)));
    if (!CallPlayer("__RPCReceiveViewIDBatch", reply, *record, nullptr))
        NetworkError("Failed to send RPC batch to client!");
}

void NetworkManager::OnReceiveViewIDBatch(const uint8_t* data, int bitLength, const PeerAddress& sender)
{
    int32_t batch = 0;
    bool read = false;
    if (data != nullptr && bitLength >= 32)
    {
        // Bits are rounded up to whole bytes: 32 give 4, 33 give 5.
        BitBuffer stream(data, (bitLength + 7) / 8, false);
        read = stream.Read(batch);
    }
    // A batch counts only on a client and only from its server. One from elsewhere could bring ids
    // that belong to another player.
    if (!read || !IsClient() || !(sender == m_ServerAddress))
    {
        NetworkError("Failed receiving RPC batch index");
        return;
    }
    m_ViewIDAllocator.AddBatch(batch);
    m_ViewIDAllocator.OnRequestAnswered();
}

void NetworkManager::HandleRemoveRPCs(const uint8_t* data, int length, const PeerAddress& sender)
{
    if (!IsServer())
    {
        ReportUnhandled("Unhandled message %d from %s", MsgRemoveRPCs, sender);
        return;
    }
    BitBuffer stream(data, length, false);
    // Only the stamp is skipped here; the id stays in the stream, because RemoveRPCsMessage reads
    // from there. The length is that of the inner message when the command came through the proxy.
    if (length > kTimeStampHeaderBytes && data[0] == MsgTimeStamp)
        stream.SkipBits(kTimeStampHeaderBytes * 8);
    RemoveRPCsMessage message;
    if (!message.Read(stream))
    {
        NetworkError("Received a malformed remove RPCs command from %s", sender.ToString());
        return;
    }
    // A client clears only the calls kept under its own id (-1 names it
    // too): the server's and the other players' stay for those who join
    // later.
    const NetworkPlayerRecord* from = FindPlayer(sender);
    // From player 3, both -1 and 3 give 3 and pass, while 5 stays 5 and is refused. An unknown
    // sender keeps the number it sent, for the log line alone.
    const int player = from != nullptr && message.playerID == -1 ? from->playerID : message.playerID;
    if (from == nullptr || player != from->playerID)
    {
        // The sender decides how often this happens: one line each.
        if (m_ForeignRemoveCallers.insert(sender).second)
            NetworkError("Refused to remove the buffered RPCs of player %d for player %d (%s), which may remove only "
                         "its own. Further refusals of its requests are not logged.",
                         player, from != nullptr ? from->playerID : -1, sender.ToString());
        return;
    }
    // The resolved id is passed, not message.playerID, which may still be -1. View id and group
    // mask come as the client sent them.
    RemoveRPCs(player, message.viewID, message.groupMask);
}
