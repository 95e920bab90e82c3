#pragma once

#include "PlatformDependent/Sockets/LocalAddresses.h"
#include "PlatformDependent/Sockets/SocketWaiter.h"
#include "PlatformDependent/Sockets/Sockets.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Transport/BanList.h"
#include "Runtime/Transport/ConnectionSecurity.h"
#include "Runtime/Transport/DeliveryHook.h"
#include "Runtime/Transport/DeliverySignal.h"
#include "Runtime/Transport/HuffmanTree.h"
#include "Runtime/Transport/QueuedByteCount.h"
#include "Runtime/Transport/RemoteSlot.h"
#include "Runtime/Transport/SpscQueue.h"
#include "Runtime/Transport/TransportPeer.h"

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

// The transport peer over UDP sockets. Besides the peer's interface it can
// run without its thread: StartStepped binds the sockets and RunCycle then
// does one pass of the update thread's work on the caller's thread, so tests
// and the fuzzer step a peer on their own clock.
class UdpTransportPeer final : public TransportPeer, private DatagramReceiver, private DeliveryHook
{
public:
    static constexpr int64_t kDefaultReceiveQueueLimit = int64_t(64) << 20;
    static constexpr size_t kThreadStackBytes = size_t(2) << 20;

    UdpTransportPeer();
    ~UdpTransportPeer() override;
    UdpTransportPeer(const UdpTransportPeer&) = delete;
    UdpTransportPeer& operator=(const UdpTransportPeer&) = delete;

    bool Start(uint16_t maxSlots, int sleepMilliseconds, const SocketBinding* bindings, int bindingCount) override;
    void Stop(uint32_t waitMilliseconds, int channel) override;
    bool IsRunning() const override { return m_Running.load(std::memory_order_acquire); }

    void EnableSecurity(const uint8_t* publicExponent, const uint8_t* modulus, const uint8_t* primeP,
                        const uint8_t* primeQ) override;
    void DisableSecurity() override;
    // Renews the cookie secret at once, as its expiry would; only while
    // stepped (for tests).
    void RenewCookieSecret() { m_Security.RenewSecret(m_Now); }
    const ConnectionSecurity& GetSecurity() const { return m_Security; }

    void SetIncomingLimit(uint16_t limit) override { m_IncomingLimit.store(limit); }
    uint16_t GetIncomingLimit() const override { return m_IncomingLimit.load(); }
    void SetJoinPassword(const uint8_t* bytes, int length) override;
    void GetJoinPassword(uint8_t* buffer, int& ioLength) const override;

    bool Connect(const char* host, uint16_t port, const uint8_t* password, int passwordLength,
                 int socketIndex) override;
    void CloseConnection(const PeerAddress& address, bool notify, int channel) override;

    uint16_t CountActiveSlots() const override;
    uint16_t GetSlotCount() const override { return m_SlotCount; }
    void ListConnections(PeerAddress* addresses, int& ioCount) const override;
    bool HasConnection(const PeerAddress& address) const override { return SlotIndexOf(address) >= 0; }
    int SlotIndexOf(const PeerAddress& address) const override;
    PeerAddress ConnectedAddressAt(int index) const override;

    bool SendStream(const BitBuffer& stream, SendPriority priority, SendReliability reliability, int channel,
                    const PeerAddress& address, bool broadcast) override;
    bool SendBytes(const uint8_t* data, int length, SendPriority priority, SendReliability reliability, int channel,
                   const PeerAddress& address, bool broadcast) override;
    TransportPacket* Receive() override;
    TransportPacket* ReceiveAny() override;
    bool WaitForPacket(uint32_t milliseconds) override;
    void ReleasePacket(TransportPacket* packet) override;
    void PushPacket(TransportPacket* packet, bool atHead) override;
    TransportPacket* NewPacket(uint32_t size) override { return NewTransportPacket(size); }

