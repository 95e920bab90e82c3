#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Network/HostData.h"
#include "Runtime/Transport/HostTablePlugin.h"
#include "Runtime/Transport/Table.h"

#include <array>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class MessageIdentifier;
class NetworkManager;
class TransportPeer;
struct TransportPacket;

// The client of a master server, which keeps a table of running hosts per
// game type (manager slot 16). A server registers its row over the network
// manager's own peer, so the master server sees the game's address and port,
// and keeps it fresh every update-rate seconds; host lists are asked for
// over a peer of this interface's own, started on demand and stopped after
// 20 idle seconds. Outcomes reach the scripts as "OnMasterServerEvent",
// "OnFailedToConnectToMasterServer" and "OnDisconnectedFromMasterServer".
// Main thread only.
class MasterServerInterface : public GlobalGameManager
{
    KORVA_SERIALIZED_CLASS(MasterServerInterface, GlobalGameManager)
public:
    static constexpr uint16_t kDefaultPort = 23456;
    static constexpr int kDefaultUpdateRate = 10;
    static constexpr uint64_t kQueryPeerIdleSeconds = 20;
    static constexpr int kHostRowCells = 8;

    using ScriptMessageSink = std::function<void(const MessageIdentifier&, MessageData)>;

    explicit MasterServerInterface(ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    std::vector<HostData> PollHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    void SendHostUpdate();

    // A packet from the master server that arrived on the network manager's
    // peer; the query peer's packets are taken by NetworkUpdate.
    void HandlePacket(TransportPacket& packet) { HandlePacketFrom(packet, false); }
    // The network manager's dispatch: its connection to the master server
    // failed (14) or ended (18, 19), or the master server moved its host
    // updates elsewhere (201).
    void OnHostConnectionFailed();
    void OnHostConnectionLost();
    void RedirectHostUpdates(TransportPacket& packet);
    // The network manager disconnects: the row goes and the query peer stops.
    void OnNetworkDisconnect();
    // The network manager goes away: its peer no longer carries our plug-in.
    void ForgetNetworkManager(NetworkManager& manager);

    // Once a frame, after the network manager's update.
    void NetworkUpdate();
    void ShutdownOnQuit();

    // The master server's address; the default host is resolved on first
    // use while the address is unset (IP 0).
    PeerAddress GetMasterServerAddress();
    void SetMasterServerAddress(const PeerAddress& address);
    void SetDefaultHost(std::string host) { m_DefaultHost = std::move(host); }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    int GetHostIdentifier() const { return m_HostIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    const std::string& GetGameType() const { return m_GameType; }
    const std::string& GetGameName() const { return m_GameName; }
    const std::string& GetComment() const { return m_Comment; }

    // The manager whose peer registers the host: slot 15 unless one is set
    // (tests run several in one process).
    void SetNetworkManager(NetworkManager* manager) { m_Network = manager; }
    void SetScriptMessageSink(ScriptMessageSink sink) { m_ScriptMessageSink = std::move(sink); }
    TransportPeer& GetQueryPeer() { return *m_QueryPeer; }

private:
    NetworkManager* GetNetwork() const;
    void HandlePacketFrom(TransportPacket& packet, bool fromQueryPeer);
    void HandleConnected(const PeerAddress& sender, bool fromQueryPeer);
    void HandleHostList(const TransportPacket& packet);
    void HandleQueryRedirect(const TransportPacket& packet);
    // The two addresses of a redirect (201); false, reported, when cut short.
    bool ReadRedirect(const TransportPacket& packet, PeerAddress& outMaster, PeerAddress& outFacilitator) const;
    bool ResolveAddress();
    // Starts the query peer when needed and connects it; false (reported)
    // when it cannot.
    bool ConnectQueryPeer();
    bool ConnectNetworkPeer(const char* internalError);
    void SendQuery();
    // Sets the row's cells anew when any of them changed; false when the
    // row is the same or this host's addresses cannot be read.
    bool RebuildHostRow(bool& outChanged);
    bool SendHostRow(bool asNewRow);
    void StopQueryPeer(uint32_t waitMilliseconds);
    // Pending work, the registered flag, the identifier and the sent row.
    void ForgetRegistration();
    void DetachRegistrationPlugin();

    void Error(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void Info(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void Log(int minimumLevel, uint32_t mode, const char* format, va_list arguments) const;
    void SendScriptMessage(const MessageIdentifier& message, int value) const;

    TransportPeer* m_QueryPeer = nullptr;
    HostTablePlugin m_QueryPlugin;
    HostTablePlugin m_RegistrationPlugin;
    bool m_RegistrationPending = false;
    bool m_QueryPending = false;
    bool m_HostUpdatePending = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int m_HostIdentifier = -1;
    bool m_Registered = false;
    uint64_t m_RegistrationTime = 0;
    PeerAddress m_MasterServerAddress = {0, kDefaultPort};
    std::string m_DefaultHost = "127.0.0.1";
    int m_UpdateRate = kDefaultUpdateRate;
    std::array<TableCell, kHostRowCells> m_HostRow;
    bool m_DedicatedServer = false;
    uint64_t m_LastQueryTime = 0;
    NetworkManager* m_Network = nullptr;
    ScriptMessageSink m_ScriptMessageSink;
};

MasterServerInterface* GetMasterServerInterface();
