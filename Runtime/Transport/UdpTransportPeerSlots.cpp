// A peer's slots and the messages their layers complete: the handshake on
// both sides, pings and goodbyes.
#include "Runtime/Transport/SealedEnvelope.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/UdpTransportPeer.h"

#include <algorithm>
#include <cstring>

namespace
{
// Lowest byte first, whatever the byte order of the machine: 10 27 00 00 in hex reads as 0x2710,
// or 10000. Each byte is widened to uint32_t before its shift, because a top byte of 128 or more,
// shifted by 24 as an int, would reach the sign bit.
uint32_t ReadU32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void WriteU32(uint8_t* bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(value >> (8 * i));
}

// An IPv4 address keeps network order on the wire; a port is a 16-bit value
// lowest byte first.
void WriteAddress(uint8_t* bytes, const PeerAddress& address)
{
    // The address takes six bytes in all. The length checks in HandleMessage count on that: 1 + 6
    // + 2 = 9 for MsgJoinAccepted and 1 + 6 = 7 for MsgClientJoined.
    std::memcpy(bytes, &address.ip, 4);
    bytes[4] = uint8_t(address.port);
    bytes[5] = uint8_t(address.port >> 8);
}

PeerAddress ReadAddress(const uint8_t* bytes)
{
    PeerAddress address;
    std::memcpy(&address.ip, bytes, 4);
    address.port = uint16_t(bytes[4] | bytes[5] << 8);
    return address;
}

// A granted slot costs its sender one two-byte datagram, from any address it
// likes: until the join request comes, one IP holds at most this many, and
// all senders together at most half the slots.
constexpr int kMaxUnverifiedPerIp = 2;
// An honest sender's join request follows its grant within a round trip:
// for this long its slot is not given to another. A sender refused meanwhile
// asks again a second later.
constexpr uint32_t kUnverifiedGraceMilliseconds = 1000;

// The sign of the difference gives the order even across a wrap of the millisecond clock:
// 0xFFFFFFF0 against 0x10 gives -32, so the first is older. This holds while the two times lie
// less than 2^31 milliseconds, about 24 days, apart.
bool TakenBefore(const RemoteSlot& a, const RemoteSlot& b)
{
    return int32_t(a.connectionTime - b.connectionTime) < 0;
}
} // namespace

// Adds field by field onto what sum already holds, so the caller starts from an empty or running
// total. Some fields are current levels, such as queuedMessages, and add up sensibly over
// different connections but not over two readings of one. A new counter needs its line here or it
// stays out of the totals.
void AddDeliveryStatistics(DeliveryStatistics& sum, const DeliveryStatistics& add)
{
    for (int i = 0; i < kSendPriorityCount; ++i)
    {
        sum.messagesSent[i] += add.messagesSent[i];
        sum.messageBitsSent[i] += add.messageBitsSent[i];
        sum.queuedMessages[i] += add.queuedMessages[i];
    }
    sum.messagesResent += add.messagesResent;
    sum.messageBitsResent += add.messageBitsResent;
    sum.acknowledgementsSent += add.acknowledgementsSent;
    sum.acknowledgementBitsSent += add.acknowledgementBitsSent;
    sum.messagesUnsplit += add.messagesUnsplit;
    sum.messagesSplit += add.messagesSplit;
    sum.fragmentsMade += add.fragmentsMade;
    sum.datagramsSent += add.datagramsSent;
    sum.bitsSent += add.bitsSent;
    sum.encryptionBitsAdded += add.encryptionBitsAdded;
    sum.datagramsReceived += add.datagramsReceived;
    sum.bitsReceived += add.bitsReceived;
    sum.datagramsRejected += add.datagramsRejected;
    sum.bitsRejected += add.bitsRejected;
    sum.sequencedInOrder += add.sequencedInOrder;
    sum.sequencedOutOfOrder += add.sequencedOutOfOrder;
    sum.duplicateAcknowledgements += add.duplicateAcknowledgements;
    sum.messagesReceived += add.messagesReceived;
    sum.duplicateMessages += add.duplicateMessages;
    sum.messagesDropped += add.messagesDropped;
    sum.bitsSentThisWindow += add.bitsSentThisWindow;
    sum.messagesAwaitingAcknowledgement += add.messagesAwaitingAcknowledgement;
    sum.fragmentsHeld += add.fragmentsHeld;
    sum.earlyMessagesHeld += add.earlyMessagesHeld;
    sum.bytesHeld += add.bytesHeld;
    sum.messagesWaitingToBeTaken += add.messagesWaitingToBeTaken;
}

