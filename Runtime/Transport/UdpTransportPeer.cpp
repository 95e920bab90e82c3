/*
 * Runs the application's side of a UDP transport endpoint: it binds sockets, starts and ends the
 * update thread, turns requests into queued work and hands out what arrived. Sends, closes and
 * setting changes become Command records, connects become ConnectRequests, and the waiter is woken
 * after each push. Questions about connections are answered from m_Summary under m_SummaryLock,
 * not from the slots themselves. Delivered packets go from m_ReceivedQueue into m_ReceiveList,
 * past the plug-ins and out through ReceiveAny. Bind sets up what a run needs, and
 * ReleaseEverything takes it down once no update thread is left.
 */
#include "Runtime/Transport/UdpTransportPeer.h"

#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/Transport/DatagramFormat.h"
#include "Runtime/Transport/TextHuffmanCoder.h"
#include "Runtime/Transport/TransportMessageId.h"

#include <algorithm>
#include <cstring>

namespace
{
// Applies both to this peer's own password and to the one sent with Connect, so an overlong
// password is cut at the same place on either side.
constexpr int kMaxPasswordBytes = 255;
// While stopping, how often the caller looks whether the goodbyes are done.
constexpr uint32_t kStopPollMilliseconds = 15;
// A probe reply longer than this would be dropped by every receiver.
constexpr int kMaxProbeReplyData = 399;
constexpr int kMaxAnnouncementData = 400;

// The port is part of the result, so Connect can compare a whole target address with a single ==.
PeerAddress LoopbackWithPort(const char* text, uint16_t port)
{
    PeerAddress address;
    address.FromDotted(text);
    address.port = port;
    return address;
}
} // namespace

TransportPeer* CreatePeer()
{
    return new UdpTransportPeer();
}

void DestroyPeer(TransportPeer* peer)
{
    delete peer;
}

// Holds the shared text coder for the peer's whole life, running or not; the destructor gives the
// reference back.
UdpTransportPeer::UdpTransportPeer()
    : m_DefaultMtu(kMaxMtu)
{
    TextHuffmanCoder::AddReference();
}

// Stop(0, 0) sends no goodbyes but still waits for the update thread to exit, so the members and
// the coder reference go only after nothing else is running. Plug-ins still attached to a running
// peer get OnPeerStop from here and must therefore still exist.
UdpTransportPeer::~UdpTransportPeer()
{
    m_Bans.Clear();
    Stop(0, 0);
    TextHuffmanCoder::RemoveReference();
}

// Runs before there is an update thread, which is why it fills the slots, the summary and the
// counters without locks. A socket that cannot be bound undoes the others: when the third of three
// fails, the first two are closed and the lists are left empty.
bool UdpTransportPeer::Bind(uint16_t maxSlots, const SocketBinding* bindings, int bindingCount)
{
    if (IsRunning() || bindings == nullptr || bindingCount < 1 || maxSlots == 0)
        return false;
    for (SocketHandle socket : m_Sockets)
        CloseSocket(socket);
    m_Sockets.clear();
    m_SocketIps.clear();
    for (int i = 0; i < bindingCount; ++i)
    {
        // A host that fills its whole field has no terminating zero. The zeroed copy is one byte
        // larger (33 for a field of 32), so the text always ends.
        char host[sizeof(bindings[i].host) + 1] = {};
        std::memcpy(host, bindings[i].host, sizeof(bindings[i].host));
        const SocketHandle socket = CreateBoundSocket(bindings[i].port, host);
        if (socket == kInvalidSocket)
        {
            for (SocketHandle made : m_Sockets)
                CloseSocket(made);
            m_Sockets.clear();
            m_SocketIps.clear();
            return false;
        }
        m_Sockets.push_back(socket);
        PeerAddress ip;
        if (host[0] != 0)
            ip.FromDotted(host);
        // 0 stands for a socket bound to every interface; GetLocalBinding then falls back to the
        // peer's own address.
        m_SocketIps.push_back(host[0] != 0 ? ip.ip : 0);
    }

    // The lowered limit is stored: a limit of 100 with 32 slots becomes 32 and stays 32 at a later
    // start with more slots, unless it is set again.
    m_IncomingLimit.store(std::min(m_IncomingLimit.load(), maxSlots));
    m_SlotCount = maxSlots;
    m_Slots = std::make_unique<RemoteSlot[]>(maxSlots);
    m_SlotSimulation = m_Simulation;
    for (int i = 0; i < maxSlots; ++i)
    {
        m_Slots[i].mtu = m_DefaultMtu;
        // The rate is a double and may exceed what 32 bits hold. Converting such a value directly
        // would be undefined behaviour, so it is capped at the largest uint32_t first.
        // SimulateLink has already raised negative rates to 0.
        m_Slots[i].layer->SetSimulation(uint32_t(std::min(m_SlotSimulation.maxBitsPerSecond, 4294967295.0)),
                                        m_SlotSimulation.extraPing, m_SlotSimulation.pingVariance);
    }
    m_Lookup.clear();
    // One entry per slot, so a position in the summary serves as the slot index that SlotIndexOf
    // returns.
    m_Summary.assign(maxSlots, SlotSummary{});

    m_SentByteCounts.fill(0);
    m_RawBytesSent = m_CompressedBytesSent = m_CompressedBytesReceived = m_RawBytesReceived = 0;
    m_Counters = m_PublishedCounters = Counters{};
    std::memset(m_LocalAddresses, 0, sizeof(m_LocalAddresses));
    m_LocalAddressCount = GetLocalAddresses(m_LocalAddresses);
    // Asked from the socket rather than copied from the binding, because a binding with port 0
    // leaves the choice to the system.
    m_OwnAddress.port = GetLocalPort(m_Sockets[0]);
    if (bindings[0].host[0] != 0)
        m_OwnAddress.ip = m_SocketIps[0];
    else if (m_LocalAddressCount > 0)
        m_OwnAddress.FromDotted(m_LocalAddresses[0]);
    m_Stopping.store(false);
    // Must be cleared before the thread starts: after an earlier Stop the flag is still set, and
    // ThreadMain would leave its loop at once.
    m_EndThread.store(false);
    return true;
}

