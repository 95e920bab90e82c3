// Script calls between peers: sending by mode, the server's relaying and
// buffering, removal from the buffer and delivery to the view's scripts.
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/GameMessages.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkManagerProcedures.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/ScriptRPC.h"
#include "Runtime/Transport/RemoteCallMessage.h"
#include "Runtime/Transport/TransportPeer.h"

namespace
{
// The mode travels in three bits: the low two choose the targets, the third asks for buffering.
// Mode 6, for example, is 4 + 2: masked with 3 it gives kToAll, and the bit of kBuffered is set.
constexpr int kRPCModeBits = 3;
constexpr uint8_t kTargetsMask = 3;
constexpr uint8_t kToOthers = 1;
constexpr uint8_t kToAll = 2;
constexpr uint8_t kToPlayer = 3;
constexpr uint8_t kBuffered = 4;

bool InGroup(uint32_t mask, int group)
{
    // The group must lie between 0 and 31, since a wider shift of a 32-bit value is undefined.
    // Group 5 tests the bit 0x20.
    return (mask & (1u << unsigned(group))) != 0;
}

// A bit-exact copy of a payload, as a buffer keeps it.
std::vector<uint8_t> CopyOf(const BitBuffer& stream)
{
    // Only whole bytes are copied, so the bit count has to be kept beside the copy, as BufferRPC
    // does.
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetBytesUsed());
}
} // namespace

void NetworkManager::RegisterRPC(const char* name)
{
    NetworkManagerProcedures::RegisterScriptCall(*this, name);
}

// A proxied player is reached through the proxy: the call goes to the proxy's address and carries
// the player's own address for the passing on. Both routes use the same ordered, reliable
// settings. The result is that of the transport's send, and reporting a failure is left to the
// caller.
bool NetworkManager::CallPlayer(const char* name, const BitBuffer& stream, const NetworkPlayerRecord& player,
                                const uint32_t* time)
{
    if (player.proxied)
        return m_Peer->CallRemote(name, &stream, SendPriority::High, SendReliability::ReliableOrdered, 0,
                                  m_ProxyAddress, false, time, 65535, nullptr, kRelayToClientId, player.address);
    return m_Peer->CallRemote(name, &stream, SendPriority::High, SendReliability::ReliableOrdered, 0, player.address,
                              false, time, 65535, nullptr);
}

// The mode is not written here: the stream must already begin with the view id and the mode, as
// ReceiveRPC reads them on the other side. A client hands the call to the server whatever the
// mode, and the server does the relaying and buffering. A manager that is neither client nor
// server sends nothing.
void NetworkManager::SendRPC(const char* name, int mode, const BitBuffer& stream, const NetworkViewID& id, int group)
{
    const uint32_t now = ::GetTime();
    if (IsClient())
    {
        const NetworkPlayerRecord* server = FindPlayer(m_ServerAddress);
        if (m_UseProxy && server != nullptr && InGroup(server->sendingMask, group))
        {
            const std::string server = m_ServerAddress.ToString();
            NetworkTrace("Performing proxied RPC '%s' to server %s using proxy %s", name, server.c_str(),
                         m_ProxyAddress.ToString());
            if (!m_Peer->CallRemote(name, &stream, SendPriority::High, SendReliability::ReliableOrdered, 0,
                                    m_ProxyAddress, false, &now, 65535, nullptr, MsgProxyToServer, m_ServerAddress))
                NetworkError("Couldn't send proxied RPC function '%s' to proxy server\n", name);
            return;
        }
        if (!m_Peer->CallRemote(name, &stream, SendPriority::High, SendReliability::ReliableOrdered, 0, m_ServerAddress,
                                false, &now, 65535, nullptr))
            NetworkError("Couldn't send RPC function '%s' to server\n", name);
        return;
    }
    if (!IsServer())
        return;
    // Whatever the low bits, a server's call goes to every client; it runs
    // here only when the caller ran it locally.
    BroadcastRPC(name, stream, UnassignedAddress, &now, group);
    NetworkInfo("Sent RPC call '%s' to all connected clients\n", name);
    // Stored under this server's own player id, so that RemoveRPCs can later find it by player. It
    // is kept even if nobody was connected to receive the broadcast.
    if ((mode & kBuffered) != 0)
        BufferRPC(name, m_PlayerID, id, group, stream);
}

