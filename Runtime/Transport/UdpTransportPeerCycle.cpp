// The update thread's cycle: reading the sockets, datagrams from anyone,
// the application's commands, connection requests and each slot's turn.
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/Transport/DatagramFormat.h"
#include "Runtime/Transport/SealedEnvelope.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/UdpTransportPeer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
constexpr int kConnectAttempts = 6;
constexpr uint32_t kConnectAttemptInterval = 1000;
constexpr uint32_t kHandshakeTimeout = 10000;
constexpr uint32_t kKeepAliveInterval = 5000;
constexpr uint32_t kRegularPingInterval = 5000;
// The rate control keeps measuring on an idle link this long after a slot
// is taken.
constexpr uint32_t kRateProbeWindow = 60000;
constexpr uint64_t kRateProbeRecentMicroseconds = 2000000;
// A datagram from a sender without a slot that is longer than any the
// handshake or a probe uses is dropped.
constexpr int kUnsolicitedLimit = 512;
// A connection whose layer rejects this many datagrams in a row, none
// accepted between them, carries nothing but garbage: it is closed and its
// address and port banned for the layer's timeout.
constexpr uint32_t kRejectedRunLimit = 1000;
// Datagrams read from one socket in one cycle at most, so a flood cannot
// keep the thread from its other work.
constexpr int kMaxReadsPerSocket = 4096;
// The layers read 0 as "not yet": their clock starts a second in.
constexpr uint64_t kLayerClockOffset = 1000000;
// How long after the other side's first sealed datagram one of its plain
// ones may still arrive, overtaken on the way.
constexpr uint32_t kKeySwitchOverMilliseconds = 2000;

// Whether a datagram is sealed under the key; the datagram itself stays as
// it came.
bool OpensUnderKey(const std::array<uint8_t, 16>& key, const uint8_t* data, int length)
{
    if (length > kDatagramBufferBytes)
        return false;
    std::array<uint8_t, kDatagramBufferBytes> copy;
    std::memcpy(copy.data(), data, size_t(length));
    const uint8_t* payload = nullptr;
    return SealedEnvelope(key).Open(copy.data(), length, payload) >= 0;
}

bool IsHandshakeState(SlotState state)
{
    return state == SlotState::Requesting || state == SlotState::Accepting || state == SlotState::Unverified ||
           state == SlotState::AwaitingEncryption;
}
} // namespace

void UdpTransportPeer::RunCycle()
{
    m_LayerNow = GetTimeMicroseconds() + kLayerClockOffset;
    m_Now = uint32_t((m_LayerNow - kLayerClockOffset) / 1000);
    m_DeliveredThisCycle = false;
    ReadSockets();
    while (std::optional<Command> command = m_CommandQueue.Pop())
        ExecuteCommand(*command);
    ProcessConnectRequests();
    m_NextLayerSend = 0;
    for (int i = 0; i < m_SlotCount; ++i)
    {
        if (!m_Slots[i].active)
            continue;
        UpdateSlot(i);
        const uint64_t due = m_Slots[i].active ? m_Slots[i].layer->GetNextMessageSendTime() : 0;
        if (due != 0 && (m_NextLayerSend == 0 || due < m_NextLayerSend))
            m_NextLayerSend = due;
    }
    // Once a cycle, not per packet: a waiting application takes the batch.
    if (m_DeliveredThisCycle)
        m_DeliverySignal.Notify();
    Publish();
}

int64_t UdpTransportPeer::GetWaitMicroseconds() const
{
    const int64_t sleep = int64_t(std::max(m_SleepMilliseconds, 0)) * 1000;
    if (m_NextLayerSend == 0)
        return sleep;
    return std::clamp(int64_t(m_NextLayerSend) - int64_t(GetTimeMicroseconds() + kLayerClockOffset), int64_t(0), sleep);
}