bool UdpTransportPeer::Start(uint16_t maxSlots, int sleepMilliseconds, const SocketBinding* bindings, int bindingCount)
{
    if (m_StartsStepped)
        return StartStepped(maxSlots, bindings, bindingCount);
    if (!Bind(maxSlots, bindings, bindingCount))
        return false;
    m_Stepped = false;
    m_SleepMilliseconds = sleepMilliseconds;
    // Set before the thread and the plug-ins run, so a plug-in may already call Connect from
    // OnPeerStart. If the thread cannot be started, ReleaseEverything clears it again and no
    // plug-in hears of the attempt.
    m_Running.store(true, std::memory_order_release);
    if (!m_Thread.Run(ThreadMain, this, kThreadStackBytes))
    {
        ReleaseEverything();
        return false;
    }
    for (TransportPlugin* plugin : m_Plugins)
        plugin->OnPeerStart(*this);
    return true;
}

// The same start without an update thread: m_Stepped makes Stop run one cycle itself instead of
// waiting, and makes WaitForPacket only look.
bool UdpTransportPeer::StartStepped(uint16_t maxSlots, const SocketBinding* bindings, int bindingCount)
{
    if (!Bind(maxSlots, bindings, bindingCount))
        return false;
    m_Stepped = true;
    m_Running.store(true, std::memory_order_release);
    for (TransportPlugin* plugin : m_Plugins)
        plugin->OnPeerStart(*this);
    return true;
}

intptr_t UdpTransportPeer::ThreadMain(void* argument)
{
    UdpTransportPeer& peer = *static_cast<UdpTransportPeer*>(argument);
    // The acquire load pairs with the release store in Stop. The flag is looked at once per round,
    // so a cycle that has begun is finished before the thread ends.
    while (!peer.m_EndThread.load(std::memory_order_acquire) && !Thread::IsCurrentThreadQuitRequested())
    {
        peer.RunCycle();
        // While the application's packets are over their limit the sockets
        // are left unread, so only a command or the time-out wakes the thread.
        const bool reading = peer.m_QueuedReceiveBytes.Get() <= peer.m_ReceiveQueueLimit.load();
        peer.m_Waiter.Wait(peer.m_Sockets.data(), reading ? int(peer.m_Sockets.size()) : 0, peer.GetWaitMicroseconds());
    }
    return 0;
}

// The order matters. Goodbyes are queued while the peer still works, plug-ins get OnPeerStop while
// the slots and sockets still exist, and only then does m_Stopping make further sends and connects
// fail. The thread must have exited before ReleaseEverything, which frees slots and sockets that
// the thread uses without a lock.
void UdpTransportPeer::Stop(uint32_t waitMilliseconds, int channel)
{
    if (!IsRunning())
        return;
    if (waitMilliseconds != 0)
    {
        {
            const std::lock_guard<std::mutex> lock(m_SummaryLock);
            for (const SlotSummary& slot : m_Summary)
            {
                if (!slot.active)
                    continue;
                // The goodbye is a single id byte, hence 8 bits. It goes straight to QueueSend, so
                // unlike with CloseConnection the plug-ins get no OnConnectionClosed for each
                // slot; they get one OnPeerStop below.
                std::unique_ptr<uint8_t[]> data(new uint8_t[1]{MsgPeerClosed});
                QueueSend(std::move(data), 8, SendPriority::Low, SendReliability::ReliableOrdered, channel,
                          slot.address, false, SlotState::CloseAfterSend);
            }
        }
        if (m_Stepped)
        {
            // The caller's clock does not move here: the goodbyes go out
            // once and the connections end at once.
            RunCycle();
        }
        else
        {
            const uint32_t start = GetTime();
            // Ends early once no slot is active. The time is looked at only between sleeps, so a
            // wait of 100 ms can take seven sleeps, about 105 ms.
            while (CountActiveSlots() != 0 && GetTime() - start < waitMilliseconds)
                SleepMilliseconds(kStopPollMilliseconds);
        }
    }
    for (TransportPlugin* plugin : m_Plugins)
        plugin->OnPeerStop(*this);
    m_Stopping.store(true);
    if (!m_Stepped)
    {
        // The flag goes up before the wake, so the woken thread finds it set. Without the wake, a
        // thread blocked in m_Waiter.Wait would notice only when its wait ran out, and WaitForExit
        // would block that long.
        m_EndThread.store(true, std::memory_order_release);
        m_Waiter.Wake();
        m_Thread.WaitForExit();
    }
    ReleaseEverything();
}

