#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/Ping.h"
#include "Runtime/Network/SenderLogLimit.h"
#include "Runtime/Network/ViewIDBatchAllocator.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/GUID.h"
#include "Runtime/Transport/BitBuffer.h"

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Component;
class ConnectionTester;
class GameObject;
class MasterServerInterface;
struct InstantiatePayload;
class MessageIdentifier;
class NatPlugin;
class NetworkView;
struct NetworkMessageInfo;
class TransportPeer;
struct TransportPacket;

enum PeerRole : int
{
    kDisconnected = 0,
    kServer = 1,
    kClient = 2,
};

// One connected player. The server is player 0, clients get 1, 2, 3 ... in
// the order they join; on a client the list holds only the server.
struct NetworkPlayerRecord
{
    int32_t playerID = -1;
    int32_t stateSlot = -1;
    PeerAddress address = UnassignedAddress;
    uint32_t receivingMask = 0xFFFFFFFF;
    uint32_t sendingMask = 0xFFFFFFFF;
    bool disconnecting = false;
    bool proxied = false;
};

struct GUIDLess
{
    bool operator()(const GUID& a, const GUID& b) const
    {
        for (int i = 0; i < 4; ++i)
        {
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        }
        return false;
    }
};

// Runs a multi-player game (manager slot 15): owns the transport peer,
// starts it as a server or a client, keeps the connected players, takes
// every received packet once a frame and handles it by its message id, and
// tells the game's scripts about connections through messages to every game
// object. Main thread only; the peer's thread and the ping worker reach it
// only through the peer's queues and the pings' locks.
class NetworkManager : public GlobalGameManager
{
    KORVA_SERIALIZED_CLASS(NetworkManager, GlobalGameManager)
public:
    static constexpr float kDefaultSendrate = 15.0f;
    static constexpr uint16_t kFacilitatorPort = 50001;
    static constexpr uint16_t kConnectionTesterPort = 10735;
    static constexpr uint16_t kProxyPort = 10736;
    // Connect-by-ping gives up after this long without a reply.
    static constexpr uint32_t kConnectByPingMilliseconds = 5000;

    // Where script messages go; every active game object by default. Tests
    // running two managers in one process give each its own.
    using ScriptMessageSink = std::function<void(const MessageIdentifier&, MessageData)>;

    explicit NetworkManager(ObjectCreationMode mode);
    ~NetworkManager() override;

    // Rebuilds the prefab-to-asset map from m_AssetToPrefab.
    void AfterLoad(AfterLoadMode mode) override;

    // 0, or -2 when the peer cannot start.
    int InitializeServer(int connections, int listenPort);
    // 0; -2 when the peer or the first connection fails; -3 when the peer
    // refuses a direct connection.
    int Connect(const std::string& ip, int port, int listenPort, const std::string& password);
    // As Connect for one address; with several, probes each and connects to
    // the first that answers. -4 for an empty list.
    int ConnectToIPs(const std::vector<std::string>& ips, int port, int listenPort, const std::string& password);
    void Disconnect(int timeoutMilliseconds, bool resetParameters = true);
    void CloseConnection(int player, bool sendNotification);