// Gives -1 when no active slot has the address. TakeFreeSlot enters an address in m_Lookup and
// CloseSlotNow removes it, so the map must change only together with slot.active.
int UdpTransportPeer::FindActiveSlot(const PeerAddress& address) const
{
    const auto found = m_Lookup.find(address);
    return found != m_Lookup.end() ? found->second : -1;
}

// Takes the lowest inactive slot and sets it up for a new connection, or gives -1 when all are
// active. The address must not hold an active slot already: m_Lookup keeps one index per address,
// and the older slot could no longer be found by it.
int UdpTransportPeer::TakeFreeSlot(const PeerAddress& address, int socketIndex)
{
    for (int i = 0; i < m_SlotCount; ++i)
    {
        RemoteSlot& slot = m_Slots[i];
        if (slot.active)
            continue;
        // The layer object is reused from one connection to the next, so it is emptied and given
        // the current settings before the slot becomes active.
        slot.layer->Reset(true);
        slot.layer->SetSplitProgressInterval(m_SplitProgressInterval.load());
        slot.layer->SetUnreliableLifetime(m_UnreliableLifetime.load());
        slot.active = true;
        slot.address = address;
        // Stays unassigned until the remote reports the address it sees, in MsgJoinAccepted or
        // MsgClientJoined.
        slot.addressSeenByRemote = UnassignedAddress;
        slot.weInitiated = false;
        slot.pings = PingHistory();
        slot.rpcNames.Clear();
        ForgetKey(slot);
        slot.nextPingTime = m_Now;
        slot.lastReliableSend = m_Now;
        // Also the start of the grace time and the age by which TakeSlotForUnverified picks the
        // slot that makes room.
        slot.connectionTime = m_Now;
        slot.rejectedRun = 0;
        slot.socketIndex = socketIndex;
        // In this state HandleMessage accepts nothing but a join request.
        slot.state = SlotState::Unverified;
        m_Lookup[address] = i;
        return i;
    }
    return -1;
}

// Counts the unverified slots in total and for this IP, makes room where a limit is reached, then
// takes a slot. The result is an index, kNoSlotYet when a later try may succeed, or kNoSlotFull
// when every slot is held by a connection past this stage.
int UdpTransportPeer::TakeSlotForUnverified(const PeerAddress& address, int socketIndex)
{
    int count = 0;
    int countOfIp = 0;
    int oldest = -1;
    int oldestOfIp = -1;
    for (int i = 0; i < m_SlotCount; ++i)
    {
        const RemoteSlot& slot = m_Slots[i];
        if (!slot.active || slot.state != SlotState::Unverified)
            continue;
        ++count;
        if (oldest < 0 || TakenBefore(slot, m_Slots[oldest]))
            oldest = i;
        if (slot.address.ip != address.ip)
            continue;
        ++countOfIp;
        if (oldestOfIp < 0 || TakenBefore(slot, m_Slots[oldestOfIp]))
            oldestOfIp = i;
    }
    // The sender that waited longest without asking to join makes room, so
    // a flood churns its own slots and never those of systems that joined.
    auto makeRoom = [&](int victim)
    {
        // The unsigned difference stays right when the clock wraps. A slot taken at 5000 is kept
        // at 5999 and may go from 6000 on.
        if (victim < 0 || m_Now - m_Slots[victim].connectionTime < kUnverifiedGraceMilliseconds)
            return false;
        CloseSlotNow(victim);
        return true;
    };
    // An IP at its limit can only replace its own oldest slot. That swap leaves the total
    // unchanged, so the limit over all senders needs no second look.
    if (countOfIp >= kMaxUnverifiedPerIp && !makeRoom(oldestOfIp))
        return kNoSlotYet;
    // With 32 slots up to 16 may be unverified; the max keeps one possible when there is a single
    // slot.
    if (countOfIp < kMaxUnverifiedPerIp && count >= std::max(1, m_SlotCount / 2) && !makeRoom(oldest))
        return kNoSlotYet;
    int index = TakeFreeSlot(address, socketIndex);
    // Joined systems can fill the array while the unverified share is below its limit, as with 20
    // joined and 12 unverified of 32. The index in oldest is still valid here: had makeRoom closed
    // a slot above, the first attempt would have found it free.
    if (index < 0 && makeRoom(oldest))
        index = TakeFreeSlot(address, socketIndex);
    if (index < 0)
        return oldest >= 0 ? kNoSlotYet : kNoSlotFull;
    return index;
}