    void Ban(const char* ip, uint32_t milliseconds) override;
    void Unban(const char* ip) override;
    void ClearBans() override { m_Bans.Clear(); }
    bool IsAddressBanned(const char* ip) override;

    void Probe(const char* host, uint16_t port, bool onlyIfAccepting, int socketIndex) override;
    void SetProbeReplyData(const uint8_t* bytes, int length) override;
    void Announce(const char* host, uint16_t port, const uint8_t* bytes, int length, int socketIndex) override;
    int SendLowTtl(const char* host, uint16_t port, int socketIndex) override;

    void Ping(const PeerAddress& address) override;
    int GetAveragePing(const PeerAddress& address) const override;
    int GetLastPing(const PeerAddress& address) const override;
    int GetLowestPing(const PeerAddress& address) const override;
    void SetRegularPings(bool on) override { m_RegularPings.store(on); }

    PeerAddress GetLocalBinding(const PeerAddress& address) const override;
    PeerAddress GetAddressSeenBy(const PeerAddress& address) const override;
    void SetTimeout(uint32_t milliseconds, const PeerAddress& address) override;
    bool SetMtu(int size, const PeerAddress& address) override;
    int GetMtu(const PeerAddress& address) const override;
    int CountLocalAddresses() const override { return m_LocalAddressCount; }
    const char* GetLocalAddress(int index) const override;
    void SetAcceptAddressChange(bool accept) override { m_AcceptAddressChange.store(accept); }
    void SetSplitProgressInterval(int count) override { m_SplitProgressInterval.store(count); }
    void SetUnreliableLifetime(uint32_t milliseconds) override { m_UnreliableLifetime.store(milliseconds); }

    void SetByteCounting(bool on) override { m_ByteCounting.store(on); }
    bool GetSentByteCounts(uint32_t outCounts[256]) const override;
    bool CreateCompressionTree(const uint32_t counts[256], bool forIncoming) override;
    bool DeleteCompressionTree(bool forIncoming) override;
    float GetSentCompressionRatio() const override;
    float GetReceivedExpansionRatio() const override;

    void RegisterFunction(const char* name, RemoteFunction function) override
    {
        m_Procedures.Register(name, function, false);
    }
    void RegisterMemberFunction(const char* name, RemoteFunction function) override
    {
        m_Procedures.Register(name, function, true);
    }
    void UnregisterFunction(const char* name) override { m_Procedures.Unregister(name); }
    using TransportPeer::CallRemote;
    bool CallRemote(const char* name, const uint8_t* data, int bitLength, SendPriority priority,
                    SendReliability reliability, int channel, const PeerAddress& address, bool broadcast,
                    const uint32_t* timeStamp, uint16_t objectId, BitBuffer* replyStream, uint8_t relayId,
                    const PeerAddress& relayTarget) override;
    const char* DispatchRpc(const uint8_t* data, int length, const PeerAddress& sender) override;
    const char* GetRpcName(const uint8_t* data, int bitLength, const PeerAddress& address) override;

    void AddPlugin(TransportPlugin* plugin) override;
    void RemovePlugin(TransportPlugin* plugin) override;
    const std::vector<TransportPlugin*>& GetPlugins() const { return m_Plugins; }

    void SetRouter(TransportRouter* router) override { m_Router = router; }
    void ClearRouter(TransportRouter* router) override;
    void SimulateLink(double maxBitsPerSecond, uint16_t extraPing, uint16_t pingVariance) override;
    bool IsSimulatingLink() const override;
    std::optional<TransportStatistics> GetStatistics(const PeerAddress& address) const override;