// Returns the peer to its stopped state, after Stop or after a failed thread start. The caller
// must make sure that no update thread is running. m_Running is cleared last, when everything else
// is gone.
void UdpTransportPeer::ReleaseEverything()
{
    for (int i = 0; i < m_SlotCount; ++i)
    {
        m_Slots[i].active = false;
        m_Slots[i].layer->Reset(true);
    }
    m_Lookup.clear();
    // Both the packets still in the delivery queue and those already taken into the list belong to
    // the peer and are freed here. Packets handed out earlier belong to whoever received them.
    while (std::optional<TransportPacket*> packet = m_ReceivedQueue.Pop())
        FreeTransportPacket(*packet);
    for (TransportPacket* packet : m_ReceiveList)
        FreeTransportPacket(packet);
    m_ReceiveList.clear();
    m_QueuedReceiveBytes.Reset();
    for (SocketHandle socket : m_Sockets)
        CloseSocket(socket);
    m_Sockets.clear();
    m_SocketIps.clear();
    // Whatever is still queued is thrown away, together with the data blocks that the commands
    // own. Left in place, it would be carried over into the next start and act on new slots.
    while (m_RequestQueue.Pop())
    {
    }
    while (m_CommandQueue.Pop())
    {
    }
    m_Requests.clear();
    m_Slots.reset();
    m_SlotCount = 0;
    {
        const std::lock_guard<std::mutex> lock(m_SummaryLock);
        m_Summary.clear();
    }
    m_Running.store(false, std::memory_order_release);
}

// A running peer ignores this call without any sign to the caller, and DisableSecurity does the
// same.
void UdpTransportPeer::EnableSecurity(const uint8_t* publicExponent, const uint8_t* modulus, const uint8_t* primeP,
                                      const uint8_t* primeQ)
{
    if (!IsRunning())
        m_Security.Enable(publicExponent, modulus, primeP, primeQ, GetTime());
}

void UdpTransportPeer::DisableSecurity()
{
    if (!IsRunning())
        m_Security.Disable();
}

void UdpTransportPeer::SetJoinPassword(const uint8_t* bytes, int length)
{
    const std::lock_guard<std::mutex> lock(m_PasswordLock);
    if (bytes == nullptr || length < 1)
        m_Password.clear();
    else
        m_Password.assign(bytes, bytes + std::min(length, kMaxPasswordBytes));
}

void UdpTransportPeer::GetJoinPassword(uint8_t* buffer, int& ioLength) const
{
    const std::lock_guard<std::mutex> lock(m_PasswordLock);
    if (buffer == nullptr)
    {
        ioLength = int(m_Password.size());
        return;
    }
    // The result is never more than the stored length nor below 0: with 20 bytes stored, a request
    // for 300 copies 20, one for 10 copies the first 10, and a negative one copies none.
    ioLength = std::clamp(ioLength, 0, int(m_Password.size()));
    std::copy_n(m_Password.begin(), ioLength, buffer);
}

// Shared by Connect, Probe and Announce. It fails for a null host, for a name that does not
// resolve, and for a text whose address equals the unassigned one, so no caller goes on with an
// empty target.
bool UdpTransportPeer::ResolveTarget(const char* host, uint16_t port, PeerAddress& outTarget) const
{
    if (host == nullptr)
        return false;
    const char* dotted = host;
    // Dotted addresses start with a digit 0 to 2; anything else is a name.
    if (host[0] != '0' && host[0] != '1' && host[0] != '2')
        dotted = ResolveName(host);
    if (dotted == nullptr)
        return false;
    outTarget.FromDotted(dotted);
    outTarget.port = port;
    return outTarget.ip != UnassignedAddress.ip;
}

bool UdpTransportPeer::Connect(const char* host, uint16_t port, const uint8_t* password, int passwordLength,
                               int socketIndex)
{
    if (host == nullptr || !IsRunning() || m_Stopping.load() || socketIndex < 0 || socketIndex >= int(m_Sockets.size()))
        return false;
    PeerAddress target;
    if (!ResolveTarget(host, port, target))
        return false;
    // Refuses a connection from the peer to itself over loopback. m_OwnAddress.port is the port of
    // the first socket.
    if (port == m_OwnAddress.port &&
        (target == LoopbackWithPort("127.0.0.1", port) || target == LoopbackWithPort("0.0.0.0", port)))
        return false;
    if (HasConnection(target))
        return false;
    ConnectRequest request;
    request.target = target;
    // Due at once, so the first attempt does not wait for a retry interval. From here on a true
    // result only means that the request was queued; the outcome arrives as a packet.
    request.nextAttemptTime = GetTime();
    if (password != nullptr && passwordLength > 0)
        request.password.assign(password, password + std::min(passwordLength, kMaxPasswordBytes));
    request.socketIndex = socketIndex;
    m_RequestQueue.Push(std::move(request));
    m_Waiter.Wake();
    return true;
}