// Ends the connection at once, without a goodbye, and resets the layer. An inactive slot is left
// alone, since its old address may by now belong to another slot whose m_Lookup entry must stay.
void UdpTransportPeer::CloseSlotNow(int index)
{
    RemoteSlot& slot = m_Slots[index];
    if (!slot.active)
        return;
    slot.active = false;
    slot.state = SlotState::None;
    slot.layer->Reset(true);
    ForgetKey(slot);
    m_Lookup.erase(slot.address);
}

void UdpTransportPeer::ForgetKey(RemoteSlot& slot)
{
    // The layer keeps its envelope over a reset; the next connection of the
    // slot must not inherit it.
    slot.layer->SetEnvelope(nullptr);
    // hasKey means a key was agreed, keyInLayer that the layer was given it. They are separate
    // because the key is known before encryption may start.
    slot.hasKey = false;
    slot.keyInLayer = false;
    slot.key.fill(0);
}

// Connections this peer opened itself are left out, so they use up nothing of m_IncomingLimit.
int UdpTransportPeer::CountIncomingConnected() const
{
    int count = 0;
    for (int i = 0; i < m_SlotCount; ++i)
        if (m_Slots[i].active && m_Slots[i].state == SlotState::Connected && !m_Slots[i].weInitiated)
            ++count;
    return count;
}

// Takes ownership of data and hands it to the slot's layer, coded first when there is an outgoing
// tree. The coder works on whole bytes, so 9 bits are coded as 2 bytes, and the receiver gets the
// padding bits too.
void UdpTransportPeer::SendOnSlot(RemoteSlot& slot, std::unique_ptr<uint8_t[]> data, int bitLength,
                                  SendPriority priority, SendReliability reliability, int channel)
{
    if (m_OutgoingTree != nullptr)
    {
        const int bytes = (bitLength + 7) / 8;
        BitBuffer coded;
        m_OutgoingTree->EncodeBytes(data.get(), bytes, coded);
        m_RawBytesSent.fetch_add(uint64_t(bytes));
        m_CompressedBytesSent.fetch_add(uint64_t(coded.GetBytesUsed()));
        // From here on data and bitLength describe the coded bytes, not the caller's message.
        bitLength = coded.CopyBytesOut(data);
    }
    else if (m_ByteCounting.load())
    {
        m_RawBytesSent.fetch_add(uint64_t((bitLength + 7) / 8));
    }
    if (data == nullptr || bitLength <= 0)
        return;
    slot.layer->Send(std::move(data), bitLength, priority, reliability, channel, slot.mtu, m_LayerNow);
}

void UdpTransportPeer::SendOnSlot(RemoteSlot& slot, std::initializer_list<uint8_t> bytes, SendPriority priority,
                                  SendReliability reliability)
{
    std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    SendOnSlot(slot, std::move(data), int(bytes.size()) * 8, priority, reliability, 0);
}

// Sends the id and this side's clock. The remote returns the clock value unchanged, so no list of
// open pings is needed to time the answer.
void UdpTransportPeer::SendLinkPing(RemoteSlot& slot, SendReliability reliability)
{
    std::unique_ptr<uint8_t[]> ping(new uint8_t[5]);
    ping[0] = MsgLinkPing;
    WriteU32(ping.get() + 1, m_Now);
    SendOnSlot(slot, std::move(ping), 40, SendPriority::Immediate, reliability, 0);
}

// Reports something this side found out itself, such as a key mismatch, as a packet that holds
// only the id.
void UdpTransportPeer::Deliver(uint8_t id, int slotIndex, const PeerAddress& sender)
{
    TransportPacket* packet = NewTransportPacket(1);
    packet->data[0] = id;
    packet->slotIndex = uint16_t(slotIndex);
    packet->sender = sender;
    Deliver(packet);
}