    // Starts like Start without the update thread: the caller runs the
    // cycles. For tests, tools and the fuzzer.
    bool StartStepped(uint16_t maxSlots, const SocketBinding* bindings, int bindingCount);
    // While set, Start starts as StartStepped does, for tests that step a
    // peer owned by something that calls Start itself.
    void SetStartsStepped(bool stepped) { m_StartsStepped = stepped; }
    // One pass of the update thread's work; only while stepped (or on the
    // update thread itself).
    void RunCycle();
    // Handles one datagram as if it had been read from socket
    // `socketIndex`; for the fuzzer, on the stepped peer's thread.
    void HandleDatagram(const uint8_t* data, int length, const PeerAddress& sender, int socketIndex)
    {
        OnDatagram(data, length, sender, socketIndex);
    }
    // Handles one message as if slot `slotIndex`'s layer had completed it;
    // for the fuzzer. Nothing happens for an inactive slot.
    void HandleSlotMessage(int slotIndex, std::unique_ptr<uint8_t[]> data, int bitLength);
    SocketHandle GetSocket(int index) const;

    // While the packets waiting for the application hold more bytes than
    // this, the thread reads no datagrams: the senders resend later.
    void SetReceiveQueueLimit(int64_t bytes) { m_ReceiveQueueLimit.store(bytes); }
    int64_t GetQueuedReceiveBytes() const { return m_QueuedReceiveBytes.Get(); }
    // How many automatic bans are kept at most (the oldest goes).
    void SetAutomaticBanLimit(int limit) { m_Bans.SetAutomaticLimit(limit); }
    int GetAutomaticBanCount() const { return m_Bans.GetAutomaticCount(); }

private:
    // The blocking call waiting for its reply; the application thread's.
    struct BlockingCall
    {
        bool waiting = false;
        bool replied = false;
        BitBuffer* replyStream = nullptr;
        PeerAddress address = UnassignedAddress;
        bool broadcast = false;
    };
    struct ConnectRequest
    {
        PeerAddress target = UnassignedAddress;
        uint32_t nextAttemptTime = 0;
        uint8_t attempts = 0;
        std::vector<uint8_t> password;
        int socketIndex = 0;
    };
    struct LinkSimulation
    {
        double maxBitsPerSecond = 0;
        uint16_t extraPing = 0;
        uint16_t pingVariance = 0;
    };
    struct Command
    {
        enum class Kind : uint8_t
        {
            Send,
            Close,
            SetTimeout,
            SimulateLink,
        };
        Kind kind = Kind::Send;
        std::unique_ptr<uint8_t[]> data;
        int bitLength = 0;
        SendPriority priority = SendPriority::High;
        SendReliability reliability = SendReliability::Reliable;
        int channel = 0;
        PeerAddress address = UnassignedAddress;
        bool broadcast = false;
        // The state the target slot takes after the send; None keeps its own.
        SlotState stateAfter = SlotState::None;
        uint32_t value = 0;
        LinkSimulation simulation;
    };
    // The peer's own counters, kept by the update thread.
    struct Counters
    {
        uint64_t datagramsRead = 0;
        uint64_t slotRequestsRefused = 0;
        uint64_t automaticBans = 0;
        uint64_t bannedDatagrams = 0;
        uint64_t oversizedDatagrams = 0;
        uint64_t rejectedDatagrams = 0;
    };

    bool Bind(uint16_t maxSlots, const SocketBinding* bindings, int bindingCount);
    void ReleaseEverything();
    static intptr_t ThreadMain(void* peer);
    void Queue(Command command);
    bool QueueSend(std::unique_ptr<uint8_t[]> data, int bitLength, SendPriority priority, SendReliability reliability,
                   int channel, const PeerAddress& address, bool broadcast, SlotState stateAfter);
    const SlotSummary* FindSummary(const PeerAddress& address) const;
    bool ResolveTarget(const char* host, uint16_t port, PeerAddress& outTarget) const;