// The way to the update thread for sends, closes and setting changes. The push comes before the
// wake, so the woken thread finds the command; without the wake it could lie there until the
// current wait ran out.
void UdpTransportPeer::Queue(Command command)
{
    m_CommandQueue.Push(std::move(command));
    m_Waiter.Wake();
}

void UdpTransportPeer::CloseConnection(const PeerAddress& address, bool notify, int channel)
{
    if (address == UnassignedAddress || m_SlotCount == 0 || m_Stopping.load())
        return;
    if (notify)
    {
        std::unique_ptr<uint8_t[]> data(new uint8_t[1]{MsgPeerClosed});
        QueueSend(std::move(data), 8, SendPriority::Low, SendReliability::ReliableOrdered, channel, address, false,
                  SlotState::CloseAfterSend);
    }
    else
    {
        Command command;
        command.kind = Command::Kind::Close;
        command.address = address;
        command.channel = channel;
        Queue(std::move(command));
    }
    // Plug-ins are told as soon as the close is queued, so the slot may still be active at this
    // point. Nobody checks that the address has a slot, so a plug-in must cope with addresses it
    // does not know.
    for (TransportPlugin* plugin : m_Plugins)
        plugin->OnConnectionClosed(*this, address);
}

// There are two lists on purpose. m_Plugins belongs to the application thread and is walked
// without a lock; m_SharedPlugins is a copy for the traffic hooks, guarded by m_SharedPluginLock.
// Both have to change together.
void UdpTransportPeer::AddPlugin(TransportPlugin* plugin)
{
    if (plugin == nullptr || std::find(m_Plugins.begin(), m_Plugins.end(), plugin) != m_Plugins.end())
        return;
    m_Plugins.push_back(plugin);
    {
        const std::lock_guard<std::mutex> lock(m_SharedPluginLock);
        m_SharedPlugins = m_Plugins;
        m_HasSharedPlugins.store(true);
    }
    // Called after the lock is released: a plug-in that sends a probe from OnAdded reaches
    // SendRaw, which takes the same non-recursive mutex and would otherwise deadlock.
    plugin->OnAdded(*this);
}

void UdpTransportPeer::RemovePlugin(TransportPlugin* plugin)
{
    const auto found = std::find(m_Plugins.begin(), m_Plugins.end(), plugin);
    if (found == m_Plugins.end())
        return;
    plugin->OnRemoved(*this);
    *found = m_Plugins.back();
    // The last plug-in has taken the freed place, so the order in which packets are offered can
    // change: removing A from A, B, C leaves C, B.
    m_Plugins.pop_back();
    // The traffic hooks run with this lock held, so taking it waits for a hook in progress. Once
    // the copy is replaced the update thread can no longer reach the plug-in, and the caller may
    // destroy it.
    const std::lock_guard<std::mutex> lock(m_SharedPluginLock);
    m_SharedPlugins = m_Plugins;
    m_HasSharedPlugins.store(!m_Plugins.empty());
}

void UdpTransportPeer::ReportRawReceive(const uint8_t* data, int length, const PeerAddress& sender)
{
    // Spares the lock for each datagram while no plug-in is attached. A slightly old answer does
    // no harm, because the list itself is read under the lock.
    if (!m_HasSharedPlugins.load())
        return;
    const std::lock_guard<std::mutex> lock(m_SharedPluginLock);
    for (TransportPlugin* plugin : m_SharedPlugins)
        plugin->OnRawReceive(data, length * 8, sender);
}

void UdpTransportPeer::OnMessageRecord(const DeliveryRecord& record, bool sent, uint32_t datagramNumber,
                                       const PeerAddress& address, uint32_t timeMilliseconds)
{
    const std::lock_guard<std::mutex> lock(m_SharedPluginLock);
    for (TransportPlugin* plugin : m_SharedPlugins)
        plugin->OnMessage(record, datagramNumber, address, timeMilliseconds, sent);
}

std::span<DeliveryHook* const> UdpTransportPeer::GetMessageHooks() const
{
    if (!m_HasSharedPlugins.load())
        return {};
    return m_SelfAsHook;
}

// The caller must hold m_SummaryLock and may use the returned pointer only while holding it.
// Entries of inactive slots are skipped even when their address matches.
const SlotSummary* UdpTransportPeer::FindSummary(const PeerAddress& address) const
{
    for (const SlotSummary& slot : m_Summary)
        if (slot.active && slot.address == address)
            return &slot;
    return nullptr;
}

uint16_t UdpTransportPeer::CountActiveSlots() const
{
    const std::lock_guard<std::mutex> lock(m_SummaryLock);
    return uint16_t(std::count_if(m_Summary.begin(), m_Summary.end(), [](const SlotSummary& s) { return s.active; }));
}

// ioCount is the capacity on the way in and the full number of connections on the way out, so it
// can exceed what was written: with 3 connected and room for 2, two addresses are filled in and
// ioCount becomes 3.
void UdpTransportPeer::ListConnections(PeerAddress* addresses, int& ioCount) const
{
    const std::lock_guard<std::mutex> lock(m_SummaryLock);
    int count = 0;
    int written = 0;
    for (const SlotSummary& slot : m_Summary)
    {
        if (!slot.active || slot.state != SlotState::Connected)
            continue;
        if (addresses != nullptr && written < ioCount)
            addresses[written++] = slot.address;
        ++count;
    }
    ioCount = count;
}