void UdpTransportPeer::Deliver(TransportPacket* packet)
{
    // The length is read before the push: once queued, the packet may already belong to whoever
    // takes it.
    m_QueuedReceiveBytes.Add(int64_t(packet->length));
    m_ReceivedQueue.Push(packet);
    m_DeliveredThisCycle = true;
}

void UdpTransportPeer::TakeMessages(int index)
{
    RemoteSlot& slot = m_Slots[index];
    // The state is looked at again for each message, because handling one can close the slot, and
    // the rest must then not be handled.
    while (slot.active)
    {
        std::optional<DeliveredMessage> message = slot.layer->TakeMessage();
        if (!message)
            return;
        if (m_IncomingTree != nullptr)
        {
            const int codedBytes = (message->bitLength + 7) / 8;
            BitBuffer decoded;
            // A message that does not decode, or decodes to nothing, is skipped without being
            // counted, and the next one is taken.
            if (!m_IncomingTree->DecodeToStream(message->data.get(), codedBytes, uint32_t(message->bitLength),
                                                decoded) ||
                decoded.GetBytesUsed() == 0)
                continue;
            m_CompressedBytesReceived.fetch_add(uint64_t(codedBytes));
            m_RawBytesReceived.fetch_add(uint64_t(decoded.GetBytesUsed()));
            message->bitLength = decoded.CopyBytesOut(message->data);
        }
        HandleMessage(index, std::move(message->data), message->bitLength);
    }
}

// Checks the slot and the data for the caller, since HandleMessage reads data[0] and uses the
// index without a check.
void UdpTransportPeer::HandleSlotMessage(int slotIndex, std::unique_ptr<uint8_t[]> data, int bitLength)
{
    if (slotIndex < 0 || slotIndex >= m_SlotCount || !m_Slots[slotIndex].active || data == nullptr || bitLength <= 0)
        return;
    HandleMessage(slotIndex, std::move(data), bitLength);
}

// Messages of the protocol are used up here by a return; a case that ends in break goes on to the
// application. Where a length is checked, a message of another length is dropped without an
// answer.
void UdpTransportPeer::HandleMessage(int index, std::unique_ptr<uint8_t[]> data, int bitLength)
{
    RemoteSlot& slot = m_Slots[index];
    const int length = (bitLength + 7) / 8;
    const uint8_t id = data[0];
    if (slot.state == SlotState::Unverified)
    {
        if (id == MsgJoinRequest)
        {
            OnJoinRequest(index, data.get(), length);
            return;
        }
        // A sender that skips its request has not shown that the address is
        // its own: the slot goes, and nobody is banned for it.
        CloseSlotNow(index);
        return;
    }
    switch (id)
    {
    case MsgJoinRequest:
        // Both sides may ask to join at the same moment, so a request is answered even while our
        // own is open. In later states it is ignored, which keeps a repeated request from
        // restarting the handshake.
        if (slot.state == SlotState::Requesting)
            OnJoinRequest(index, data.get(), length);
        return;
    case MsgLinkPing:
        if (length == 5)
        {
            std::unique_ptr<uint8_t[]> pong(new uint8_t[9]);
            pong[0] = MsgLinkPong;
            // The sender's clock goes back byte for byte, as only the sender has to understand it;
            // our clock follows it.
            std::memcpy(pong.get() + 1, data.get() + 1, 4);
            WriteU32(pong.get() + 5, m_Now);
            SendOnSlot(slot, std::move(pong), 72, SendPriority::Immediate, SendReliability::Unreliable, 0);
        }
        return;
    case MsgLinkPong:
        if (length == 9)
            OnLinkPong(slot, data.get());
        return;
    case MsgPeerClosed:
        // Only marks the slot. The application gets no packet from this message here.
        slot.state = SlotState::CloseWhenAcked;
        return;
    case MsgJoinAccepted:
        if (length == 9)
            OnJoinAccepted(index, std::move(data), bitLength);
        return;
    case MsgClientJoined:
        if (length == 7)
            OnClientJoined(index, std::move(data), bitLength);
        return;
    case MsgRpcIndex:
        OnRpcIndex(slot, data.get(), bitLength);
        return;
    case MsgKeyChallenge:
        OnKeyChallenge(index, data.get(), length);
        return;
    case MsgKeyAnswer:
        OnKeyAnswer(index, data.get(), length);
        return;
    case MsgRateProbe:
        return;
    case MsgWrongPassword:
    case MsgServerFull:
        // A refusal of our own request ends the attempt here: the slot goes
        // once our acknowledgement of it is out, so the attempt's time limit
        // cannot report a second failure for the same join.
        if (length == 1 && slot.state == SlotState::Requesting)
            slot.state = SlotState::CloseSilently;
        break;
    default:
        break;
    }
    // Ids up to MsgSlotGranted that no case used up stop here, and higher ones reach the
    // application. A new message's place in the id order therefore decides who sees it.
    if (id <= MsgSlotGranted)
        return;
    // The packet takes over the buffer, and data is empty afterwards.
    TransportPacket* packet = NewTransportPacket(data.release(), uint32_t(bitLength));
    packet->slotIndex = uint16_t(index);
    packet->sender = slot.address;
    // Moved to this peer's clock here, where the slot's pings are at hand:
    // the application takes it without looking for the slot.
    if (HasTimeStamp(*packet))
        ShiftTimeStamp(*packet, slot.pings.GetBestClockDifferential());
    Deliver(packet);
}

