#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/RemoteProcedureRegistry.h"
#include "Runtime/Transport/SendOptions.h"
#include "Runtime/Transport/TransportPacket.h"
#include "Runtime/Transport/TransportPlugin.h"
#include "Runtime/Transport/TransportStatistics.h"

#include <cstdint>
#include <optional>

// Where a peer binds one of its sockets.
struct SocketBinding
{
    uint16_t port = 0;  // 0 lets the system choose
    char host[32] = {}; // dotted IPv4 address; empty binds to every interface
};

// Sends, for a peer, to addresses the peer has no connection with (a relay
// through another system). Called on the application thread.
class TransportRouter
{
public:
    virtual ~TransportRouter() = default;
    virtual bool Send(const uint8_t* data, int bitLength, SendPriority priority, SendReliability reliability,
                      int channel, const PeerAddress& target) = 0;
};

// One endpoint of the engine's UDP transport: it listens on its bound
// sockets, accepts connections from others up to a limit, opens its own, and
// exchanges messages with every connected system through a reliability layer
// per connection. Its update thread does every socket read, handshake,
// time-out and datagram send; the application thread queues work and picks up
// received packets. Every call here is for the application thread (one
// thread); none blocks on the network. Refused calls return false, null, -1
// or UnassignedAddress and change nothing; the transport logs nothing.
class TransportPeer
{
public:
    // Stops the peer without waiting for goodbyes.
    virtual ~TransportPeer() = default;

    // Binds one socket per binding and starts the update thread, which runs
    // a cycle and then waits up to sleepMilliseconds for a datagram or a
    // queued command. False when running, with no bindings or no slots, or
    // when a socket cannot be bound.
    virtual bool Start(uint16_t maxSlots, int sleepMilliseconds, const SocketBinding* bindings, int bindingCount) = 0;
    // Sends a goodbye to every connection and waits up to waitMilliseconds
    // for them to be acknowledged (no goodbyes with 0), then ends the thread
    // and frees the sockets, slots and queued packets.
    virtual void Stop(uint32_t waitMilliseconds, int channel) = 0;
    virtual bool IsRunning() const = 0;

    // How many connections that others open are accepted; Start keeps it
    // within the slot count.
    // Secure connections, only while stopped: every connection this peer
    // accepts agrees a key and encrypts every datagram; see
    // ConnectionSecurity. Each argument may be null: e (4 bytes) and n (32)
    // are the server key a client expects, p and q (16 each) this peer's
    // key pair, made fresh when they are not given.
    virtual void EnableSecurity(const uint8_t* publicExponent, const uint8_t* modulus, const uint8_t* primeP,
                                const uint8_t* primeQ) = 0;
    virtual void DisableSecurity() = 0;

    virtual void SetIncomingLimit(uint16_t limit) = 0;
    virtual uint16_t GetIncomingLimit() const = 0;
    // At most 255 bytes are kept; null or a length below 1 clears it.
    virtual void SetJoinPassword(const uint8_t* bytes, int length) = 0;
    // With a null buffer only reports the stored length in ioLength; else
    // copies min(ioLength, stored) bytes and sets ioLength to that.
    virtual void GetJoinPassword(uint8_t* buffer, int& ioLength) const = 0;

    // Opens a connection; the outcome arrives as a packet (MsgJoinAccepted,
    // a refusal, or MsgJoinFailed after six unanswered requests a second
    // apart). A host not starting with a digit 0 to 2 is resolved by name.
    virtual bool Connect(const char* host, uint16_t port, const uint8_t* password, int passwordLength,
                         int socketIndex) = 0;
    // With notify the other side gets a goodbye and the connection ends once
    // it is acknowledged; without, it ends at once.
    virtual void CloseConnection(const PeerAddress& address, bool notify, int channel) = 0;

    virtual uint16_t CountActiveSlots() const = 0;
    virtual uint16_t GetSlotCount() const = 0;
    // Counts the Connected slots (0 while stopped) into ioCount and fills
    // at most ioCount addresses when `addresses` is given.
    virtual void ListConnections(PeerAddress* addresses, int& ioCount) const = 0;
    // An active slot of any state.
    virtual bool HasConnection(const PeerAddress& address) const = 0;
    virtual int SlotIndexOf(const PeerAddress& address) const = 0;
    virtual PeerAddress ConnectedAddressAt(int index) const = 0;