int UdpTransportPeer::SlotIndexOf(const PeerAddress& address) const
{
    const std::lock_guard<std::mutex> lock(m_SummaryLock);
    const SlotSummary* slot = FindSummary(address);
    return slot != nullptr ? int(slot - m_Summary.data()) : -1;
}

// The index is a slot index, not a rank among the connections: with slots 0 and 2 connected, index
// 1 gives UnassignedAddress and index 2 the second connection.
PeerAddress UdpTransportPeer::ConnectedAddressAt(int index) const
{
    const std::lock_guard<std::mutex> lock(m_SummaryLock);
    if (index < 0 || index >= int(m_Summary.size()) || !m_Summary[size_t(index)].active ||
        m_Summary[size_t(index)].state != SlotState::Connected)
        return UnassignedAddress;
    return m_Summary[size_t(index)].address;
}

// Takes over the data block and passes it on with the command. The result is always true and says
// only that the message was queued, not that a slot was found for it.
bool UdpTransportPeer::QueueSend(std::unique_ptr<uint8_t[]> data, int bitLength, SendPriority priority,
                                 SendReliability reliability, int channel, const PeerAddress& address, bool broadcast,
                                 SlotState stateAfter)
{
    Command command;
    command.kind = Command::Kind::Send;
    command.data = std::move(data);
    command.bitLength = bitLength;
    command.priority = priority;
    command.reliability = reliability;
    command.channel = channel;
    command.address = address;
    command.broadcast = broadcast;
    command.stateAfter = stateAfter;
    Queue(std::move(command));
    return true;
}

bool UdpTransportPeer::SendBytes(const uint8_t* data, int length, SendPriority priority, SendReliability reliability,
                                 int channel, const PeerAddress& address, bool broadcast)
{
    if (data == nullptr || length < 0 || m_SlotCount == 0 || m_Stopping.load() ||
        (!broadcast && address == UnassignedAddress))
        return false;
    // Only unicasts can go to the router; a broadcast always stays with the peer's own
    // connections. The router gets the caller's buffer directly, before any copy is made.
    if (m_Router != nullptr && !broadcast && !HasConnection(address))
        return m_Router->Send(data, length * 8, priority, reliability, channel, address);
    if (length == 0)
        return true;
    // The update thread sends later, so the message needs its own copy; the caller may reuse its
    // buffer as soon as this returns.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size_t(length)]);
    std::memcpy(copy.get(), data, size_t(length));
    return QueueSend(std::move(copy), length * 8, priority, reliability, channel, address, broadcast, SlotState::None);
}

bool UdpTransportPeer::SendStream(const BitBuffer& stream, SendPriority priority, SendReliability reliability,
                                  int channel, const PeerAddress& address, bool broadcast)
{
    if (stream.GetBytesUsed() == 0)
        return false;
    // Passes a byte count, from which SendBytes makes the bit length, so a partly filled last byte
    // travels whole.
    return SendBytes(stream.GetData(), stream.GetBytesUsed(), priority, reliability, channel, address, broadcast);
}

TransportPacket* UdpTransportPeer::ReceiveAny()
{
    if (!IsRunning())
        return nullptr;
    for (TransportPlugin* plugin : m_Plugins)
        plugin->OnUpdate(*this);
    // What the update thread delivered comes in one batch once the list is
    // used up: the packets in the list are older anyway.
    while (!m_ReceiveList.empty() || TakeDelivered() != 0)
    {
        TransportPacket* packet = m_ReceiveList.front();
        m_ReceiveList.pop_front();
        // Lowers the byte count that ThreadMain compares with the receive limit. An application
        // that stops taking packets therefore makes the update thread leave the sockets unread,
        // and taking them lets it read again.
        m_QueuedReceiveBytes.Take(int64_t(packet->length));
        // Replies belong to a waiting CallRemote, so they are used up here and reach neither the
        // plug-ins nor the caller.
        if (packet->length > 0 && packet->data[0] == MsgRpcReply)
        {
            OnRpcReply(*packet);
            FreeTransportPacket(packet);
            continue;
        }
        PluginResult result = PluginResult::Continue;
        // Plug-ins are asked in list order until one answers something other than Continue. After
        // StopAndKeep the packet is neither freed nor returned, because the plug-in now owns it.
        for (size_t i = 0; i < m_Plugins.size() && result == PluginResult::Continue; ++i)
            result = m_Plugins[i]->OnPacket(*this, *packet);
        if (result == PluginResult::StopAndRelease)
            FreeTransportPacket(packet);
        if (result != PluginResult::Continue)
            continue;
        return packet;
    }
    return nullptr;
}

TransportPacket* UdpTransportPeer::Receive()
{
    while (TransportPacket* packet = ReceiveAny())
    {
        // A stamped call has the stamp id in byte 0, the clock in bytes 1 to 4 and the call's id
        // in byte 5, hence the minimum of 6 bytes.
        const bool call = (packet->length > 0 && packet->data[0] == MsgRpcCall) ||
                          (packet->length >= 6 && packet->data[0] == MsgTimeStamp && packet->data[5] == MsgRpcCall);
        if (!call)
            return packet;
        // The engine dispatches the calls it takes with ReceiveAny itself and
        // logs their errors; here they are run and dropped.
        DispatchRpc(packet->data, int(packet->length), packet->sender);
        FreeTransportPacket(packet);
    }
    return nullptr;
}