void NetworkManager::BroadcastRPC(const char* name, const BitBuffer& stream, const PeerAddress& excluded,
                                  const uint32_t* time, int group)
{
    // A copy: nothing here changes the list, but sending is no place to
    // find out.
    const std::vector<NetworkPlayerRecord> players = m_Players;
    for (const NetworkPlayerRecord& listed : players)
    {
        if (listed.address == excluded)
            continue;
        // The record is looked up again by address because the copy may be out of date; the masks
        // and the disconnecting flag below come from the live list.
        const NetworkPlayerRecord* player = FindPlayer(listed.address);
        if (player == nullptr)
        {
            NetworkInfo("NetworkPlayer instance not found for address %s, probably not connected",
                        listed.address.ToString());
            continue;
        }
        // A group switched off for a player, or a player on the way out, is a normal reason to
        // skip and is not logged.
        if (!InGroup(player->sendingMask, group) || player->disconnecting)
            continue;
        // A failed send is reported for this player and the loop goes on to the others.
        if (!CallPlayer(name, stream, *player, time))
            NetworkError(player->proxied ? "Couldn't send RPC function '%s' through proxy\n"
                                         : "Couldn't send RPC function '%s'\n",
                         name);
    }
}

// The target must be in the player list and have the group enabled in its sending mask; otherwise
// the call is dropped before anything is sent.
void NetworkManager::SendRPCToPlayer(const char* name, const PeerAddress& target, const BitBuffer& stream, int group)
{
    const NetworkPlayerRecord* player = FindPlayer(target);
    if (player == nullptr)
    {
        NetworkInfo("NetworkPlayer instance not found for address %s, probably not connected", target.ToString());
        return;
    }
    if (!InGroup(player->sendingMask, group))
        return;
    const uint32_t now = ::GetTime();
    bool sent = false;
    // A client using a proxy goes through it whatever the target's record says; in the other cases
    // CallPlayer picks the route from the record's proxied flag.
    if (IsClient() && m_UseProxy)
    {
        NetworkTrace("Client sending specific target RPC '%s' to %s", name, target.ToString());
        sent = m_Peer->CallRemote(name, &stream, SendPriority::High, SendReliability::ReliableOrdered, 0,
                                  m_ProxyAddress, false, &now, 65535, nullptr, MsgProxyToServer, target);
    }
    else
    {
        if (player->proxied)
            NetworkTrace("Server sending specific target RPC '%s' to %s", name, target.ToString());
        sent = CallPlayer(name, stream, *player, &now);
    }
    if (!sent)
        NetworkError("Couldn't send RPC function '%s'\n", name);
}

// Appends, so the buffer keeps the order in which calls were made. The payload is copied from its
// first byte, whatever the read position: ReceiveRPC has already read the view id and mode when it
// calls this, and both are still needed for a replay.
void NetworkManager::BufferRPC(const char* name, int player, const NetworkViewID& id, int group,
                               const BitBuffer& stream)
{
    m_RPCBuffer.push_back({name, player, id, group, CopyOf(stream), stream.GetBitsUsed()});
    NetworkInfo("Added RPC '%s' to buffer.", name);
}