    // Queues a message; a broadcast goes to every Connected system but
    // `address`. False for no data, no slots, while stopping, or (unicast)
    // UnassignedAddress; with a router set, a unicast to an address without
    // a slot goes to the router instead.
    virtual bool SendStream(const BitBuffer& stream, SendPriority priority, SendReliability reliability, int channel,
                            const PeerAddress& address, bool broadcast) = 0;
    virtual bool SendBytes(const uint8_t* data, int length, SendPriority priority, SendReliability reliability,
                           int channel, const PeerAddress& address, bool broadcast) = 0;
    // The next packet, with time stamps converted to this peer's clock;
    // remote procedure calls met on the way are run (DispatchRpc) and
    // released. The caller releases it.
    virtual TransportPacket* Receive() = 0;
    // The same, remote procedure calls included. Replies to a blocking call
    // are taken on the way, and every plug-in is updated first and offered
    // each packet before it is handed out.
    virtual TransportPacket* ReceiveAny() = 0;
    // Blocks the application's thread until the update thread delivers a
    // packet or `milliseconds` pass; returns at once when packets wait.
    // True when there is something for Receive to look at, which may still
    // hand out nothing (calls and plug-in traffic are taken on the way). For
    // a loop with nothing else to do, such as a dedicated server's; a game
    // polls Receive once a frame instead. A stopped or stepped peer only looks.
    virtual bool WaitForPacket(uint32_t milliseconds) = 0;
    virtual void ReleasePacket(TransportPacket* packet) = 0;
    // Puts a packet (taken over) into the receive list, its time stamp
    // converted as a received one's.
    virtual void PushPacket(TransportPacket* packet, bool atHead) = 0;
    virtual TransportPacket* NewPacket(uint32_t size) = 0;

    // Bans an IP text or pattern ("10.0.*") for milliseconds (0: until Unban).
    virtual void Ban(const char* ip, uint32_t milliseconds) = 0;
    virtual void Unban(const char* ip) = 0;
    virtual void ClearBans() = 0;
    virtual bool IsAddressBanned(const char* ip) = 0;

    // Unconnected datagrams straight from the socket.
    virtual void Probe(const char* host, uint16_t port, bool onlyIfAccepting, int socketIndex) = 0;
    virtual void SetProbeReplyData(const uint8_t* bytes, int length) = 0;
    virtual void Announce(const char* host, uint16_t port, const uint8_t* bytes, int length, int socketIndex) = 0;
    // The 2-byte datagram {0, 1} with time-to-live 1: opens this host's NAT
    // mapping towards the target without reaching it. 0 when sent.
    virtual int SendLowTtl(const char* host, uint16_t port, int socketIndex) = 0;

    virtual void Ping(const PeerAddress& address) = 0;
    virtual int GetAveragePing(const PeerAddress& address) const = 0;
    virtual int GetLastPing(const PeerAddress& address) const = 0;
    virtual int GetLowestPing(const PeerAddress& address) const = 0;
    virtual void SetRegularPings(bool on) = 0;

    // UnassignedAddress: this peer's own address; else the local address of
    // the socket that the address's slot uses.
    virtual PeerAddress GetLocalBinding(const PeerAddress& address) const = 0;
    // This peer's address as the remote system reported it.
    virtual PeerAddress GetAddressSeenBy(const PeerAddress& address) const = 0;
    virtual void SetTimeout(uint32_t milliseconds, const PeerAddress& address) = 0;
    // Only while stopped; clamped to 512..1492. UnassignedAddress sets the
    // default for new slots.
    virtual bool SetMtu(int size, const PeerAddress& address) = 0;
    virtual int GetMtu(const PeerAddress& address) const = 0;
    virtual int CountLocalAddresses() const = 0;
    virtual const char* GetLocalAddress(int index) const = 0;
    virtual void SetAcceptAddressChange(bool accept) = 0;
    virtual void SetSplitProgressInterval(int count) = 0;
    virtual void SetUnreliableLifetime(uint32_t milliseconds) = 0;

    // Counts every byte value of every sent message; the table is read
    // while stopped.
    virtual void SetByteCounting(bool on) = 0;
    virtual bool GetSentByteCounts(uint32_t outCounts[256]) const = 0;
    // Huffman trees for what is sent or received; only while stopped, and
    // both sides must build theirs from the same counts.
    virtual bool CreateCompressionTree(const uint32_t counts[256], bool forIncoming) = 0;
    virtual bool DeleteCompressionTree(bool forIncoming) = 0;
    virtual float GetSentCompressionRatio() const = 0;
    virtual float GetReceivedExpansionRatio() const = 0;