void UdpTransportPeer::ReadSockets()
{
    for (size_t i = 0; i < m_Sockets.size(); ++i)
    {
        for (int reads = 0; reads < kMaxReadsPerSocket; ++reads)
        {
            if (m_QueuedReceiveBytes.Get() > m_ReceiveQueueLimit.load())
                return;
            if (ReceiveOne(m_Sockets[i], *this, int(i)) == 0)
                break;
        }
    }
}

void UdpTransportPeer::SendRawReply(int socketIndex, uint8_t id, const PeerAddress& target)
{
    const uint8_t datagram[2] = {id, 0};
    SendRaw(socketIndex, datagram, sizeof(datagram), target);
}

void UdpTransportPeer::OnDatagram(const uint8_t* data, int length, const PeerAddress& sender, int socketIndex)
{
    ++m_Counters.datagramsRead;
    if (length < 1)
        return;
    const int slotIndex = FindActiveSlot(sender);
    // A sender with a connection answers only to the application's bans.
    if (m_Bans.IsBanned(sender, m_Now, slotIndex < 0))
    {
        ++m_Counters.bannedDatagrams;
        SendRawReply(socketIndex, MsgBanned, sender);
        return;
    }
    const uint8_t id = data[0];
    const bool refusal =
        (id == MsgJoinFailed || id == MsgAlreadyJoined || id == MsgServerFull || id == MsgBanned) && length <= 2;
    const bool handshake = (id == MsgSlotGranted && length <= 2) || refusal || (id == MsgSlotRequest && length == 2);
    if (handshake || slotIndex < 0)
        ReportRawReceive(data, length, sender);
    if (id == MsgSlotGranted && length <= 2)
    {
        OnSlotGranted(sender);
        return;
    }
    if (refusal)
    {
        OnRawRefusal(sender, id);
        return;
    }
    if (id == MsgSlotRequest && length == 2)
    {
        AnswerSlotRequest(sender, socketIndex);
        return;
    }
    if (slotIndex < 0)
    {
        OnUnsolicited(data, length, sender, socketIndex);
        return;
    }
    RemoteSlot& slot = m_Slots[slotIndex];
    // The client encrypts from its MsgClientJoined on: its first sealed
    // datagram switches the server's side over. Its plain ones from before
    // (an answer sent again, an acknowledgement) may come after it, and
    // may be whole blocks long too: only one that opens under the key is
    // taken for the first sealed one.
    if (slot.state == SlotState::AwaitingEncryption && slot.hasKey && !slot.keyInLayer && length % 16 == 0 &&
        OpensUnderKey(slot.key, data, length))
    {
        slot.layer->SetEnvelope(std::make_unique<SealedEnvelope>(slot.key));
        slot.keyInLayer = true;
    }
    if (length <= 2)
        return;
    if (slot.layer->HandleDatagram(data, length, sender, m_LayerNow, GetMessageHooks()))
    {
        slot.rejectedRun = 0;
        if (slot.keyInLayer && !slot.keyOpened)
        {
            slot.keyOpened = true;
            slot.keyOpenedTime = m_Now;
        }
        return;
    }
    ++m_Counters.rejectedDatagrams;
    // Unconnected shapes that may cross a connection's datagrams on the way.
    const bool probeShape = (id == MsgProbe || id == MsgProbeIfOpen || id == MsgProbeReply) && length > 4;
    const bool announcementShape = id == MsgAnnouncement && length < 400;
    // The two sides switch to their key one after the other: until the
    // other side's first sealed datagram came, and for a while after it
    // (a late one of its plain datagrams may have been overtaken by it on
    // the way), a datagram that does not open is one of its plain ones,
    // not one that was changed in transit.
    const bool switchingOver =
        slot.keyInLayer && (!slot.keyOpened || m_Now - slot.keyOpenedTime < kKeySwitchOverMilliseconds);
    if (!probeShape && !announcementShape && !switchingOver)
        Deliver(MsgTampered, slotIndex, sender);
    if (++slot.rejectedRun >= kRejectedRunLimit)
        EndRejectingSlot(slotIndex);
}