bool UdpTransportPeer::WaitForPacket(uint32_t milliseconds)
{
    if (!IsRunning())
        return false;
    // More than a test: it moves delivered packets into m_ReceiveList, where the next ReceiveAny
    // finds them. The list is looked at first, so packets already waiting end the wait at once.
    const auto hasPackets = [this] { return !m_ReceiveList.empty() || TakeDelivered() != 0; };
    // A stepped peer delivers only on the caller's own thread.
    if (m_Stepped)
        return hasPackets();
    return m_DeliverySignal.WaitFor(std::chrono::milliseconds(milliseconds), hasPackets);
}

// Appends in delivery order and returns how many packets were moved. m_ReceiveList has no lock, so
// this is for the application thread only.
size_t UdpTransportPeer::TakeDelivered()
{
    return m_ReceivedQueue.PopAll([this](TransportPacket* packet) { m_ReceiveList.push_back(packet); });
}

void UdpTransportPeer::ReleasePacket(TransportPacket* packet)
{
    FreeTransportPacket(packet);
}

void UdpTransportPeer::PushPacket(TransportPacket* packet, bool atHead)
{
    if (packet == nullptr)
        return;
    // A packet enters the list on this peer's clock, as delivered ones do.
    if (HasTimeStamp(*packet))
    {
        // Stays 0 when the sender has no active slot, which leaves the stamp as it is.
        int32_t differential = 0;
        {
            const std::lock_guard<std::mutex> lock(m_SummaryLock);
            if (const SlotSummary* slot = FindSummary(packet->sender))
                differential = slot->pings.GetBestClockDifferential();
        }
        ShiftTimeStamp(*packet, differential);
    }
    // A negative take adds the bytes back, because ReceiveAny will subtract them when the packet
    // comes out: a pushed packet of 100 bytes counts +100 now and -100 then. Without this the
    // count would drift below the real total.
    m_QueuedReceiveBytes.Take(-int64_t(packet->length));
    if (atHead)
    {
        m_ReceiveList.push_front(packet);
        return;
    }
    // The end of the list is behind what was delivered so far.
    TakeDelivered();
    m_ReceiveList.push_back(packet);
}

void UdpTransportPeer::Ban(const char* ip, uint32_t milliseconds)
{
    if (ip != nullptr)
        m_Bans.Ban(ip, milliseconds, GetTime());
}

void UdpTransportPeer::Unban(const char* ip)
{
    if (ip != nullptr)
        m_Bans.Unban(ip);
}

bool UdpTransportPeer::IsAddressBanned(const char* ip)
{
    return ip != nullptr && m_Bans.IsBanned(ip, GetTime());
}

// Sends at once on the calling thread, past the command queue and the reliability layer. Plug-ins
// see the datagram after the send call, whatever its result. Their hooks run under
// m_SharedPluginLock, so a hook that came back here would deadlock.
void UdpTransportPeer::SendRaw(int socketIndex, const void* data, int length, const PeerAddress& target)
{
    SendTo(m_Sockets[size_t(socketIndex)], data, length, target.ip, target.port);
    if (!m_HasSharedPlugins.load())
        return;
    const std::lock_guard<std::mutex> lock(m_SharedPluginLock);
    for (TransportPlugin* plugin : m_SharedPlugins)
        plugin->OnRawSend(static_cast<const uint8_t*>(data), length * 8, target);
}

void UdpTransportPeer::Probe(const char* host, uint16_t port, bool onlyIfAccepting, int socketIndex)
{
    PeerAddress target;
    if (!IsRunning() || socketIndex < 0 || socketIndex >= int(m_Sockets.size()) || !ResolveTarget(host, port, target))
        return;
    const uint32_t now = GetTime();
    // The id, then the clock with its least significant byte first: 0x12345678 goes out as 78 56
    // 34 12.
    const uint8_t datagram[5] = {uint8_t(onlyIfAccepting ? MsgProbeIfOpen : MsgProbe), uint8_t(now), uint8_t(now >> 8),
                                 uint8_t(now >> 16), uint8_t(now >> 24)};
    SendRaw(socketIndex, datagram, sizeof(datagram), target);
}

void UdpTransportPeer::SetProbeReplyData(const uint8_t* bytes, int length)
{
    const std::lock_guard<std::mutex> lock(m_ProbeReplyLock);
    if (bytes == nullptr || length < 1)
        m_ProbeReplyData.clear();
    else
        m_ProbeReplyData.assign(bytes, bytes + std::min(length, kMaxProbeReplyData));
}