// Replays the buffer from the oldest call to the newest, so a newcomer sees the calls in their
// original order. A failed send does not stop the rest.
void NetworkManager::SendBufferedRPCs(const NetworkPlayerRecord& player)
{
    for (const BufferedRPC& call : m_RPCBuffer)
    {
        // The stamp is the time of the replay; the buffer does not keep the time of the original
        // call.
        const uint32_t now = ::GetTime();
        BitBuffer stream(call.payload.data(), int(call.payload.size()), false);
        // The payload is held in whole bytes, so the end is set back to the true bit count. A call
        // of 13 bits occupies 2 bytes and would otherwise go out as 16 bits.
        stream.SetWritePosition(call.bits);
        if (!CallPlayer(call.name.c_str(), stream, player, &now))
            LogError(player.proxied ? "Couldn't send buffered RPCs to proxied client"
                                    : "Couldn't send buffered RPCs to client");
    }
}

// A client only asks the server, which owns the buffer that newcomers are sent; elsewhere the
// local buffer is filtered directly.
void NetworkManager::RemoveRPCs(int player, const NetworkViewID& id, uint32_t groupMask)
{
    if (IsClient())
    {
        RemoveRPCsMessage message;
        message.playerID = player;
        message.viewID = id;
        message.groupMask = groupMask;
        BitBuffer stream;
        // The proxy passes on only what stands behind its header.
        if (m_UseProxy)
            stream.Write(uint8_t(MsgProxyToServer));
        message.Write(stream);
        if (m_Peer->SendStream(stream, SendPriority::High, SendReliability::ReliableOrdered, 0, m_ServerAddress, false))
            NetworkInfo("Sent remove RPCs player command to server");
        else
            NetworkError("Failed to send remove RPCs command to network");
        return;
    }
    const NetworkViewID everyView;
    int removed = 0;
    std::erase_if(m_RPCBuffer,
                  [&](const BufferedRPC& call)
                  {
                      // An entry goes only if group, view and player all match. A default view id
                      // stands for every view and -1 for every player. With player 2, a default id
                      // and mask 8, the calls of player 2 in group 3 are removed from whichever
                      // view, and the rest stay.
                      if (!InGroup(groupMask, call.group) || !(id == everyView || call.viewID == id) ||
                          !(player == -1 || call.player == player))
                          return false;
                      NetworkInfo("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.",
                                  call.name.c_str(), call.viewID.ToString().c_str(), call.player, call.group);
                      // The predicate runs once for each entry, so the count is exact, and the
                      // survivors keep the order that a replay depends on.
                      ++removed;
                      return true;
                  });
    NetworkInfo("%d RPC function were removed with RemoveRPC", removed);
}

// A receiver, once set, replaces the scripts entirely; they are not tried after it declines. False
// means that nobody handled the call, which is already logged here.
bool NetworkManager::DeliverRPC(NetworkView& view, const char* name, BitBuffer& arguments,
                                const NetworkMessageInfo& info)
{
    // Tests may stand in for the scripts.
    const bool handled =
        m_RPCReceiver ? m_RPCReceiver(view, name, arguments, info) : ReceiveScriptRPC(view, name, arguments, info);
    if (handled)
        return true;
    const GameObject* gameObject = view.GetGameObjectOrNull();
    NetworkError("RPC call failed because the function '%s' does not exist in any script attached to'%s'", name,
                 gameObject != nullptr ? gameObject->GetName().c_str() : "");
    return false;
}

// Expects the view id, mode and relay bit to be read already, so the next value is the target's
// player id and the remainder is the arguments. The outgoing call is rebuilt without that id.
void NetworkManager::RelayRPCToPlayer(const char* name, BitBuffer& stream, const NetworkViewID& id)
{
    int32_t target = -1;
    if (!stream.Read(target))
    {
        NetworkError("Couldn't relay RPC call '%s'", name);
        return;
    }
    // The target sees a plain targeted call.
    BitBuffer relayed;
    id.Write(relayed);
    relayed.WriteBits(&kToPlayer, kRPCModeBits);
    // The target's ReceiveRPC reads this bit and runs the call only if it is clear; a set bit
    // would make it discard the call.
    relayed.WriteBit(false);
    // Copied by bits because the arguments need not begin on a byte boundary.
    relayed.WriteFromStream(stream, stream.GetUnreadBits());
    const NetworkPlayerRecord* player = FindPlayer(target);
    if (player == nullptr)
    {
        NetworkError("Couldn't relay RPC call '%s' because the player %d is not connected", name, target);
        return;
    }
    if (player->proxied)
        NetworkTrace("Server sending proxied relay specific target RPC '%s' to %s", name, player->address.ToString());
    const uint32_t now = ::GetTime();
    if (!CallPlayer(name, relayed, *player, &now))
        NetworkError("Couldn't relay RPC call '%s'", name);
}