    // Procedures remote systems may call; see RemoteProcedureRegistry.
    // Member procedures need the call's object id; this transport finds no
    // object for it, so such calls are checked and run nothing.
    virtual void RegisterFunction(const char* name, RemoteFunction function) = 0;
    virtual void RegisterMemberFunction(const char* name, RemoteFunction function) = 0;
    virtual void UnregisterFunction(const char* name) = 0;
    // Calls a procedure by name on one system or, with broadcast, on every
    // connected system but `address` (bitLength bits of data as
    // parameters). An address without a connection goes to the router when
    // one is set. timeStamp (null for none) travels in front of the call;
    // objectId 65535 means none. With a replyStream the call blocks until
    // the reply is appended to it; it gives up (false) when the connection
    // ends or, for unreliable kinds, when the reply is late. False for a
    // null name or one longer than 256 characters, no target, or a reply
    // wanted while another call waits for one.
    virtual bool CallRemote(const char* name, const uint8_t* data, int bitLength, SendPriority priority,
                            SendReliability reliability, int channel, const PeerAddress& address, bool broadcast,
                            const uint32_t* timeStamp, uint16_t objectId, BitBuffer* replyStream, uint8_t relayId,
                            const PeerAddress& relayTarget) = 0;
    bool CallRemote(const char* name, const uint8_t* data, int bitLength, SendPriority priority,
                    SendReliability reliability, int channel, const PeerAddress& address, bool broadcast,
                    const uint32_t* timeStamp, uint16_t objectId, BitBuffer* replyStream)
    {
        return CallRemote(name, data, bitLength, priority, reliability, channel, address, broadcast, timeStamp,
                          objectId, replyStream, 0, UnassignedAddress);
    }
    // The same with the used bits of `parameters` (none for null).
    bool CallRemote(const char* name, const BitBuffer* parameters, SendPriority priority, SendReliability reliability,
                    int channel, const PeerAddress& address, bool broadcast, const uint32_t* timeStamp,
                    uint16_t objectId, BitBuffer* replyStream, uint8_t relayId, const PeerAddress& relayTarget)
    {
        return CallRemote(name, parameters != nullptr ? parameters->GetData() : nullptr,
                          parameters != nullptr ? parameters->GetBitsUsed() : 0, priority, reliability, channel,
                          address, broadcast, timeStamp, objectId, replyStream, relayId, relayTarget);
    }
    bool CallRemote(const char* name, const BitBuffer* parameters, SendPriority priority, SendReliability reliability,
                    int channel, const PeerAddress& address, bool broadcast, const uint32_t* timeStamp,
                    uint16_t objectId, BitBuffer* replyStream)
    {
        return CallRemote(name, parameters, priority, reliability, channel, address, broadcast, timeStamp, objectId,
                          replyStream, 0, UnassignedAddress);
    }
    // Runs the call in a received MsgRpcCall packet (`length` bytes from
    // `sender`). Null when it ran, else the reason it did not (the engine
    // logs it); a call by name teaches the sender the name's index.
    virtual const char* DispatchRpc(const uint8_t* data, int length, const PeerAddress& sender) = 0;
    // The procedure name a MsgRpcCall message carries, looked up in this
    // peer's registry (UnassignedAddress) or in what the address's system
    // taught; "[UNKNOWN]" when there is none. Valid until the next call.
    virtual const char* GetRpcName(const uint8_t* data, int bitLength, const PeerAddress& address) = 0;

    // Plug-ins (borrowed; attached ones must outlive the peer or be
    // removed first). AddPlugin ignores one already attached; RemovePlugin
    // moves the last plug-in into the freed place.
    virtual void AddPlugin(TransportPlugin* plugin) = 0;
    virtual void RemovePlugin(TransportPlugin* plugin) = 0;

    virtual void SetRouter(TransportRouter* router) = 0;
    virtual void ClearRouter(TransportRouter* router) = 0;
    virtual void SimulateLink(double maxBitsPerSecond, uint16_t extraPing, uint16_t pingVariance) = 0;
    virtual bool IsSimulatingLink() const = 0;
    // One connection's counters, or with UnassignedAddress their sum over
    // every active slot, with the peer's own counters.
    virtual std::optional<TransportStatistics> GetStatistics(const PeerAddress& address) const = 0;
};

// A stopped peer with no slots and no sockets.
TransportPeer* CreatePeer();
void DestroyPeer(TransportPeer* peer);