void UdpTransportPeer::Announce(const char* host, uint16_t port, const uint8_t* bytes, int length, int socketIndex)
{
    PeerAddress target;
    if (!IsRunning() || socketIndex < 0 || socketIndex >= int(m_Sockets.size()) || !ResolveTarget(host, port, target))
        return;
    // Without data the datagram is the id and one zero byte. Data overwrites that zero: 3 bytes
    // make a datagram of 4, and 500 bytes are cut to 400 and make one of 401.
    uint8_t datagram[1 + kMaxAnnouncementData] = {MsgAnnouncement, 0};
    int size = 2;
    if (bytes != nullptr && length >= 1)
    {
        size = 1 + std::min(length, kMaxAnnouncementData);
        std::memcpy(datagram + 1, bytes, size_t(size - 1));
    }
    SendRaw(socketIndex, datagram, size, target);
}

int UdpTransportPeer::SendLowTtl(const char* host, uint16_t port, int socketIndex)
{
    if (host == nullptr || !IsRunning() || socketIndex < 0 || socketIndex >= int(m_Sockets.size()))
        return -1;
    const uint8_t datagram[2] = {0x00, 0x01};
    // Does not pass through SendRaw, so plug-ins get no OnRawSend for it, and the host text goes
    // on as given instead of through ResolveTarget.
    return SendWithTtl(m_Sockets[size_t(socketIndex)], datagram, sizeof(datagram), host, port);
}

void UdpTransportPeer::Ping(const PeerAddress& address)
{
    if (!IsRunning() || m_Stopping.load())
        return;
    const uint32_t now = GetTime();
    std::unique_ptr<uint8_t[]> data(
        new uint8_t[5]{MsgLinkPing, uint8_t(now), uint8_t(now >> 8), uint8_t(now >> 16), uint8_t(now >> 24)});
    // 40 bits are the id byte and the four clock bytes.
    QueueSend(std::move(data), 40, SendPriority::Immediate, SendReliability::Unreliable, 0, address, false,
              SlotState::None);
}

// Reads the ping figures from the summary, not from the live slot; -1 means that the address has
// no active slot. GetLastPing and GetLowestPing work the same way.
int UdpTransportPeer::GetAveragePing(const PeerAddress& address) const
{
    const std::lock_guard<std::mutex> lock(m_SummaryLock);
    const SlotSummary* slot = FindSummary(address);
    return slot != nullptr ? slot->pings.GetAveragePing() : -1;
}

int UdpTransportPeer::GetLastPing(const PeerAddress& address) const
{
    const std::lock_guard<std::mutex> lock(m_SummaryLock);
    const SlotSummary* slot = FindSummary(address);
    return slot != nullptr ? slot->pings.GetLastPing() : -1;
}

int UdpTransportPeer::GetLowestPing(const PeerAddress& address) const
{
    const std::lock_guard<std::mutex> lock(m_SummaryLock);
    const SlotSummary* slot = FindSummary(address);
    return slot != nullptr ? slot->pings.GetLowestPing() : -1;
}

PeerAddress UdpTransportPeer::GetLocalBinding(const PeerAddress& address) const
{
    if (address == UnassignedAddress)
        return m_OwnAddress;
    const std::lock_guard<std::mutex> lock(m_SummaryLock);
    const SlotSummary* slot = FindSummary(address);
    if (slot == nullptr || slot->socketIndex >= int(m_Sockets.size()))
        return UnassignedAddress;
    PeerAddress local = m_OwnAddress;
    // A socket bound to every interface has 0 here and keeps the ip of m_OwnAddress. The port is
    // taken from the slot's own socket in either case.
    if (m_SocketIps[size_t(slot->socketIndex)] != 0)
        local.ip = m_SocketIps[size_t(slot->socketIndex)];
    local.port = GetLocalPort(m_Sockets[size_t(slot->socketIndex)]);
    return local;
}

// Does not use FindSummary, since that skips inactive slots. An active match wins at once; failing
// that, the first address still remembered in an inactive entry is returned, so the answer can
// outlive its connection. UnassignedAddress as the argument matches every slot.
PeerAddress UdpTransportPeer::GetAddressSeenBy(const PeerAddress& address) const
{
    const std::lock_guard<std::mutex> lock(m_SummaryLock);
    const bool any = address == UnassignedAddress;
    PeerAddress lastKnown = UnassignedAddress;
    for (const SlotSummary& slot : m_Summary)
    {
        if (!any && slot.address != address)
            continue;
        if (slot.active)
            return slot.addressSeenByRemote;
        if (lastKnown == UnassignedAddress)
            lastKnown = slot.addressSeenByRemote;
    }
    return lastKnown;
}

void UdpTransportPeer::SetTimeout(uint32_t milliseconds, const PeerAddress& address)
{
    if (!IsRunning())
        return;
    Command command;
    command.kind = Command::Kind::SetTimeout;
    command.address = address;
    command.value = milliseconds;
    Queue(std::move(command));
}

// Only the default can be set, and Bind gives it to every slot at the next start. A size outside
// the limits is clamped, not refused: 100 becomes 512.
bool UdpTransportPeer::SetMtu(int size, const PeerAddress& address)
{
    if (IsRunning())
        return false;
    const int mtu = std::clamp(size, kMinMtu, kMaxMtu);
    if (address == UnassignedAddress)
    {
        m_DefaultMtu = mtu;
        return true;
    }
    // Slots only exist while running.
    return false;
}

