/*
 * Runs one transport peer as a game server, as a client or as neither, and keeps the player list,
 * sending masks and passwords that go with that role. InitializeServer, Connect and ConnectToIPs
 * each begin with Disconnect, which stops the peer and clears the connection state, so what a new
 * connection needs must be stored after that call. A client reaches its server directly, through a
 * proxy or with the help of a NAT facilitator, and in the last two cases the server's address and
 * password are kept for later. Return codes tell only whether an attempt was started; further
 * outcomes reach the scripts as messages.
 */
#include "Runtime/Network/NetworkManager.h"

#include "PlatformDependent/Sockets/Sockets.h"
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/SceneQueries.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManagerProcedures.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Transport/NatPlugin.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPeer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdarg>
#include <cstring>

KORVA_IMPLEMENT_CLASS(NetworkManager);

// Only the asset-to-prefab direction is stored. The reverse map is derived data and is rebuilt by
// AfterLoad.
template <class TransferFunction> void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}
KORVA_IMPLEMENT_TRANSFER(NetworkManager);

namespace
{
constexpr const char* kSourceFile = "..\\..\\Runtime\\Network\\NetworkManager";
// One bit for each of the 32 groups, so a mask of this value sends to all of them.
constexpr uint32_t kAllGroups = 0xFFFFFFFF;
constexpr uint16_t kClientSlots = 2;
// A server keeps two slots beyond its players, for the master server and
// the facilitator.
constexpr uint16_t kSpareSlots = 2;

std::string HostOf(const PeerAddress& address)
{
    return address.ToString(false);
}
} // namespace

// The peer is created in the initializer list because the whole body relies on it. Disconnect
// comes last and brings a new manager into the same cleared state that a later disconnect leaves,
// with player ID -1 and a group mask of 0.
NetworkManager::NetworkManager(ObjectCreationMode mode)
    : Super(mode)
    , m_Peer(CreatePeer())
{
    NetworkManagerProcedures::Register(*this);
    m_Peer->SetRegularPings(true);
    m_ScriptMessageSink = [](const MessageIdentifier& message, MessageData data)
    { SendMessageToAllGameObjects(message, data); };
    Disconnect(0, true);
}

// The order matters. The master server interface has a plug-in on this peer and must let go of it
// while the peer still exists. The NAT plug-in belongs to a smart pointer that frees it only after
// this body, so it is taken off before the peer is destroyed.
NetworkManager::~NetworkManager()
{
    if (MasterServerInterface* master = GetMasterServer())
        master->ForgetNetworkManager(*this);
    ForgetViews();
    m_Pings.Terminate();
    if (m_Peer->IsRunning())
        m_Peer->Stop(0, 0);
    if (m_NatPlugin != nullptr)
        m_Peer->RemovePlugin(m_NatPlugin.get());
    NetworkManagerProcedures::Unregister(*this);
    DestroyPeer(m_Peer);
}

// The loaded map is swapped into a local and handed back through SetAssetToPrefab, since loading
// fills only m_AssetToPrefab and the setter is what rebuilds m_PrefabToAsset.
void NetworkManager::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    std::map<GUID, PPtr<GameObject>, GUIDLess> prefabs;
    prefabs.swap(m_AssetToPrefab);
    SetAssetToPrefab(std::move(prefabs));
}

void NetworkManager::SetAssetToPrefab(std::map<GUID, PPtr<GameObject>, GUIDLess> prefabs)
{
    m_AssetToPrefab = std::move(prefabs);
    // Cleared first so that prefabs absent from the new map leave no stale entry. If two assets
    // name the same prefab, the later one in GUID order wins in the reverse map.
    m_PrefabToAsset.clear();
    for (const auto& [asset, prefab] : m_AssetToPrefab)
        m_PrefabToAsset[prefab.GetInstanceID()] = asset;
}