    // Groups are 0-31; out-of-range groups change nothing.
    void SetSendingGlobal(int group, bool enabled);
    void SetSendingEnabled(int player, int group, bool enabled);
    void SetReceivingEnabled(int player, int group, bool enabled);
    uint32_t GetGlobalSendingMask() const { return m_GlobalSendingMask; }
    const NetworkPlayerRecord* FindPlayer(int player) const;
    const NetworkPlayerRecord* FindPlayer(const PeerAddress& address) const;

    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetLevelPrefix(int prefix) { m_LevelPrefix = prefix; }
    int GetLevelPrefix() const { return m_LevelPrefix; }
    // The players a server takes; -1 takes the players it has now.
    int SetMaxConnections(int connections);
    int GetMaxConnections() const { return m_MaxConnections; }
    void SetUseNat(bool enabled);
    bool GetUseNat() const { return m_UseNat; }
    void SetIncomingPassword(const std::string& password);
    std::string GetIncomingPassword() const;
    void InitializeSecurity();
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetSendrate(float rate) { m_Sendrate = rate; }
    float GetSendrate() const { return m_Sendrate; }
    // Also the running allocator's minimum: the next batch decision uses it.
    void SetMinimumAllocatableViewIDs(int count)
    {
        m_MinimumAllocatableViewIDs = count;
        m_ViewIDAllocator.SetMinimumFreeIDs(count);
    }
    int GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }

    // The facilitator's and the proxy's hosts when their addresses are
    // unset; this host unless a setting names another.
    void SetFacilitatorDefaultHost(std::string host) { m_FacilitatorDefaultHost = std::move(host); }
    void SetProxyDefaultHost(std::string host) { m_ProxyDefaultHost = std::move(host); }
    void SetFacilitatorAddress(const PeerAddress& address) { m_FacilitatorAddress = address; }
    void SetProxyAddress(const PeerAddress& address) { m_ProxyAddress = address; }
    // As stored: unset (IP 0) until set or first used.
    const PeerAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetUseProxy(bool enabled) { m_UseProxy = enabled; }
    bool GetUseProxy() const { return m_UseProxy; }
    void SetProxyPassword(std::string password) { m_ProxyPassword = std::move(password); }
    const std::string& GetProxyPassword() const { return m_ProxyPassword; }
    // A new tester endpoint: the tester forgets its result and so does
    // this manager.
    void SetConnectionTesterAddress(const PeerAddress& address);
    // As set: unset (IP 0) until a script or a test names one.
    const PeerAddress& GetConnectionTesterAddress() const { return m_ConnectionTesterAddress; }
    void SetConnectionTesterDefaultHost(std::string host) { m_ConnectionTesterDefaultHost = std::move(host); }
    // The stored result unless it is undetermined or an error, or a test is
    // forced; else the tester's answer to starting one (-1 while it runs).
    int TestConnection(bool forceNAT, bool forceTest);
    int GetConnectionTestResult() const { return m_ConnectionTestResult; }
    // Null until the first test or tester address.
    ConnectionTester* GetConnectionTester() { return m_ConnectionTester.get(); }
    // With resolve, an unset address takes the default host's IP.
    PeerAddress GetFacilitatorAddress(bool resolve);
    // Leaves the current facilitator for the new one, reconnecting when
    // this peer was connected to the old one.
    void ChangeFacilitator(const PeerAddress& address);
    uint16_t GetRelayPort() const { return m_RelayPort; }
    // This host's own address is the one on its route towards this address
    // (no datagram goes there): any address outside the host's own networks
    // reaches the default route.
    static constexpr const char* kDefaultLocalIPRouteTarget = "192.0.2.1";
    void SetLocalIPRouteTarget(std::string dotted) { m_LocalIPRouteTarget = std::move(dotted); }
    const std::string& GetLocalIPRouteTarget() const { return m_LocalIPRouteTarget; }
    // The master server this manager's dispatch recognises; the master
    // server link sets them.
    void SetMasterServerAddress(const PeerAddress& address) { m_MasterServerAddress = address; }
    void SetPreviousMasterServerAddress(const PeerAddress& address) { m_PreviousMasterServerAddress = address; }
    void SetPreviousFacilitatorAddress(const PeerAddress& address) { m_PreviousFacilitatorAddress = address; }
    // The master server link this manager hands master server traffic to:
    // slot 16 unless one is set (tests run several in one process).
    void SetMasterServerInterface(MasterServerInterface* master) { m_MasterServer = master; }
    MasterServerInterface* GetMasterServer() const;

    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    PeerRole GetPeerType() const { return m_PeerType; }
    int GetPlayerID() const { return m_PlayerID; }
    int GetConnectionCount() const { return int(m_Players.size()); }
    int GetConnectionPlayerIDs(std::vector<int>& outIDs) const;
    std::string GetIPAddress(int player) const;
    int GetPort(int player) const;
    std::string GetExternalIP() const;
    int GetInternalPort() const;
    int GetLastPing(int player) const;
    PeerAddress GetServerAddress() const { return m_ServerAddress; }
    bool IsConnectByPingPending() const { return m_ConnectByPingPending; }
    // When the last state pass ran, in network time; -1 before the first.
    double GetLastStateSendTime() const { return m_LastStateSendTime; }

    // A new allocated view id, asking the server for more batches when the
    // free ids fall below the minimum; unassigned when none is free.
    NetworkViewID AllocateViewID();
    int GetViewIDOwner(const NetworkViewID& id) const { return m_ViewIDAllocator.FindOwner(id); }
    // Unconnected, both the owner lookup and the player id are -1: a view id
    // is only ever ours when it has a real owner.
    bool IsViewIDMine(const NetworkViewID& id) const
    {
        const int owner = GetViewIDOwner(id);
        return owner >= 0 && owner == m_PlayerID;
    }
    const ViewIDBatchAllocator& GetViewIDAllocator() const { return m_ViewIDAllocator; }

    // Once a frame: takes and handles every received packet, starts the next
    // queued ping and runs the state pass.
    void NetworkUpdate();
    // At quit: disconnects and puts every setting back to its default.
    void ShutdownOnQuit();

    void StartPing(std::shared_ptr<Ping> ping) { m_Pings.Start(std::move(ping)); }
    PingQueue& GetPingQueue() { return m_Pings; }

    TransportPeer& GetPeer() { return *m_Peer; }
    void SetScriptMessageSink(ScriptMessageSink sink) { m_ScriptMessageSink = std::move(sink); }

    // The packet being handled; null outside NetworkUpdate's loop.
    const TransportPacket* GetCurrentPacket() const { return m_Packet; }

    // Handling of one received packet, as NetworkUpdate does for each; false
    // when the handler ended the frame's dispatch.
    bool DispatchPacket(TransportPacket& packet);

    const std::map<GUID, PPtr<GameObject>, GUIDLess>& GetAssetToPrefab() const { return m_AssetToPrefab; }
    // For tools writing a game's settings (the player reads the map from
    // them) and for managers made in code: the lookup by prefab is rebuilt as
    // loading does.
    void SetAssetToPrefab(std::map<GUID, PPtr<GameObject>, GUIDLess> prefabs);
    // The asset a prefab that may be network-instantiated stands for; null
    // for any other object.
    const GUID* FindAssetOfPrefab(InstanceID prefab) const
    {
        const auto found = m_PrefabToAsset.find(prefab);
        return found != m_PrefabToAsset.end() ? &found->second : nullptr;
    }

    // Makes a copy of a listed prefab (a game object, or a component of one)
    // here and on every other peer, its views under freshly allocated ids;
    // the server keeps the call for players who join later. The local copy:
    // the game object, or the copied component when `prefab` is a component;
    // null, with an error, when nothing was made.
    Object* Instantiate(Object* prefab, const Vector3f& position, const Quaternionf& rotation, int group);
    // Destroys the view's game object here and on the other peers. A buffered
    // instantiation of it stays in the buffer.
    void DestroyByViewID(const NetworkViewID& id);
    // Destroys every view whose id the player owns; a client only its own.
    void DestroyPlayerObjects(int player);
    // For tests without scripts: hands "OnNetworkInstantiate" to one
    // component of a fresh copy instead of calling its script.
    using InstantiateReceiver = std::function<void(Component& component, const NetworkMessageInfo& info)>;
    void SetInstantiateReceiver(InstantiateReceiver receiver) { m_InstantiateReceiver = std::move(receiver); }

    const std::vector<NetworkPlayerRecord>& GetPlayers() const { return m_Players; }

    // The views: every one from its first joining until it is destroyed, and
    // the enabled ones in the synchronised or the unsynchronised list.
    void RegisterView(NetworkView& view);
    void UnregisterView(NetworkView& view);
    void ListView(NetworkView& view, bool synchronised);
    void UnlistView(NetworkView& view);
    // The enabled view with the id; null, with an error, when there is none.
    NetworkView* ViewIDToNetworkView(const NetworkViewID& id) const;

    // Script calls. An arriving call for a view runs on the scripts of its
    // game object. A receiver set here stands in for the scripts (tests of
    // the native paths): it gets the call with the arguments positioned at
    // their first bit and answers false when nobody has the method.
    using RPCReceiver =
        std::function<bool(NetworkView& view, const char* name, BitBuffer& arguments, const NetworkMessageInfo& info)>;
    void SetRPCReceiver(RPCReceiver receiver) { m_RPCReceiver = std::move(receiver); }
    // Lets the other peers call the script method `name` here.
    void RegisterRPC(const char* name);
    // `stream` is the whole payload: view id, mode and arguments.
    void SendRPC(const char* name, int mode, const BitBuffer& stream, const NetworkViewID& id, int group);
    void BroadcastRPC(const char* name, const BitBuffer& stream, const PeerAddress& excluded, const uint32_t* time,
                      int group);
    void SendRPCToPlayer(const char* name, const PeerAddress& target, const BitBuffer& stream, int group);
    void BufferRPC(const char* name, int player, const NetworkViewID& id, int group, const BitBuffer& stream);
    // Player -1 and the unassigned view id stand for every one.
    void RemoveRPCs(int player, const NetworkViewID& id, uint32_t groupMask);
    size_t GetBufferedRPCCount() const { return m_RPCBuffer.size(); }
    // Runs a call locally, as if it had arrived from `sender`.
    bool DeliverRPC(NetworkView& view, const char* name, BitBuffer& arguments, const NetworkMessageInfo& info);