// Answers a join request in one of three ways: a refusal, a key challenge when security is on, or
// the acceptance itself.
void UdpTransportPeer::OnJoinRequest(int index, const uint8_t* data, int length)
{
    RemoteSlot& slot = m_Slots[index];
    bool passwordMatches;
    {
        const std::lock_guard<std::mutex> lock(m_PasswordLock);
        // The length is compared first, which keeps std::equal inside the message: a password of 6
        // bytes needs a message of exactly 7. The lock covers the comparison only, not the
        // sending.
        passwordMatches =
            length == int(m_Password.size()) + 1 && std::equal(m_Password.begin(), m_Password.end(), data + 1);
    }
    const bool room = CountIncomingConnected() < m_IncomingLimit.load();
    if (!room || !passwordMatches)
    {
        ++m_Counters.slotRequestsRefused;
        // When there is no room and the password is wrong as well, the sender hears MsgServerFull.
        SendOnSlot(slot, {uint8_t(room ? MsgWrongPassword : MsgServerFull)}, SendPriority::Immediate,
                   SendReliability::Reliable);
        // The slot is marked instead of closed, because CloseSlotNow would reset the layer that
        // still has to deliver the refusal.
        slot.state = SlotState::CloseSilently;
        return;
    }
    // Set before anything is sent: OnKeyAnswer goes on only in this state, and without security
    // OnClientJoined expects it.
    slot.state = SlotState::Accepting;
    if (m_Security.IsOn())
    {
        // Reliable, as the answer is: a lost datagram of the exchange is
        // sent again instead of costing the join.
        const ConnectionSecurity::Challenge challenge = m_Security.MakeChallenge(slot.address, m_Now);
        std::unique_ptr<uint8_t[]> message(new uint8_t[challenge.size()]);
        std::copy(challenge.begin(), challenge.end(), message.get());
        SendOnSlot(slot, std::move(message), int(challenge.size()) * 8, SendPriority::Immediate,
                   SendReliability::Reliable, 0);
        return;
    }
    SendJoinAccepted(index);
}

// Tells the client the address it is seen under and its slot index, lowest byte first: index 300
// is sent as 44, 1.
void UdpTransportPeer::SendJoinAccepted(int index)
{
    RemoteSlot& slot = m_Slots[index];
    std::unique_ptr<uint8_t[]> accepted(new uint8_t[9]);
    accepted[0] = MsgJoinAccepted;
    WriteAddress(accepted.get() + 1, slot.address);
    accepted[7] = uint8_t(index);
    accepted[8] = uint8_t(index >> 8);
    SendOnSlot(slot, std::move(accepted), 72, SendPriority::Immediate, SendReliability::Reliable, 0);
}