// The text is formatted only when it is logged: a flood of bad packets
// costs no formatting with the logging off.
void NetworkManager::NetworkLog(int minimumLevel, uint32_t mode, const char* format, va_list arguments) const
{
    // Errors and warnings pass 0, infos 1 and traces 2, so a debug level of 1 logs all but the
    // traces. LogError and LogLine do not come through here and log at every level.
    if (m_DebugLevel >= minimumLevel)
        LogStringMessage(FormatStringV(format, arguments), 0, kSourceFile, __LINE__, mode, nullptr);
}

void NetworkManager::NetworkError(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    NetworkLog(0, kLogError, format, arguments);
    va_end(arguments);
}

void NetworkManager::NetworkInfo(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    NetworkLog(1, kLogNotice, format, arguments);
    va_end(arguments);
}

void NetworkManager::NetworkWarning(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    NetworkLog(0, kLogNotice, format, arguments);
    va_end(arguments);
}

void NetworkManager::NetworkTrace(const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    NetworkLog(2, kLogNotice, format, arguments);
    va_end(arguments);
}

void NetworkManager::LogError(const std::string& text)
{
    LogStringMessage(text, 0, kSourceFile, __LINE__, kLogError, nullptr);
}

void NetworkManager::LogLine(const std::string& text)
{
    LogStringMessage(text, 0, kSourceFile, __LINE__, kLogNotice, nullptr);
}

void NetworkManager::SendScriptMessage(const MessageIdentifier& message, MessageData data) const
{
    // An empty std::function throws when called, so a manager without a sink drops its messages
    // instead.
    if (m_ScriptMessageSink)
        m_ScriptMessageSink(message, data);
}

bool NetworkManager::StartPeer(uint16_t slots, int listenPort)
{
    SocketBinding binding;
    binding.port = uint16_t(listenPort);
    return m_Peer->Start(slots, 1, &binding, 1);
}

// Fills in only the IP and leaves the port as configured. An address that already has an IP is
// kept without another lookup, and a failed lookup leaves the IP at 0, so the next call tries
// again.
bool NetworkManager::ResolveDefaultHost(PeerAddress& address, const std::string& host) const
{
    if (address.ip != 0)
        return true;
    const char* dotted = ResolveName(host.c_str());
    if (dotted == nullptr)
        return false;
    PeerAddress resolved;
    resolved.FromDotted(dotted);
    if (resolved.ip == UnassignedAddress.ip)
        return false;
    address.ip = resolved.ip;
    return true;
}

int NetworkManager::InitializeServer(int connections, int listenPort)
{
    // The false keeps the join password and the security layer, which are set up before the server
    // starts. InitializeSecurity in particular refuses to work on a running peer.
    Disconnect(200, false);
    m_MaxConnections = connections;
    // 32 connections give 34 slots. The clamp keeps the later narrowing to 16 bits from wrapping:
    // 65535 connections would need 65537 slots, which would become 1, but are held at 65535.
    const int slots = std::clamp(connections + int(kSpareSlots), 1, 65535);
    if (!StartPeer(uint16_t(slots), listenPort))
    {
        LogError("Failed to initialize network interface. Is the listen port already in use?");
        return -2;
    }
    // The limit counts players without the spare slots. With 32 connections, 32 of the 34 slots
    // can be taken by incoming players and two stay free for connections this peer opens itself.
    m_Peer->SetIncomingLimit(uint16_t(std::clamp(connections, 0, 65535)));
    m_PlayerID = 0;
    m_LastPlayerID = 0;
    m_GlobalSendingMask = kAllGroups;
    // The allocator is reset before the first batch is drawn, and that batch goes to player 0, the
    // server itself.
    m_ViewIDAllocator.Reset(ViewIDBatchAllocator::kDefaultBatchSize, m_MinimumAllocatableViewIDs, 0, -1);
    m_ViewIDAllocator.AllocateBatch(0);
    m_PeerType = kServer;
    if (m_DebugLevel > 0)
        LogLine("Running as server. Player ID is 0.");

    // Failing to reach the facilitator is logged but does not stop the server, which is already
    // listening. An existing connection to it is reused.
    if (m_UseNat && !m_Peer->HasConnection(m_FacilitatorAddress))
    {
        if (!ResolveDefaultHost(m_FacilitatorAddress, m_FacilitatorDefaultHost))
            LogError("Cannot resolve facilitator address, make sure you are connected to the internet before "
                     "initializing the server with NAT punchthrough enabled");
        else if (!m_Peer->Connect(HostOf(m_FacilitatorAddress).c_str(), m_FacilitatorAddress.port, nullptr, 0, 0))
            LogError("Failed to connect to NAT facilitator\n");
    }

    // Without a proxy the server is ready at this point and the scripts are told at once. With
    // one, no message is sent here, only the request to the proxy, and a failure of that is logged
    // while the result stays 0.
    if (!m_UseProxy)
    {
        SendScriptMessage(EngineMessages::kOnServerInitialized, MessageData::FromInt("NetworkPlayer", 0));
        return 0;
    }
    if (!ResolveDefaultHost(m_ProxyAddress, m_ProxyDefaultHost) ||
        !m_Peer->Connect(HostOf(m_ProxyAddress).c_str(), m_ProxyAddress.port,
                         reinterpret_cast<const uint8_t*>(m_ProxyPassword.data()), int(m_ProxyPassword.size()), 0))
        LogError(FormatString("Failed to connect to proxy server at %s.", m_ProxyAddress.ToString()));
    return 0;
}

