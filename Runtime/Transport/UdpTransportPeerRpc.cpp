// Remote procedure calls: calling by name or learned index, blocking for a
// reply, dispatching received calls and teaching callers the indexes.
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/Transport/RemoteCallMessage.h"
#include "Runtime/Transport/TextHuffmanCoder.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/UdpTransportPeer.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t kReplyPollMilliseconds = 30;
// How long an unreliable call waits for its reply: three round trips, and
// never less than a call to a system whose ping is unknown, so a call on a
// fast link does not give up before the other side has had its turn.
constexpr uint32_t kUnreliableReplyWait = 1500;
// Multiplied in WaitForReply with the average ping: 600 ms gives 1800 and is used, 200 ms gives
// 600 and loses to the 1500 floor.
constexpr int kRoundTripsToWait = 3;
// MsgRpcIndex carries names of up to 255 characters.
constexpr int kMaxLearnedNameChars = 256;
} // namespace

// Picks the target slots from the published summary, then writes and sends the message once per
// target. Without a reply stream, true means only that the call was handed on for sending; with
// one, the method blocks in WaitForReply and true means a reply was written to the stream.
bool UdpTransportPeer::CallRemote(const char* name, const uint8_t* data, int bitLength, SendPriority priority,
                                  SendReliability reliability, int channel, const PeerAddress& address, bool broadcast,
                                  const uint32_t* timeStamp, uint16_t objectId, BitBuffer* replyStream, uint8_t relayId,
                                  const PeerAddress& relayTarget)
{
    // m_Blocking holds a single pending reply, so a second blocking call is refused while one
    // waits; calls that want no reply still pass. Null data is accepted when bitLength is 0.
    if (name == nullptr || std::strlen(name) > size_t(RemoteProcedureRegistry::kMaxNameChars) ||
        (replyStream != nullptr && m_Blocking.waiting) || !IsRunning() || m_Stopping.load() || bitLength < 0 ||
        (bitLength > 0 && data == nullptr))
        return false;
    struct Target
    {
        int slot;
        PeerAddress address;
    };
    std::vector<Target> targets;
    {
        // Publish fills the summary under the same lock. It is held only while the targets are
        // copied out, not while messages are written and sent.
        const std::lock_guard<std::mutex> lock(m_SummaryLock);
        for (size_t i = 0; i < m_Summary.size(); ++i)
        {
            const SlotSummary& slot = m_Summary[i];
            if (!slot.active)
                continue;
            // For a broadcast, address names the one system to leave out, and only connected slots
            // count. A directed call also takes a slot still in its handshake, but not one that is
            // closing.
            if (broadcast ? slot.state == SlotState::Connected && slot.address != address
                          : slot.address == address && !IsClosingState(slot.state))
                targets.push_back({int(i), slot.address});
        }
    }
    // Only a directed call falls back on the router; a broadcast that finds nobody fails.
    const bool viaRouter = targets.empty();
    if (viaRouter && (broadcast || m_Router == nullptr))
        return false;

    RemoteCallFields call;
    call.relayId = relayId;
    call.relayTarget = relayTarget;
    call.timeStamp = timeStamp;
    call.name = name;
    call.wantsReply = replyStream != nullptr;
    call.objectId = objectId;
    call.parameters = data;
    call.bitLength = bitLength;
    if (viaRouter)
    {
        BitBuffer message;
        WriteRemoteCall(call, message);
        if (!m_Router->Send(message.GetData(), message.GetBitsUsed(), priority, reliability, channel, address))
            return false;
    }
    for (const Target& target : targets)
    {
        // Each remote system has its own table of learned indexes, so the same call can differ
        // from target to target and must be written anew for each.
        call.index = m_Slots[target.slot].rpcNames.IndexOf(name);
        BitBuffer message;
        WriteRemoteCall(call, message);
        SendStream(message, priority, reliability, channel, target.address, false);
    }
    if (replyStream == nullptr)
        return true;

    m_Blocking = BlockingCall{true, false, replyStream, address, broadcast};
    const bool replied = WaitForReply(reliability, viaRouter);
    // Clearing the record lets the next blocking call start and makes OnRpcReply ignore replies
    // that come too late.
    m_Blocking = BlockingCall{};
    return replied;
}