void UdpTransportPeer::EndRejectingSlot(int index)
{
    RemoteSlot& slot = m_Slots[index];
    const PeerAddress address = slot.address;
    const uint32_t banTime = slot.layer->GetTimeout();
    DeliverEnd(index);
    CloseSlotNow(index);
    ++m_Counters.automaticBans;
    m_Bans.BanAutomatically(address, banTime, m_Now);
}

void UdpTransportPeer::DeliverEnd(int index)
{
    const RemoteSlot& slot = m_Slots[index];
    switch (slot.state)
    {
    case SlotState::Requesting:
        Deliver(MsgJoinFailed, index, slot.address);
        return;
    case SlotState::Connected:
        Deliver(MsgPeerLost, index, slot.address);
        return;
    case SlotState::CloseAfterSend:
    case SlotState::CloseWhenAcked:
        Deliver(MsgPeerClosed, index, slot.address);
        return;
    default:
        return;
    }
}

void UdpTransportPeer::OnSlotGranted(const PeerAddress& sender)
{
    const auto first =
        std::find_if(m_Requests.begin(), m_Requests.end(), [&](const ConnectRequest& r) { return r.target == sender; });
    if (first == m_Requests.end())
        return;
    int index = FindActiveSlot(sender);
    if (index < 0)
        index = TakeSlotForUnverified(sender, first->socketIndex);
    // With no slot of our own the request stays, and asks again.
    if (index < 0)
        return;
    const std::vector<uint8_t> password = std::move(first->password);
    std::erase_if(m_Requests, [&](const ConnectRequest& r) { return r.target == sender; });
    RemoteSlot& slot = m_Slots[index];
    slot.state = SlotState::Requesting;
    slot.weInitiated = true;
    std::unique_ptr<uint8_t[]> request(new uint8_t[1 + password.size()]);
    request[0] = MsgJoinRequest;
    std::copy(password.begin(), password.end(), request.get() + 1);
    SendOnSlot(slot, std::move(request), int(1 + password.size()) * 8, SendPriority::Immediate,
               SendReliability::Reliable, 0);
}

void UdpTransportPeer::OnRawRefusal(const PeerAddress& sender, uint8_t id)
{
    const auto request =
        std::find_if(m_Requests.begin(), m_Requests.end(), [&](const ConnectRequest& r) { return r.target == sender; });
    if (request == m_Requests.end())
        return;
    m_Requests.erase(request);
    Deliver(id, TransportPacket::kNoSlot, sender);
}

void UdpTransportPeer::AnswerSlotRequest(const PeerAddress& sender, int socketIndex)
{
    const int existing = FindActiveSlot(sender);
    if (existing >= 0 && !m_Slots[existing].weInitiated)
    {
        const SlotState state = m_Slots[existing].state;
        if (state == SlotState::CloseAfterSend || state == SlotState::CloseSilently || state == SlotState::Connected)
            SendRawReply(socketIndex, MsgAlreadyJoined, sender);
        // The sender asks again when our grant was lost on the way: the
        // slot it was given still waits for it, so the grant is repeated.
        else if (state == SlotState::Unverified)
            SendRawReply(socketIndex, MsgSlotGranted, sender);
        return;
    }
    const int index = existing >= 0 ? existing : TakeSlotForUnverified(sender, socketIndex);
    if (index >= 0)
    {
        SendRawReply(socketIndex, MsgSlotGranted, sender);
        return;
    }
    ++m_Counters.slotRequestsRefused;
    // Room held by senders still within their grace frees up soon: no
    // answer, so an honest sender asks again instead of giving up.
    if (index == kNoSlotFull)
        SendRawReply(socketIndex, MsgServerFull, sender);
}