// A call passes several gates in turn: a readable header, the targeted relay, an existing view,
// and a known sender whose group is enabled. One stopped at a gate is neither broadcast, buffered
// nor delivered; only what gets through all of them reaches the server's relaying and then the
// scripts.
void NetworkManager::ReceiveRPC(const char* name, const uint8_t* data, int bitLength, const PeerAddress& sender,
                                uint32_t time)
{
    if (data == nullptr || bitLength <= 0)
    {
        NetworkError("Received RPC '%s' without its view id and mode from %s", name, sender.ToString());
        return;
    }
    BitBuffer stream(data, (bitLength + 7) / 8, false);
    // The byte count is rounded up, so 13 bits give 2 bytes; this keeps the padding from being
    // read as arguments.
    stream.SetWritePosition(bitLength);
    NetworkViewID id;
    uint8_t mode = 0;
    if (!id.Read(stream) || !stream.ReadBits(&mode, kRPCModeBits))
    {
        NetworkError("Received RPC '%s' without its view id and mode from %s", name, sender.ToString());
        return;
    }
    NetworkTrace("Received RPC '%s'- mode %d - sender %s", name, int(mode & kTargetsMask), sender.ToString());
    // kToPlayer has both target bits set, so the masked value must be compared whole. Only this
    // mode carries a relay bit; in the others the arguments follow the mode directly.
    if ((mode & kTargetsMask) == kToPlayer)
    {
        bool relay = false;
        if (!stream.ReadBit(relay))
            return;
        if (relay)
        {
            // A client's call for another client passes through; it never
            // runs here.
            if (IsServer())
                RelayRPCToPlayer(name, stream, id);
            return;
        }
    }
    NetworkView* view = ViewIDToNetworkView(id);
    if (view == nullptr)
    {
        if (m_DebugLevel >= 0)
            NetworkWarning("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name,
                           id.ToString().c_str());
        return;
    }
    const NetworkPlayerRecord* from = FindPlayer(sender);
    if (from == nullptr || !InGroup(from->receivingMask, view->GetGroup()))
    {
        NetworkInfo("RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    const int senderID = from->playerID;
    if (IsServer())
    {
        NetworkTrace("Relay RPC - name: %s - mode %d - sender %s", name, int(mode), sender.ToString());
        const uint8_t targets = mode & kTargetsMask;
        // Both modes are relayed alike, without the sender, who is responsible for its own local
        // run. The received stamp is passed on, with 0 counting as none. Mode 5 is broadcast and
        // then buffered, while mode 4 is only buffered and run here.
        if (targets == kToOthers || targets == kToAll)
            BroadcastRPC(name, stream, sender, time != 0 ? &time : nullptr, view->GetGroup());
        // Stored under the original caller's id, not the server's, and with the group of the local
        // view. This comes before delivery, so a call that no script here handles is still kept
        // for later players.
        if ((mode & kBuffered) != 0)
            BufferRPC(name, senderID, id, view->GetGroup(), stream);
    }
    NetworkMessageInfo info;
    info.timestamp = StampToNetworkTime(time);
    info.sender = senderID;
    info.viewID = id;
    DeliverRPC(*view, name, stream, info);
}