// Loops until a reply is taken, an unreliable call passes its deadline, or no target is connected
// any more. A reliable call has no deadline.
bool UdpTransportPeer::WaitForReply(SendReliability reliability, bool viaRouter)
{
    const bool unreliable =
        reliability == SendReliability::Unreliable || reliability == SendReliability::UnreliableNewest;
    uint32_t wait = kUnreliableReplyWait;
    // A negative ping counts as 0; cast unclamped, -1 times 3 would become a wait of over four
    // billion milliseconds.
    if (m_Blocking.address != UnassignedAddress)
        wait = std::max(wait, uint32_t(std::max(GetAveragePing(m_Blocking.address), 0) * kRoundTripsToWait));
    const uint32_t deadline = GetTime() + wait;
    for (;;)
    {
        // Looked at before the deadline and the connection, so a reply that is already here still
        // counts when either has just run out.
        TakeArrivedReplies();
        if (m_Blocking.replied)
            return true;
        // The signed difference survives the clock's wrap: with a deadline of 1204 set at
        // 4294967000, the time 4294967100 gives -1400, so the wait goes on.
        if (unreliable && int32_t(GetTime() - deadline) >= 0)
            return false;
        if (!viaRouter && !HasConnectedTarget())
            return false;
        // When stepped, the wait has to run the cycle itself, or no datagram would be read while
        // it blocks.
        if (m_Stepped)
            RunCycle();
        else
            SleepMilliseconds(kReplyPollMilliseconds);
    }
}

bool UdpTransportPeer::HasConnectedTarget() const
{
    const std::lock_guard<std::mutex> lock(m_SummaryLock);
    for (const SlotSummary& slot : m_Summary)
    {
        if (!slot.active || slot.state != SlotState::Connected)
            continue;
        // For a broadcast, one connected system other than the excluded one is enough to keep
        // waiting.
        if (m_Blocking.broadcast ? slot.address != m_Blocking.address : slot.address == m_Blocking.address)
            return true;
    }
    return false;
}

// Takes replies out of the receive list and leaves all other packets in their order for the
// application. It stops at the first accepted reply, so further ones stay in the list.
void UdpTransportPeer::TakeArrivedReplies()
{
    TakeDelivered();
    for (auto it = m_ReceiveList.begin(); it != m_ReceiveList.end() && !m_Blocking.replied;)
    {
        TransportPacket* packet = *it;
        if (packet->length == 0 || packet->data[0] != MsgRpcReply)
        {
            ++it;
            continue;
        }
        it = m_ReceiveList.erase(it);
        // ReadSockets stops reading once this count exceeds the receive limit, so each packet
        // removed here must be subtracted.
        m_QueuedReceiveBytes.Take(int64_t(packet->length));
        OnRpcReply(*packet);
        FreeTransportPacket(packet);
    }
}

void UdpTransportPeer::OnRpcReply(const TransportPacket& packet)
{
    if (!m_Blocking.waiting || m_Blocking.replied || packet.length == 0)
        return;
    // A broadcast accepts the first reply from anyone but the excluded address. Replies from other
    // senders are dropped, since the caller frees the packet either way.
    const bool fromTarget =
        m_Blocking.broadcast ? packet.sender != m_Blocking.address : packet.sender == m_Blocking.address;
    if (!fromTarget)
        return;
    // Skips the message id. A packet of length 1 adds no bytes but still ends the wait as an empty
    // reply.
    m_Blocking.replyStream->WriteBytes(packet.data + 1, int(packet.length) - 1);
    m_Blocking.replied = true;
}