void UdpTransportPeer::OnUnsolicited(const uint8_t* data, int length, const PeerAddress& sender, int socketIndex)
{
    // Dropped alone: the sender proved nothing, and a ban of its address
    // would keep out whoever it names, spoofed or behind the same router.
    if (length > kUnsolicitedLimit)
    {
        ++m_Counters.oversizedDatagrams;
        return;
    }
    const uint8_t id = data[0];
    if ((id == MsgProbe || id == MsgProbeIfOpen) && length == 5)
    {
        if (id == MsgProbeIfOpen && CountIncomingConnected() >= m_IncomingLimit.load())
            return;
        uint8_t reply[5 + 399];
        reply[0] = MsgProbeReply;
        std::memcpy(reply + 1, data + 1, 4);
        int size = 5;
        {
            const std::lock_guard<std::mutex> lock(m_ProbeReplyLock);
            const int extra = std::min(int(m_ProbeReplyData.size()), int(sizeof(reply)) - 5);
            if (extra > 0)
                std::memcpy(reply + 5, m_ProbeReplyData.data(), size_t(extra));
            size += extra;
        }
        SendRaw(socketIndex, reply, size, sender);
        return;
    }
    const bool probeReply = id == MsgProbeReply && length >= 5 && length <= 404;
    const bool announcement = id == MsgAnnouncement && length >= 2 && length <= 401;
    if (!probeReply && !announcement)
        return;
    TransportPacket* packet = NewTransportPacket(uint32_t(length));
    std::memcpy(packet->data, data, size_t(length));
    packet->sender = sender;
    Deliver(packet);
}

void UdpTransportPeer::ExecuteCommand(Command& command)
{
    switch (command.kind)
    {
    case Command::Kind::Close:
        if (const int index = FindActiveSlot(command.address); index >= 0)
            CloseSlotNow(index);
        return;
    case Command::Kind::SetTimeout:
        if (const int index = FindActiveSlot(command.address); index >= 0)
            m_Slots[index].layer->SetTimeout(command.value);
        return;
    case Command::Kind::SimulateLink:
        m_SlotSimulation = command.simulation;
        for (int i = 0; i < m_SlotCount; ++i)
            m_Slots[i].layer->SetSimulation(uint32_t(std::min(command.simulation.maxBitsPerSecond, 4294967295.0)),
                                            command.simulation.extraPing, command.simulation.pingVariance);
        return;
    case Command::Kind::Send:
        SendCommandData(command);
        if (command.stateAfter != SlotState::None && command.address != UnassignedAddress)
            if (const int index = FindActiveSlot(command.address); index >= 0)
                m_Slots[index].state = command.stateAfter;
        return;
    }
}

void UdpTransportPeer::SendCommandData(Command& command)
{
    std::vector<int> targets;
    if (command.broadcast)
    {
        // Only systems that finished their handshake hear broadcasts: a slot
        // granted to a sender that has not proved its address yet gets no data.
        for (int i = 0; i < m_SlotCount; ++i)
            if (m_Slots[i].active && m_Slots[i].state == SlotState::Connected && m_Slots[i].address != command.address)
                targets.push_back(i);
    }
    else if (const int index = FindActiveSlot(command.address); index >= 0 && !IsClosingState(m_Slots[index].state))
    {
        targets.push_back(index);
    }
    const int bytes = (command.bitLength + 7) / 8;
    if (!targets.empty() && m_ByteCounting.load())
        for (int i = 0; i < bytes; ++i)
            ++m_SentByteCounts[command.data[size_t(i)]];
    for (size_t t = 0; t < targets.size(); ++t)
    {
        std::unique_ptr<uint8_t[]> data;
        if (t + 1 == targets.size())
        {
            data = std::move(command.data);
        }
        else
        {
            data.reset(new uint8_t[size_t(bytes)]);
            std::memcpy(data.get(), command.data.get(), size_t(bytes));
        }
        RemoteSlot& slot = m_Slots[targets[t]];
        SendOnSlot(slot, std::move(data), command.bitLength, command.priority, command.reliability, command.channel);
        if (IsReliable(command.reliability))
            slot.lastReliableSend = m_Now;
    }
}