private:
    friend class ConnectionTester;
    friend struct NetworkManagerProcedureCalls;
    friend class NetworkView;

    // Logging in this manager's channel: errors and warnings unless the
    // debug level is below 0, info from level 1, trace from level 2.
    void NetworkError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void NetworkInfo(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void NetworkTrace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void NetworkWarning(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    // "... %d from %s" with the id and the sender, as an error.
    void ReportUnhandled(const char* format, int id, const PeerAddress& sender) const;
    void NetworkLog(int minimumLevel, uint32_t mode, const char* format, va_list arguments) const;
    static void LogError(const std::string& text);
    static void LogLine(const std::string& text);
    void SendScriptMessage(const MessageIdentifier& message, MessageData data = MessageData()) const;

    NetworkPlayerRecord* FindPlayerOrReport(int player, const char* error);
    bool StartPeer(uint16_t slots, int listenPort);
    // Steps 3-7 of Connect, towards a known address.
    int ConnectStarted(const std::string& ip, int port, const std::string& password);
    bool ResolveDefaultHost(PeerAddress& address, const std::string& host) const;
    void ResetConnectionState();

    // The dispatch table's handlers.
    void HandleRpcCall(TransportPacket& packet);
    // 74 from `sender`; `data` starts at the message's time stamp or id.
    void HandleRemoveRPCs(const uint8_t* data, int length, const PeerAddress& sender);
    // The one procedure behind every script method name.
    void ReceiveRPC(const char* name, const uint8_t* data, int bitLength, const PeerAddress& sender, uint32_t time);
    void RelayRPCToPlayer(const char* name, BitBuffer& stream, const NetworkViewID& id);
    void SendBufferedRPCs(const NetworkPlayerRecord& player);
    // One call, directly or through the proxy when the target is proxied.
    bool CallPlayer(const char* name, const BitBuffer& stream, const NetworkPlayerRecord& player, const uint32_t* time);
    // 80: the proxy's answer to this server's request for a relay port.
    void HandleProxyServerInit(TransportPacket& packet);
    // The stored tester endpoint or the one the tester resolved.
    bool IsConnectionTester(const PeerAddress& address) const;
    bool HandleConnectionAccepted(TransportPacket& packet);
    void HandleJoinFailed(TransportPacket& packet);
    bool HandleClientJoined(TransportPacket& packet);
    void HandleConnectionLost(TransportPacket& packet);
    void HandleConnectFailure(int code, const char* text);
    void HandleProbeReply(TransportPacket& packet);
    void HandleNatFailure(TransportPacket& packet, uint8_t id);
    void HandleRelayed(TransportPacket& packet);
    // 68 to 70 and 200 to 202: the master server link's, from the master
    // server only.
    void HandleMasterServerMessage(TransportPacket& packet, uint8_t id);
    // `stream` stands at the client's protocol version.
    void HandleClientInitRequest(TransportPacket& packet, BitBuffer& stream, const PeerAddress& proxiedAddress);
    void HandleClientInit(TransportPacket& packet);
    void PlayerLeaves(const PeerAddress& address);
    // A client's connection to its server ended (a transport code): it is
    // disconnected, then its scripts are told.
    void ServerConnectionEnded(int disconnection);
    // A refusal of our join: by the remote system, the proxy, or the server
    // behind the proxy.
    void HandleWrongPassword(const TransportPacket& packet);
    // Tells a proxied client, through the proxy, that it cannot join.
    void RefuseProxiedJoin(const PeerAddress& client);
    int TakeStateSlot();
    // Handlers that later subsystems provide (state, buffered calls, the
    // master server, the proxy's answer); until then the message is logged
    // as unhandled.
    void HandleLaterSubsystem(TransportPacket& packet, uint8_t id);
    void CheckConnectByPingTimeout();
    // With info logging on, tells at most once a second how many joins,
    // datagrams from banned addresses and bad datagrams the peer refused.
    void ReportRefusals();
    void RunStatePass();
    // 71 and 72: a view's state from its owner (or the server); `data`
    // starts at the message's time stamp or id.
    void HandleStateUpdate(const uint8_t* data, int length, const PeerAddress& sender);
    void SendViewStates();
    // Tells every view about a new player's state slot.
    void OnStateSlotTaken(int slot, bool appended);
    // At destruction: the views no longer have this manager.
    void ForgetViews();

    // Network instantiation and destruction, sent and received as the
    // transport procedures "__RPCNetworkInstantiate" and "__RPCNetworkDestroy".
    void OnNetworkInstantiate(const uint8_t* data, int bitLength, const PeerAddress& sender, uint32_t time);
    void OnNetworkDestroy(const uint8_t* data, int bitLength, const PeerAddress& sender, uint32_t time);
    // The copy a checked payload describes, made here as if `sender` had
    // asked at `time` (milliseconds).
    Object* InstantiateLocally(const InstantiatePayload& payload, const PeerAddress& sender, uint32_t time);
    // "OnNetworkInstantiate" to the scripts of a fresh copy, depth first,
    // components before children.
    void CallOnNetworkInstantiate(GameObject& copy, const NetworkMessageInfo& info);
    // The one place a component is handed "OnNetworkInstantiate".
    void DeliverOnNetworkInstantiate(Component& component, const NetworkMessageInfo& info);
    // The enabled view with the id, or null; nothing is logged.
    NetworkView* FindView(const NetworkViewID& id) const;
    // On the server: whether `sender` is the player who owns every one of
    // the ids, as it must be to instantiate or destroy views under them. A
    // refusal is logged once per sender.
    bool SenderOwnsViews(const PeerAddress& sender, const std::vector<NetworkViewID>& ids, const char* call);

    // The transport procedures for view id batches.
    void OnRequestViewIDBatch(const PeerAddress& sender);
    void OnReceiveViewIDBatch(const uint8_t* data, int bitLength, const PeerAddress& sender);

    bool m_MessageQueueRunning = true;
    float m_Sendrate = kDefaultSendrate;
    double m_LastStateSendTime = -1.0;
    PeerRole m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_LastPlayerID = 0;
    int m_MinimumAllocatableViewIDs = ViewIDBatchAllocator::kDefaultMinimumFreeIDs;
    TransportPeer* m_Peer = nullptr;
    TransportPacket* m_Packet = nullptr;
    int m_LevelPrefix = 0;
    BitBuffer m_Stream;
    PeerAddress m_ServerAddress = UnassignedAddress;
    std::string m_ConnectPassword;
    std::vector<NetworkPlayerRecord> m_Players;
    // Calls a server keeps for players who join later, in arrival order.
    struct BufferedRPC
    {
        std::string name;
        int player = -1;
        NetworkViewID viewID;
        int group = 0;
        std::vector<uint8_t> payload;
        int bits = 0;
    };
    std::vector<BufferedRPC> m_RPCBuffer;
    RPCReceiver m_RPCReceiver;
    InstantiateReceiver m_InstantiateReceiver;
    int m_DebugLevel = 0;
    ViewIDBatchAllocator m_ViewIDAllocator;
    uint32_t m_GlobalSendingMask = 0;
    bool m_UseNat = false;
    std::unique_ptr<NatPlugin> m_NatPlugin;
    PeerAddress m_FacilitatorAddress = {0, kFacilitatorPort};
    bool m_ConnectByPingPending = false;
    uint32_t m_ConnectByPingStart = 0;
    PeerAddress m_MasterServerAddress = UnassignedAddress;
    PeerAddress m_PreviousMasterServerAddress = UnassignedAddress;
    PeerAddress m_PreviousFacilitatorAddress = UnassignedAddress;
    MasterServerInterface* m_MasterServer = nullptr;
    // One entry per state slot; slot 0 is the server's on a client.
    std::vector<bool> m_UsedStateSlots;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    int m_ConnectionTestResult = -1;
    PeerAddress m_ConnectionTesterAddress = {0, kConnectionTesterPort};
    int m_MaxConnections = 0;
    PingQueue m_Pings;
    PeerAddress m_ProxyAddress = {0, kProxyPort};
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    uint32_t m_LastRefusalReport = 0;
    // Datagrams a connection's layer rejected, logged at most once a second
    // per connection: its remote system decides how many there are.
    SenderLogLimit m_TamperLog;
    // Senders whose calls on views of others were refused and logged.
    std::set<PeerAddress> m_ForeignViewCallers;
    // Clients whose requests to remove others' buffered calls were refused
    // and logged.
    std::set<PeerAddress> m_ForeignRemoveCallers;
    uint64_t m_ReportedRefusals[3] = {0, 0, 0};
    std::string m_FacilitatorDefaultHost = "127.0.0.1";
    std::string m_ProxyDefaultHost = "127.0.0.1";
    std::string m_ConnectionTesterDefaultHost = "127.0.0.1";
    std::string m_LocalIPRouteTarget = kDefaultLocalIPRouteTarget;
    std::map<GUID, PPtr<GameObject>, GUIDLess> m_AssetToPrefab;
    std::map<InstanceID, GUID> m_PrefabToAsset;
    ScriptMessageSink m_ScriptMessageSink;
    std::vector<NetworkView*> m_AllViews;
    std::vector<NetworkView*> m_SynchronisedViews;
    // Counts views leaving the lists, so a state pass knows when a script
    // took views out of the copy it walks.
    uint64_t m_ViewsUnlisted = 0;
    std::vector<NetworkView*> m_UnsynchronisedViews;
};

NetworkManager* GetNetworkManager();
// The transport clock in seconds: the time every peer's time stamps are
// converted to.
double GetNetworkTime();
// A message's time stamp, already moved to this peer's clock, in seconds of
// network time. The stamp counts milliseconds modulo 2^32 and is read as the
// nearer of its meanings: a stamp that lands before this process's clock
// began (a call sent as a client joins, its clock only just started, moved
// by an estimate of the two clocks' difference) reads as negative seconds,
// not as seven weeks ahead.
double StampToNetworkTime(uint32_t stamp);