// Unlike InitializeServer, this resets the security layer and the join password, so neither
// carries over from an earlier role as server.
int NetworkManager::Connect(const std::string& ip, int port, int listenPort, const std::string& password)
{
    Disconnect(200, true);
    if (!StartPeer(kClientSlots, listenPort))
    {
        LogError("Failed to initialize network connection before connecting.");
        return -2;
    }
    return ConnectStarted(ip, port, password);
}

// Needs a peer that is already running. The proxy takes precedence over NAT when both are enabled,
// and a direct connection is made only when both are off. A result of 0 means the request was
// sent, not that the server accepted it.
int NetworkManager::ConnectStarted(const std::string& ip, int port, const std::string& password)
{
    const auto* passwordBytes = reinterpret_cast<const uint8_t*>(password.data());
    if (m_UseProxy)
    {
        if (!ResolveDefaultHost(m_ProxyAddress, m_ProxyDefaultHost))
            LogError("Cannot resolve proxy address, make sure you are connected to the internet before connecting "
                     "to a server.");
        if (!m_Peer->Connect(HostOf(m_ProxyAddress).c_str(), m_ProxyAddress.port,
                             reinterpret_cast<const uint8_t*>(m_ProxyPassword.data()), int(m_ProxyPassword.size()), 0))
        {
            LogError(FormatString("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString()));
            return -2;
        }
        NetworkInfo("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString());
    }
    else if (!m_UseNat)
    {
        if (!m_Peer->Connect(ip.c_str(), uint16_t(port), passwordBytes, int(password.size()), 0))
        {
            LogError("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                     "existing connections.");
            return -3;
        }
    }
    else
    {
        if (!ResolveDefaultHost(m_FacilitatorAddress, m_FacilitatorDefaultHost))
            LogError("Cannot resolve facilitator address, make sure you are connected to the internet before "
                     "connecting to a server with NAT punchthrough enabled");
        if (!m_Peer->Connect(HostOf(m_FacilitatorAddress).c_str(), m_FacilitatorAddress.port, nullptr, 0, 0))
        {
            LogError(FormatString("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString()));
            return -2;
        }
        LogLine(FormatString("Sent connect request to facilitator at %s\n", m_FacilitatorAddress.ToString()));
    }
    // On these two routes the request went to the proxy or the facilitator, not to the game
    // server, so the target and its password are remembered. Disconnect clears both, so they have
    // to be stored after it has run.
    if (m_UseProxy || m_UseNat)
    {
        PeerAddress server;
        server.FromDotted(ip.c_str());
        server.port = uint16_t(port);
        m_ServerAddress = server;
        if (!password.empty())
            m_ConnectPassword = password;
    }
    if (m_DebugLevel > 0)
        LogLine("Running as client. No player ID set yet.");
    return 0;
}

// With several addresses it is not known which one answers, so each is probed and the connection
// itself is left for later. A result of 0 says only that no error occurred while probing; a single
// address skips the probing and goes to Connect.
int NetworkManager::ConnectToIPs(const std::vector<std::string>& ips, int port, int listenPort,
                                 const std::string& password)
{
    if (ips.size() == 1)
        return Connect(ips[0], port, listenPort, password);
    if (ips.empty())
    {
        LogError("Empty host IP list given in Connect\n");
        return -4;
    }
    // A fresh start, as Connect makes: the peer of an attempt just refused
    // still holds its slot, and a server answers no probe from it.
    Disconnect(200, true);
    // Stored after Disconnect, which would have cleared it.
    if (!password.empty())
        m_ConnectPassword = password;
    for (const std::string& ip : ips)
    {
        if (ip.empty())
            continue;
        // The peer is started at the first address that is not empty and serves the later ones
        // too. A list holding only empty strings therefore starts nothing and leaves no probe
        // pending.
        if (!m_Peer->IsRunning() && !StartPeer(kClientSlots, listenPort))
        {
            LogError("Failed to initialize network connection before connecting.");
            return -2;
        }
        m_Peer->Probe(ip.c_str(), uint16_t(port), true, 0);
        m_ConnectByPingPending = true;
        // Stamped anew for each probe, so the time counts from the last one sent.
        m_ConnectByPingStart = GetTime();
    }
    return 0;
}

void NetworkManager::Disconnect(int timeoutMilliseconds, bool resetParameters)
{
    // Read before ResetConnectionState sets the type to kDisconnected; read later, it would be
    // false each time and the scripts would never be told.
    const bool wasConnected = m_PeerType == kServer || m_PeerType == kClient;
    // Comes before the peer stops, because the host is registered over this same peer and its row
    // has to be withdrawn while the connection still stands.
    if (MasterServerInterface* master = GetMasterServer())
        master->OnNetworkDisconnect();
    // A negative timeout counts as 0. Converted directly, -1 would become 4294967295 milliseconds.
    m_Peer->Stop(uint32_t(std::max(timeoutMilliseconds, 0)), 0);
    if (resetParameters)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetJoinPassword(nullptr, 0);
    }
    ResetConnectionState();
    // Told once all is down: a script that serves or joins again from here
    // keeps what it starts, and its own call does not tell it again.
    if (wasConnected)
        SendScriptMessage(EngineMessages::kOnDisconnectedFromServer, MessageData::FromInt("NetworkDisconnection", 18));
}

// Clears what belongs to one connection. Settings such as the NAT and proxy switches, their
// addresses and the connection limit are left alone, so they survive a reconnect. Player ID -1
// means none is assigned, as 0 is the server's.
void NetworkManager::ResetConnectionState()
{
    m_Players.clear();
    m_RPCBuffer.clear();
    m_PeerType = kDisconnected;
    m_MessageQueueRunning = true;
    m_GlobalSendingMask = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = UnassignedAddress;
    m_ConnectPassword.clear();
    m_LastStateSendTime = -1.0;
    m_LastPlayerID = 0;
    m_PlayerID = -1;
    m_ConnectByPingPending = false;
    m_RelayPort = 0;
    m_UsedStateSlots.clear();
    m_ForeignViewCallers.clear();
    m_ForeignRemoveCallers.clear();
    // The views are told last, when the manager's own state already reads as disconnected.
    for (NetworkView* view : m_AllViews)
        view->OnDisconnected();
}

void NetworkManager::CloseConnection(int player, bool sendNotification)
{
    const NetworkPlayerRecord* record = FindPlayer(player);
    if (record == nullptr)
    {
        LogError("Couldn't close connection because the player is not connected.");
        return;
    }
    // Copied because the record points into m_Players, and the calls below may change that list.
    const PeerAddress address = record->address;
    m_Peer->CloseConnection(address, sendNotification, 0);
    // A connection dropped without a notification ends without a word from
    // the transport either: the server lets its player go here, and a client
    // is disconnected from its server.
    if (sendNotification)
        return;
    if (IsServer())
        PlayerLeaves(address);
    else if (IsClient())
        ServerConnectionEnded(MsgPeerClosed);
}

// The result points into m_Players and is good only until that list changes. Null means that no
// such player is connected.
const NetworkPlayerRecord* NetworkManager::FindPlayer(int player) const
{
    for (const NetworkPlayerRecord& record : m_Players)
    {
        if (record.playerID == player)
            return &record;
    }
    return nullptr;
}

const NetworkPlayerRecord* NetworkManager::FindPlayer(const PeerAddress& address) const
{
    for (const NetworkPlayerRecord& record : m_Players)
    {
        if (record.address == address)
            return &record;
    }
    return nullptr;
}

namespace
{
void SetBit(uint32_t& mask, int group, bool enabled)
{
    // Shifting a 32-bit value by a negative count or by 32 or more is undefined, so other groups
    // are ignored. Enabling group 3 sets the bit of value 8; disabling it in a mask of 10 leaves
    // 2.
    if (group < 0 || group > 31)
        return;
    if (enabled)
        mask |= 1u << group;
    else
        mask &= ~(1u << group);
}
} // namespace

// Changes the manager's own mask, not those in the player records. InitializeServer opens all
// groups and a disconnect closes them, so a change made here does not outlast the connection.
void NetworkManager::SetSendingGlobal(int group, bool enabled)
{
    SetBit(m_GlobalSendingMask, group, enabled);
}

NetworkPlayerRecord* NetworkManager::FindPlayerOrReport(int player, const char* error)
{
    for (NetworkPlayerRecord& record : m_Players)
    {
        if (record.playerID == player)
            return &record;
    }
    LogError(error);
    return nullptr;
}

void NetworkManager::SetSendingEnabled(int player, int group, bool enabled)
{
    NetworkPlayerRecord* record =
        FindPlayerOrReport(player, "SetSendingEnabled failed because the player is not connected.");
    if (record == nullptr)
        return;
    SetBit(record->sendingMask, group, enabled);
    NetworkInfo(enabled ? "Enabling sending group %d for player %d" : "Disabling sending group %d for player %d", group,
                player);
}

void NetworkManager::SetReceivingEnabled(int player, int group, bool enabled)
{
    NetworkPlayerRecord* record =
        FindPlayerOrReport(player, "SetReceivingEnabled failed because the player is not connected.");
    if (record != nullptr)
        SetBit(record->receivingMask, group, enabled);
}

int NetworkManager::SetMaxConnections(int connections)
{
    // -1 holds the players there are. The limit counts players only, as
    // InitializeServer's does: the spare slots are for the connections this
    // peer makes itself (master server, facilitator), which take none of it.
    if (connections == -1)
        connections = IsServer() ? int(m_Players.size()) : 0;
    // Only the value for the transport is clamped: 70000 sets a limit of 65535 there, while 70000
    // is stored and returned.
    m_Peer->SetIncomingLimit(uint16_t(std::clamp(connections, 0, 65535)));
    m_MaxConnections = connections;
    return m_MaxConnections;
}

void NetworkManager::SetUseNat(bool enabled)
{
    // Keeps a repeated call from adding the plug-in to the peer a second time.
    if (enabled == m_UseNat)
        return;
    m_UseNat = enabled;
    if (enabled)
    {
        // Created on first use and kept when NAT is switched off, so switching it on again adds
        // the same object.
        if (m_NatPlugin == nullptr)
            m_NatPlugin = std::make_unique<NatPlugin>(false);
        m_Peer->AddPlugin(m_NatPlugin.get());
    }
    else if (m_NatPlugin != nullptr)
    {
        m_Peer->RemovePlugin(m_NatPlugin.get());
    }
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    m_Peer->SetJoinPassword(reinterpret_cast<const uint8_t*>(password.data()), int(password.size()));
}

// Asks twice: the call without a buffer yields the length, the next one fills a string of that
// size. The length is held at 0 or above because a negative one would turn into a huge size_t.
std::string NetworkManager::GetIncomingPassword() const
{
    int length = 0;
    m_Peer->GetJoinPassword(nullptr, length);
    std::string password(size_t(std::max(length, 0)), '\0');
    m_Peer->GetJoinPassword(reinterpret_cast<uint8_t*>(password.data()), length);
    password.resize(size_t(std::max(length, 0)));
    return password;
}

// Has to be called before InitializeServer, which keeps the setting. Connect and ConnectToIPs turn
// it off again through their Disconnect.
void NetworkManager::InitializeSecurity()
{
    if (m_Peer->IsRunning())
    {
        LogError("You may not be connected when initializing security layer.");
        return;
    }
    m_Peer->EnableSecurity(nullptr, nullptr, nullptr, nullptr);
}

int NetworkManager::GetConnectionPlayerIDs(std::vector<int>& outIDs) const
{
    outIDs.clear();
    for (const NetworkPlayerRecord& record : m_Players)
        outIDs.push_back(record.playerID);
    return int(outIDs.size());
}

std::string NetworkManager::GetIPAddress(int player) const
{
    // For a server behind a proxy, player -2 stands for the relayed endpoint: the proxy's address
    // here and m_RelayPort in GetPort. An unknown player yields an empty string here and port 0
    // there.
    if (player == -2 && IsServer() && m_UseProxy)
        return HostOf(m_ProxyAddress);
    const NetworkPlayerRecord* record = FindPlayer(player);
    if (record == nullptr || record->address == UnassignedAddress)
        return std::string();
    return HostOf(record->address);
}

int NetworkManager::GetPort(int player) const
{
    if (player == -2 && IsServer() && m_UseProxy)
        return m_RelayPort;
    const NetworkPlayerRecord* record = FindPlayer(player);
    if (record == nullptr || record->address == UnassignedAddress)
        return 0;
    return record->address.port;
}

std::string NetworkManager::GetExternalIP() const
{
    return HostOf(m_Peer->GetAddressSeenBy(UnassignedAddress));
}

int NetworkManager::GetInternalPort() const
{
    if (!m_Peer->IsRunning())
        return 0;
    return m_Peer->GetLocalBinding(UnassignedAddress).port;
}

int NetworkManager::GetLastPing(int player) const
{
    const NetworkPlayerRecord* record = FindPlayer(player);
    return m_Peer->GetLastPing(record != nullptr ? record->address : UnassignedAddress);
}

// Disconnects first, so the plug-in and the connection tester are removed after the peer has
// stopped. The service addresses go back to IP 0, which makes ResolveDefaultHost look the
// facilitator and proxy up afresh on their next use.
void NetworkManager::ShutdownOnQuit()
{
    Disconnect(100, true);
    SetMinimumAllocatableViewIDs(ViewIDBatchAllocator::kDefaultMinimumFreeIDs);
    SetUseNat(false);
    m_FacilitatorAddress = {0, kFacilitatorPort};
    m_ConnectionTesterAddress = {0, kConnectionTesterPort};
    m_ConnectionTester.reset();
    m_ConnectionTestResult = -1;
    m_MaxConnections = 0;
    m_Pings.Terminate();
    m_ProxyAddress = {0, kProxyPort};
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

double GetNetworkTime()
{
    return double(GetTime()) / 1000.0;
}

// Turns a 32-bit millisecond stamp into seconds on the GetNetworkTime scale. With the clock at
// 5000, a stamp of 4800 has an age of 200 and gives 4.8.
double StampToNetworkTime(uint32_t stamp)
{
    const uint32_t now = GetTime();
    // The unsigned difference read as signed survives the clock's wrap: now 1000 and stamp
    // 4294967000 give an age of 1296 and a time of -0.296, just before now. A stamp slightly ahead
    // gets a negative age. This holds for distances below 2^31 milliseconds, about 24 days.
    const int32_t age = int32_t(now - stamp);
    return (double(now) - double(age)) / 1000.0;
}

MasterServerInterface* NetworkManager::GetMasterServer() const
{
    // An interface set on this manager goes before the global one. The result can be null, which
    // callers check.
    return m_MasterServer != nullptr ? m_MasterServer : GetMasterServerInterface();
}

NetworkManager* GetNetworkManager()
{
    return ObjectCast<NetworkManager>(GetManager(kNetworkManagerSlot));
}