void UdpTransportPeer::ProcessConnectRequests()
{
    while (std::optional<ConnectRequest> request = m_RequestQueue.Pop())
        m_Requests.push_back(std::move(*request));
    for (auto request = m_Requests.begin(); request != m_Requests.end();)
    {
        if (int32_t(m_Now - request->nextAttemptTime) < 0)
        {
            ++request;
            continue;
        }
        if (request->attempts >= kConnectAttempts || request->target == UnassignedAddress)
        {
            if (request->attempts >= kConnectAttempts)
                Deliver(MsgJoinFailed, TransportPacket::kNoSlot, request->target);
            request = m_Requests.erase(request);
            continue;
        }
        ++request->attempts;
        request->nextAttemptTime = m_Now + kConnectAttemptInterval;
        SendRawReply(request->socketIndex, MsgSlotRequest, request->target);
        ++request;
    }
}

bool UdpTransportPeer::ShouldEnd(const RemoteSlot& slot) const
{
    if (slot.layer->IsDead())
        return true;
    switch (slot.state)
    {
    case SlotState::CloseAfterSend:
    case SlotState::CloseSilently:
        return !slot.layer->HasPendingWork();
    case SlotState::CloseWhenAcked:
        return !slot.layer->HasAcksToSend() || slot.layer->AckTimedOut(m_LayerNow);
    default:
        return IsHandshakeState(slot.state) && m_Now - slot.connectionTime > kHandshakeTimeout;
    }
}

void UdpTransportPeer::UpdateSlot(int index)
{
    RemoteSlot& slot = m_Slots[index];
    if (slot.state == SlotState::Connected && m_Now - slot.lastReliableSend > kKeepAliveInterval &&
        slot.layer->GetStatistics().messagesAwaitingAcknowledgement == 0)
    {
        SendLinkPing(slot, SendReliability::Reliable);
        slot.lastReliableSend = m_Now;
    }
    // Only a standing connection keeps the rate control busy: a probe on a
    // closing one would be one more message to wait for, and one the other
    // side, already gone, never acknowledges.
    if (slot.state == SlotState::Connected && m_Now - slot.connectionTime < kRateProbeWindow &&
        !slot.layer->HasPendingWork())
    {
        const uint64_t speedUp = slot.layer->GetLastSpeedUpTime();
        const uint64_t slowDown = slot.layer->GetLastSlowDownTime();
        if (speedUp != 0 && m_LayerNow - speedUp < kRateProbeRecentMicroseconds &&
            (slowDown == 0 || m_LayerNow - slowDown > kRateProbeRecentMicroseconds))
            SendOnSlot(slot, {MsgRateProbe}, SendPriority::Low, SendReliability::Reliable);
    }
    slot.layer->Update(m_Sockets[size_t(slot.socketIndex)], slot.address, slot.mtu, m_LayerNow, GetMessageHooks());
    if (ShouldEnd(slot))
    {
        DeliverEnd(index);
        CloseSlotNow(index);
        return;
    }
    if (slot.state == SlotState::Connected && int32_t(m_Now - slot.nextPingTime) >= 0 &&
        (m_RegularPings.load() || slot.pings.GetLowestPing() < 0))
    {
        slot.nextPingTime = m_Now + kRegularPingInterval;
        SendLinkPing(slot, SendReliability::Unreliable);
    }
    TakeMessages(index);
}

void UdpTransportPeer::Publish()
{
    const std::lock_guard<std::mutex> lock(m_SummaryLock);
    for (int i = 0; i < m_SlotCount; ++i)
    {
        const RemoteSlot& slot = m_Slots[i];
        SlotSummary& summary = m_Summary[size_t(i)];
        summary.active = slot.active;
        summary.address = slot.address;
        summary.addressSeenByRemote = slot.addressSeenByRemote;
        summary.weInitiated = slot.weInitiated;
        summary.socketIndex = slot.socketIndex;
        summary.mtu = slot.mtu;
        summary.state = slot.state;
        summary.pings = slot.pings;
        if (slot.active)
            summary.statistics = slot.layer->GetStatistics();
    }
    m_PublishedCounters = m_Counters;
}