// An address without an active slot gets the default, so the result does not tell whether a
// connection exists.
int UdpTransportPeer::GetMtu(const PeerAddress& address) const
{
    const std::lock_guard<std::mutex> lock(m_SummaryLock);
    const SlotSummary* slot = address == UnassignedAddress ? nullptr : FindSummary(address);
    return slot != nullptr ? slot->mtu : m_DefaultMtu;
}

const char* UdpTransportPeer::GetLocalAddress(int index) const
{
    // An index out of range is moved to the nearest entry, so -1 gives the first. Bind zeroes the
    // table before filling it, which leaves unused entries as empty texts.
    return m_LocalAddresses[std::clamp(index, 0, kMaxLocalAddresses - 1)];
}

bool UdpTransportPeer::GetSentByteCounts(uint32_t outCounts[256]) const
{
    // The counts are a plain array without a lock, so they are read only when no update thread
    // exists. They survive Stop and are cleared by the next Bind.
    if (IsRunning() || !m_ByteCounting.load() || outCounts == nullptr)
        return false;
    std::copy(m_SentByteCounts.begin(), m_SentByteCounts.end(), outCounts);
    return true;
}

bool UdpTransportPeer::CreateCompressionTree(const uint32_t counts[256], bool forIncoming)
{
    if (IsRunning() || counts == nullptr)
        return false;
    std::array<uint32_t, HuffmanTree::kLeafCount> weights;
    std::copy(counts, counts + HuffmanTree::kLeafCount, weights.begin());
    std::unique_ptr<HuffmanTree> tree = std::make_unique<HuffmanTree>();
    // The new tree is complete before it replaces the old one, which is freed by the assignment;
    // that is why the peer must be stopped.
    tree->Build(weights);
    (forIncoming ? m_IncomingTree : m_OutgoingTree) = std::move(tree);
    return true;
}

bool UdpTransportPeer::DeleteCompressionTree(bool forIncoming)
{
    if (IsRunning())
        return false;
    (forIncoming ? m_IncomingTree : m_OutgoingTree).reset();
    return true;
}

// Compressed over raw bytes: 600 sent for 1000 gives 0.6. Before anything was counted the result
// is 0, which avoids a division by zero. GetReceivedExpansionRatio is the inverse, about 1.67 for
// the same numbers.
float UdpTransportPeer::GetSentCompressionRatio() const
{
    const uint64_t raw = m_RawBytesSent.load();
    return raw == 0 ? 0.0f : float(double(m_CompressedBytesSent.load()) / double(raw));
}

float UdpTransportPeer::GetReceivedExpansionRatio() const
{
    const uint64_t compressed = m_CompressedBytesReceived.load();
    return compressed == 0 ? 0.0f : float(double(m_RawBytesReceived.load()) / double(compressed));
}

void UdpTransportPeer::ClearRouter(TransportRouter* router)
{
    // Only clears the router that is still set, so one that goes away late does not remove its
    // successor.
    if (m_Router == router)
        m_Router = nullptr;
}

void UdpTransportPeer::SimulateLink(double maxBitsPerSecond, uint16_t extraPing, uint16_t pingVariance)
{
    // Kept on the application's side as well, since Bind applies it to the slots of the next
    // start. A running peer also gets it by command, because its slots belong to the update
    // thread.
    m_Simulation = {std::max(maxBitsPerSecond, 0.0), extraPing, pingVariance};
    if (!IsRunning())
        return;
    Command command;
    command.kind = Command::Kind::SimulateLink;
    command.simulation = m_Simulation;
    Queue(std::move(command));
}

bool UdpTransportPeer::IsSimulatingLink() const
{
    return m_Simulation.maxBitsPerSecond != 0 || m_Simulation.extraPing != 0 || m_Simulation.pingVariance != 0;
}

// The peer's own counters are the same whichever address is asked for, so adding up the results of
// several connections would count them more than once. An address without an active slot gives no
// result at all.
std::optional<TransportStatistics> UdpTransportPeer::GetStatistics(const PeerAddress& address) const
{
    const std::lock_guard<std::mutex> lock(m_SummaryLock);
    TransportStatistics statistics;
    if (address == UnassignedAddress)
    {
        for (const SlotSummary& slot : m_Summary)
            if (slot.active)
                AddDeliveryStatistics(statistics.connection, slot.statistics);
    }
    else
    {
        const SlotSummary* slot = FindSummary(address);
        if (slot == nullptr)
            return std::nullopt;
        statistics.connection = slot->statistics;
    }
    statistics.datagramsRead = m_PublishedCounters.datagramsRead;
    statistics.slotRequestsRefused = m_PublishedCounters.slotRequestsRefused;
    statistics.automaticBans = m_PublishedCounters.automaticBans;
    statistics.bannedDatagrams = m_PublishedCounters.bannedDatagrams;
    statistics.oversizedDatagrams = m_PublishedCounters.oversizedDatagrams;
    statistics.rejectedDatagrams = m_PublishedCounters.rejectedDatagrams;
    return statistics;
}

// Also gives kInvalidSocket for every index while the peer is stopped, as the socket list is empty
// then.
SocketHandle UdpTransportPeer::GetSocket(int index) const
{
    return index >= 0 && index < int(m_Sockets.size()) ? m_Sockets[size_t(index)] : kInvalidSocket;
}