// Returns null on success and otherwise a fixed error text. All checks come before the caller is
// taught an index or the procedure runs, so a rejected call has no effect.
const char* UdpTransportPeer::DispatchRpc(const uint8_t* data, int length, const PeerAddress& sender)
{
    BitBuffer in(data, data != nullptr ? std::max(length, 0) : 0, false);
    RemoteCallHeader header;
    if (const char* error = ReadRemoteCallHeader(in, header))
        return error;
    const uint8_t index = header.nameIsText ? m_Procedures.IndexOf(header.name) : header.index;
    if (index == RemoteProcedureRegistry::kNotRegistered)
        return "Internal RPC error. Invalid RPC index, function not registered.";
    const RemoteProcedureRegistry::Entry* entry = m_Procedures.At(index);
    if (entry == nullptr)
        return "Internal RPC error. Unable to retreive RPC node from map.";
    if (entry->isMember && !header.hasObjectId)
        return "Internal RPC error. Using pointer to class member without network ID.";
    if (!entry->isMember && header.hasObjectId)
        return "Internal RPC error. Network ID used for static RPC function, function incorrectly called.";
    if (header.bitLength > 0 && in.GetUnreadBits() == 0)
        return "Internal RPC error. No data appended to call.";
    // Must precede the allocation below, which is sized from the length the sender claims.
    if (int64_t(header.bitLength) > int64_t(in.GetUnreadBits()))
        return "Internal RPC error. Not enough data to read.";

    // A caller that used the name is told the index, which its OnRpcIndex stores for later calls.
    // Unreliable is enough: if this is lost, the next call by name teaches it again.
    if (header.nameIsText && HasConnection(sender))
    {
        BitBuffer teach;
        teach.Write<uint8_t>(MsgRpcIndex);
        TextHuffmanCoder::Get()->Encode(entry->name.c_str(), RemoteProcedureRegistry::kMaxNameChars + 1, teach);
        teach.WritePacked<uint8_t>(index);
        SendStream(teach, SendPriority::High, SendReliability::Unreliable, 0, sender, false);
    }
    // Rounded up to whole bytes: 13 bits need 2.
    std::vector<uint8_t> parameters((header.bitLength + 7) / 8);
    if (header.bitLength > 0)
        in.ReadBits(parameters.data(), int(header.bitLength), false);

    BitBuffer reply;
    // The entry may go if the procedure unregisters itself.
    const std::string name = entry->name;
    if (!header.hasObjectId)
    {
        RemoteCallArguments arguments;
        arguments.input = header.bitLength > 0 ? parameters.data() : nullptr;
        arguments.bitLength = int(header.bitLength);
        arguments.sender = sender;
        arguments.peer = this;
        arguments.time = header.time;
        arguments.functionName = name.c_str();
        arguments.replyStream = &reply;
        entry->function(arguments);
    }
    // Sent even when the procedure wrote nothing, because the caller's wait ends successfully only
    // on a reply message.
    if (header.wantsReply)
    {
        BitBuffer answer;
        answer.Write<uint8_t>(MsgRpcReply);
        answer.WriteBytes(reply.GetData(), reply.GetBytesUsed());
        SendStream(answer, SendPriority::High, SendReliability::Reliable, 0, sender, false);
    }
    return nullptr;
}

// The result points into a member buffer that the next call overwrites. It starts out as the
// unknown text, so each early return below yields that.
const char* UdpTransportPeer::GetRpcName(const uint8_t* data, int bitLength, const PeerAddress& address)
{
    std::strcpy(m_RpcNameBuffer, "[UNKNOWN]");
    if (data == nullptr || bitLength < 8)
        return m_RpcNameBuffer;
    BitBuffer in(data, (bitLength + 7) / 8, false);
    // The buffer was given whole bytes; this sets the end back to the real bit count, so for 13
    // bits the 3 padding bits are not read as data.
    in.SetWritePosition(bitLength);
    RemoteCallHeader header;
    uint8_t id = 0;
    in.Read(id);
    if (id == MsgTimeStamp)
    {
        // Passes over the 32-bit time stamp and the 8-bit id of the call behind it.
        in.SkipBits(32 + 8);
    }
    if (!in.ReadBit(header.nameIsText))
        return m_RpcNameBuffer;
    if (header.nameIsText)
    {
        if (TextHuffmanCoder::Get()->Decode(header.name, int(sizeof(header.name)), in) && header.name[0] != 0)
            std::strcpy(m_RpcNameBuffer, header.name);
        return m_RpcNameBuffer;
    }
    if (!in.ReadPacked(header.index))
        return m_RpcNameBuffer;
    std::string name;
    // An index means something only to the side that registered the procedure: without an address
    // it is looked up in our own registrations, with one in the names learned from that system.
    if (address == UnassignedAddress)
    {
        if (const RemoteProcedureRegistry::Entry* entry = m_Procedures.At(header.index))
            name = entry->name;
    }
    else if (const int slot = SlotIndexOf(address); slot >= 0)
    {
        name = m_Slots[slot].rpcNames.NameAt(header.index);
    }
    if (!name.empty())
        std::strcpy(m_RpcNameBuffer, name.c_str());
    return m_RpcNameBuffer;
}

// Receives what DispatchRpc sends to teach an index, so the order read here, id, name, packed
// index, must match what is written there. A message that does not decode leaves the learned names
// unchanged.
void UdpTransportPeer::OnRpcIndex(RemoteSlot& slot, const uint8_t* data, int bitLength)
{
    BitBuffer in(data, (bitLength + 7) / 8, false);
    in.SkipBits(8);
    char name[kMaxLearnedNameChars] = {};
    uint8_t index = RemoteProcedureRegistry::kNotRegistered;
    if (!TextHuffmanCoder::Get()->Decode(name, int(sizeof(name)), in) || !in.ReadPacked(index))
        return;
    // From here on CallRemote can find the index for this slot and need not rely on the name.
    slot.rpcNames.Learn(index, name);
}