    // The update thread's work (UdpTransportPeerCycle.cpp).
    void OnDatagram(const uint8_t* data, int length, const PeerAddress& sender, int socketIndex) override;
    void ReadSockets();
    void ExecuteCommand(Command& command);
    void SendCommandData(Command& command);
    void ProcessConnectRequests();
    void UpdateSlot(int index);
    bool ShouldEnd(const RemoteSlot& slot) const;
    // Tells the application how the slot's connection ended, by its state.
    void DeliverEnd(int index);
    // Closes a connection that sends only what its layer rejects.
    void EndRejectingSlot(int index);
    void AnswerSlotRequest(const PeerAddress& sender, int socketIndex);
    void OnSlotGranted(const PeerAddress& sender);
    void OnRawRefusal(const PeerAddress& sender, uint8_t id);
    void OnUnsolicited(const uint8_t* data, int length, const PeerAddress& sender, int socketIndex);
    void SendRaw(int socketIndex, const void* data, int length, const PeerAddress& target);
    void SendRawReply(int socketIndex, uint8_t id, const PeerAddress& target);
    // The plug-ins' traffic hooks, through the shared list.
    void ReportRawReceive(const uint8_t* data, int length, const PeerAddress& sender);
    void OnMessageRecord(const DeliveryRecord& record, bool sent, uint32_t datagramNumber, const PeerAddress& address,
                         uint32_t timeMilliseconds) override;
    // This peer as the layers' hook while a plug-in is attached; else none.
    std::span<DeliveryHook* const> GetMessageHooks() const;
    void Publish();
    // How long the thread may wait after a cycle: the sleep time, or less
    // when a connection's pacing lets a queued message go sooner.
    int64_t GetWaitMicroseconds() const;

    // Slots and what goes over them (UdpTransportPeerSlots.cpp).
    int FindActiveSlot(const PeerAddress& address) const;
    int TakeFreeSlot(const PeerAddress& address, int socketIndex);
    // A slot for a sender that has not joined yet, in state Unverified; when
    // its IP or all such senders hold their share, or no slot is free, the
    // oldest of them that had its time to answer is dropped for it. No slot:
    // kNoSlotFull when every slot holds a system past that point,
    // kNoSlotYet when room frees up once a grace time has passed.
    static constexpr int kNoSlotFull = -1;
    static constexpr int kNoSlotYet = -2;
    int TakeSlotForUnverified(const PeerAddress& address, int socketIndex);
    void CloseSlotNow(int index);
    void SendOnSlot(RemoteSlot& slot, std::unique_ptr<uint8_t[]> data, int bitLength, SendPriority priority,
                    SendReliability reliability, int channel);
    void SendOnSlot(RemoteSlot& slot, std::initializer_list<uint8_t> bytes, SendPriority priority,
                    SendReliability reliability);
    void SendLinkPing(RemoteSlot& slot, SendReliability reliability);
    void Deliver(uint8_t id, int slotIndex, const PeerAddress& sender);
    void Deliver(TransportPacket* packet);
    int CountIncomingConnected() const;
    void TakeMessages(int index);
    void HandleMessage(int index, std::unique_ptr<uint8_t[]> data, int bitLength);
    void OnJoinRequest(int index, const uint8_t* data, int length);
    void OnJoinAccepted(int index, std::unique_ptr<uint8_t[]> data, int bitLength);
    void OnClientJoined(int index, std::unique_ptr<uint8_t[]> data, int bitLength);
    void OnLinkPong(RemoteSlot& slot, const uint8_t* data);
    void SendJoinAccepted(int index);
    void OnKeyChallenge(int index, const uint8_t* data, int length);
    void OnKeyAnswer(int index, const uint8_t* data, int length);
    void ForgetKey(RemoteSlot& slot);

    // Remote procedure calls (UdpTransportPeerRpc.cpp).
    void OnRpcIndex(RemoteSlot& slot, const uint8_t* data, int bitLength);
    bool WaitForReply(SendReliability reliability, bool viaRouter);
    // Takes the replies among the packets that arrived, leaving the rest in
    // order for ReceiveAny.
    void TakeArrivedReplies();
    // Moves what the update thread delivered to the end of the receive list,
    // in one batch; how many packets.
    size_t TakeDelivered();
    void OnRpcReply(const TransportPacket& packet);
    bool HasConnectedTarget() const;