void UdpTransportPeer::OnJoinAccepted(int index, std::unique_ptr<uint8_t[]> data, int bitLength)
{
    RemoteSlot& slot = m_Slots[index];
    const SlotState before = slot.state;
    // With m_AcceptAddressChange set, an acceptance is taken in other states too.
    if (before != SlotState::Requesting && before != SlotState::Accepting && !m_AcceptAddressChange.load())
    {
        // An acceptance nobody asked for: say goodbye at once.
        SendOnSlot(slot, {MsgPeerClosed}, SendPriority::Low, SendReliability::ReliableOrdered);
        slot.state = SlotState::CloseAfterSend;
        return;
    }
    slot.addressSeenByRemote = ReadAddress(data.get() + 1);
    slot.state = SlotState::Connected;
    // From MsgClientJoined on, everything this side sends is encrypted.
    if (slot.hasKey && !slot.keyInLayer)
    {
        slot.layer->SetEnvelope(std::make_unique<SealedEnvelope>(slot.key));
        slot.keyInLayer = true;
    }
    // This gives the buffer away, so the address had to be read from it above.
    TransportPacket* packet = NewTransportPacket(data.release(), uint32_t(bitLength));
    packet->slotIndex = uint16_t(index);
    packet->sender = slot.address;
    Deliver(packet);
    std::unique_ptr<uint8_t[]> joined(new uint8_t[7]);
    joined[0] = MsgClientJoined;
    WriteAddress(joined.get() + 1, slot.address);
    SendOnSlot(slot, std::move(joined), 56, SendPriority::Immediate, SendReliability::Reliable, 0);
    if (before != SlotState::Accepting)
        SendLinkPing(slot, SendReliability::Unreliable);
}

// Last step on the accepting side: the client has confirmed, and the slot becomes Connected.
void UdpTransportPeer::OnClientJoined(int index, std::unique_ptr<uint8_t[]> data, int bitLength)
{
    RemoteSlot& slot = m_Slots[index];
    // The slot is in Accepting without security and in AwaitingEncryption with it. A peer joined
    // to itself uses one slot for both roles, and its own acceptance has already made that slot
    // Connected, so its own address passes in any state.
    if (slot.state != SlotState::Accepting && slot.state != SlotState::AwaitingEncryption &&
        slot.address != m_OwnAddress)
        return;
    slot.state = SlotState::Connected;
    SendLinkPing(slot, SendReliability::Unreliable);
    slot.addressSeenByRemote = ReadAddress(data.get() + 1);
    TransportPacket* packet = NewTransportPacket(data.release(), uint32_t(bitLength));
    packet->slotIndex = uint16_t(index);
    packet->sender = slot.address;
    Deliver(packet);
}

// The first word is our own clock from the ping, the second the remote's clock when it answered. A
// ping sent at 1000 whose pong is handled at 1080 took 80 milliseconds.
void UdpTransportPeer::OnLinkPong(RemoteSlot& slot, const uint8_t* data)
{
    slot.pings.AddPong(ReadU32(data + 1), ReadU32(data + 5), m_Now);
}

// The joining side's half of the key exchange. A challenge that cannot be answered changes
// nothing, and the slot stays in Requesting.
void UdpTransportPeer::OnKeyChallenge(int index, const uint8_t* data, int length)
{
    RemoteSlot& slot = m_Slots[index];
    if (slot.state != SlotState::Requesting)
        return;
    const std::optional<ConnectionSecurity::ChallengeResult> result = m_Security.AnswerChallenge(data, length);
    if (!result)
        return;
    if (result->keyMismatch)
    {
        Deliver(MsgKeyMismatch, index, slot.address);
        slot.state = SlotState::CloseSilently;
        return;
    }
    // The key is kept but not yet given to the layer: this answer must still go out unencrypted.
    // OnJoinAccepted installs it.
    slot.key = result->key;
    slot.hasKey = true;
    std::unique_ptr<uint8_t[]> answer(new uint8_t[result->answer.size()]);
    std::copy(result->answer.begin(), result->answer.end(), answer.get());
    SendOnSlot(slot, std::move(answer), int(result->answer.size()) * 8, SendPriority::Immediate,
               SendReliability::Reliable, 0);
}

void UdpTransportPeer::OnKeyAnswer(int index, const uint8_t* data, int length)
{
    RemoteSlot& slot = m_Slots[index];
    if (slot.state != SlotState::Accepting)
        return;
    // A wrong cookie is dropped without a word: the client's attempt then
    // times out.
    const std::optional<ConnectionSecurity::SessionKey> key = m_Security.CheckAnswer(data, length, slot.address);
    if (!key)
        return;
    // The acceptance goes out before this side records the key, because the client starts to
    // encrypt only after reading it.
    SendJoinAccepted(index);
    slot.key = *key;
    slot.hasKey = true;
    // Leaving Accepting also makes a second answer stop at the check above, so the client is
    // accepted once.
    slot.state = SlotState::AwaitingEncryption;
}