    // Settings the application sets and the update thread reads.
    std::atomic<uint16_t> m_IncomingLimit{0};
    std::atomic<bool> m_RegularPings{false};
    std::atomic<bool> m_AcceptAddressChange{false};
    std::atomic<bool> m_ByteCounting{false};
    std::atomic<int> m_SplitProgressInterval{0};
    std::atomic<uint32_t> m_UnreliableLifetime{0};
    std::atomic<int64_t> m_ReceiveQueueLimit{kDefaultReceiveQueueLimit};
    mutable std::mutex m_PasswordLock;
    std::vector<uint8_t> m_Password;
    std::mutex m_ProbeReplyLock;
    std::vector<uint8_t> m_ProbeReplyData;
    BanList m_Bans;
    // Set only while stopped.
    int m_DefaultMtu;
    std::unique_ptr<HuffmanTree> m_OutgoingTree;
    std::unique_ptr<HuffmanTree> m_IncomingTree;
    LinkSimulation m_Simulation;
    ConnectionSecurity m_Security;

    // Fixed between Start and Stop.
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_Stopping{false};
    std::atomic<bool> m_EndThread{false};
    bool m_Stepped = false;
    bool m_StartsStepped = false;
    int m_SleepMilliseconds = 0;
    uint16_t m_SlotCount = 0;
    std::vector<SocketHandle> m_Sockets;
    std::vector<uint32_t> m_SocketIps; // network order; 0 for every interface
    PeerAddress m_OwnAddress = UnassignedAddress;
    LocalAddressTable m_LocalAddresses = {};
    int m_LocalAddressCount = 0;
    Thread m_Thread;
    SocketWaiter m_Waiter;

    // Between the threads.
    SpscQueue<ConnectRequest> m_RequestQueue;
    SpscQueue<Command> m_CommandQueue;
    SpscQueue<TransportPacket*> m_ReceivedQueue;
    // Wakes an application waiting in WaitForPacket after a cycle delivered.
    DeliverySignal m_DeliverySignal;
    // Added by the update thread, taken (and put back) by the application.
    QueuedByteCount m_QueuedReceiveBytes;
    std::atomic<uint64_t> m_RawBytesSent{0};
    std::atomic<uint64_t> m_CompressedBytesSent{0};
    std::atomic<uint64_t> m_CompressedBytesReceived{0};
    std::atomic<uint64_t> m_RawBytesReceived{0};
    mutable std::mutex m_SummaryLock;
    std::vector<SlotSummary> m_Summary;
    Counters m_PublishedCounters;

    // The update thread's own.
    std::unique_ptr<RemoteSlot[]> m_Slots;
    std::map<PeerAddress, int> m_Lookup;
    std::deque<ConnectRequest> m_Requests;
    Counters m_Counters;
    std::array<uint32_t, 256> m_SentByteCounts = {};
    uint32_t m_Now = 0;      // milliseconds, read once per cycle
    uint64_t m_LayerNow = 0; // the layers' microseconds
    // The earliest paced send of any slot after the cycle; 0 for none.
    uint64_t m_NextLayerSend = 0;
    bool m_DeliveredThisCycle = false;
    LinkSimulation m_SlotSimulation; // what new slots get

    // The application's.
    std::deque<TransportPacket*> m_ReceiveList;
    TransportRouter* m_Router = nullptr;
    std::vector<TransportPlugin*> m_Plugins;
    // The same plug-ins for the traffic hooks of the update thread, which
    // calls them holding the lock: RemovePlugin takes it too, so a plug-in
    // it returned from is never called again. The flag spares the lock while
    // the list is empty.
    mutable std::mutex m_SharedPluginLock;
    std::vector<TransportPlugin*> m_SharedPlugins;
    std::atomic<bool> m_HasSharedPlugins{false};
    DeliveryHook* const m_SelfAsHook[1] = {this};
    RemoteProcedureRegistry m_Procedures;
    BlockingCall m_Blocking;
    char m_RpcNameBuffer[RemoteProcedureRegistry::kMaxNameChars + 1] = {};
};
