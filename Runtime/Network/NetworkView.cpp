/*
 * Packs the state of one observed component for other peers, applies the states received for it,
 * and sends script calls under the same view id. The manager drives the state side: its pass
 * reaches SendState, which sorts players by state slot into those due an update and those due a
 * whole state, and its handler for received states ends in Unpack. Both directions run through
 * SerializeObserved, so values are written and read in one order. With delta compression, the last
 * sent and last received states are the bases the next message is compared with, so the two sides
 * must advance together.
 */
#include "Runtime/Network/NetworkView.h"

#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/GameMessages.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/ScriptRPC.h"
#include "Runtime/Network/StateSerializer.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Runtime/Transport/TransportPeer.h"
#include "Runtime/Utilities/LogAssert.h"

KORVA_IMPLEMENT_CLASS(NetworkView);

namespace
{
// Also used for scale, velocity and angular velocity, not only for positions.
constexpr float kPositionTolerance = 0.00001f;
constexpr float kRotationTolerance = 0.0001f;
// Weights and times of animation states: a hundredth is below what shows.
constexpr float kAnimationTolerance = 0.01f;

// A view id as a file keeps it: the level prefix comes from the level that
// loads it.
struct StoredViewID
{
    uint32_t m_ID = 0;
    uint32_t m_Type = 0;

    static const char* GetTypeString() { return "NetworkViewID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }
};

const char* OnOff(bool on)
{
    return on ? "on" : "off";
}

// One hook for the whole process, shared by all views; null until SetScriptStateSerializer is
// called.
ScriptStateSerializer s_ScriptStateSerializer = nullptr;
} // namespace

template <class TransferFunction> void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.AlignTo4();
    transfer.Transfer(m_Observed, "m_Observed");
    // The id passes through a local copy and back, so levelPrefix is not among the transferred
    // fields; AfterLoad fills it in for scene views.
    StoredViewID stored{m_ViewID.id, m_ViewID.type};
    transfer.Transfer(stored, "m_ViewID");
    m_ViewID.id = stored.m_ID;
    m_ViewID.type = stored.m_Type;
}
KORVA_IMPLEMENT_TRANSFER(NetworkView);

NetworkView::NetworkView(ObjectCreationMode mode)
    : Super(mode)
{
}

// The manager's lists hold raw pointers, so both steps are needed: a disabled view has left the
// two state lists but is still in the list of every view. The unlisting is done here because a
// virtual call from a base destructor would no longer reach this class's override.
NetworkView::~NetworkView()
{
    if (IsAddedToManager())
        RemoveFromManager();
    if (m_Registered && m_Manager != nullptr)
        m_Manager->UnregisterView(*this);
}

NetworkManager* NetworkView::GetManager() const
{
    // The fallback is looked up on each call and not stored; only AddToManager fixes the manager
    // the view belongs to.
    return m_Manager != nullptr ? m_Manager : GetNetworkManager();
}

void NetworkView::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // A scene view is named under the prefix of the level that loads it;
    // clones keep the prefix of their original.
    const NetworkManager* manager = GetManager();
    if ((mode & kAfterLoadFromFile) != 0 && m_ViewID.IsScene() && manager != nullptr)
        m_ViewID.levelPrefix = uint32_t(manager->GetLevelPrefix());
}

void NetworkView::ResetToDefaults()
{
    Super::ResetToDefaults();
    // Tests the stored id and not the object behind it, so a reference that is set stays even when
    // it does not resolve at the moment.
    if (m_Observed.GetInstanceID() != 0)
        return;
    if (GameObject* gameObject = GetGameObjectOrNull())
        m_Observed.AssignObject(gameObject->GetComponent<Transform>());
}

void NetworkView::AddToManager()
{
    // A manager given through SetManager before this point wins over the process's own.
    if (m_Manager == nullptr)
        m_Manager = GetNetworkManager();
    if (m_Manager == nullptr)
        return;
    // Registration happens once, however often the view is enabled and disabled; a second entry
    // would make the manager call the view twice for each slot.
    if (!m_Registered)
    {
        m_Manager->RegisterView(*this);
        m_Registered = true;
    }
    // The list is chosen here from the mode of this moment. ListView takes the view out of both
    // lists first, so enabling it again can't list it twice.
    m_Manager->ListView(*this, m_StateSynchronization != kSyncOff);
}

// Leaves only the two state lists. The view stays registered, so OnStateSlotTaken still reaches it
// while disabled and its scope and initial-state flags keep matching the slots.
void NetworkView::RemoveFromManager()
{
    if (m_Manager != nullptr)
        m_Manager->UnlistView(*this);
}

// Works out the owner's address along with the id. That address decides who may send the state: a
// server skips the owner when broadcasting and takes states from it alone, and a client sends only
// views that have an address.
void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager* manager = GetManager();
    if (manager == nullptr)
    {
        // Ownership is worked out through the manager, so without one only the id is stored.
        m_ViewID = id;
        return;
    }
    manager->NetworkTrace("Assigning a view ID: old view ID '%s', new view ID '%s'\n", m_ViewID.ToString().c_str(),
                          id.ToString().c_str());
    // Cleared first because one case sets nothing: on a client, an id that belongs to someone else
    // leaves the address unset, which marks the view as one whose state comes from the server.
    m_OwnerAddress = {0, 0};
    if (manager->IsViewIDMine(id))
    {
        m_OwnerAddress = manager->GetPeer().GetLocalBinding(UnassignedAddress);
    }
    else if (manager->IsServer())
    {
        // An owner without a player record leaves the address unset, and then no player's state is
        // accepted for this view.
        if (const NetworkPlayerRecord* owner = manager->FindPlayer(manager->GetViewIDOwner(id)))
            m_OwnerAddress = owner->address;
    }
    m_ViewID = id;
}

void NetworkView::SetGroup(int group)
{
    // The group is used as a shift into 32-bit masks (group 5 tests bit 0x20), so a value outside
    // 0 to 31 would make those shifts undefined.
    if (group < 0 || group > 31)
    {
        ErrorString("Groups must be between 0 and 31.");
        return;
    }
    m_Group = group;
}

void NetworkView::SetStateSynchronization(int mode)
{
    // SendState and Unpack read the mode on every message, while the manager's list changes only
    // when the view is next enabled.
    m_StateSynchronization = mode;
    SetDirty();
}

Component* NetworkView::GetObserved() const
{
    return m_Observed.Dereference();
}

void NetworkView::SetObserved(Component* observed)
{
    m_Observed.AssignObject(observed);
    SetDirty();
}

// Scope is kept by state slot and not by player id, so the player must already hold a slot.
bool NetworkView::SetScope(int player, bool relevant)
{
    NetworkManager* manager = GetManager();
    const NetworkPlayerRecord* record = manager != nullptr ? manager->FindPlayer(player) : nullptr;
    if (record == nullptr || record->stateSlot < 0)
    {
        if (manager != nullptr)
            manager->NetworkError("Player index %d not found when setting scope in network view %s", player,
                                  m_ViewID.ToString().c_str());
        return false;
    }
    const size_t slot = size_t(record->stateSlot);
    const bool grew = slot >= m_Scope.size();
    // Slots between the old end and this one count as in scope: with one entry and slot 3, the
    // list grows to four, 1 and 2 become true, and 3 takes the given value.
    if (grew)
        m_Scope.resize(slot + 1, true);
    m_Scope[slot] = relevant;
    manager->NetworkInfo(grew ? "New scope index %d is now %s scope for %s" : "Scope index %d is now %s scope for %s",
                         int(slot), relevant ? "in" : "out of", m_ViewID.ToString().c_str());
    return true;
}

void NetworkView::SetScriptStateSerializer(ScriptStateSerializer serializer)
{
    s_ScriptStateSerializer = serializer;
}

// A slot can pass from one player to another. The new holder starts in scope whatever was set for
// the last one, and in a reused slot it must be marked as not having had the initial state, or it
// would get updates against a state it never received.
void NetworkView::OnStateSlotTaken(int slot, bool appended)
{
    const size_t s = size_t(slot);
    if (s >= m_Scope.size())
        m_Scope.resize(s + 1, true);
    m_Scope[s] = true;
    if (!appended && s < m_InitialStateSent.size())
        m_InitialStateSent[s] = false;
}

void NetworkView::OnDisconnected()
{
    // The size stays and every flag is cleared, so after the next connection each slot starts
    // again from a whole state.
    m_InitialStateSent.assign(m_InitialStateSent.size(), false);
    m_OwnerAddress = {0, 0};
}

// Runs while ForgetViews walks the list of every view, so it must only drop the pointer;
// unregistering here would change that list under the loop. With the pointer null, the destructor
// no longer calls the manager.
void NetworkView::OnManagerGone()
{
    m_Manager = nullptr;
    m_Registered = false;
}

void NetworkView::SendStateToAll()
{
    // The owner is the one address left out. When the server owns the view or the owner is unset,
    // no player record matches and every player is a candidate.
    SendState(m_OwnerAddress, true);
}

// Sorts the players into two groups, then packs at most one message for each group. The updates
// must go first: they are compared with the state the players already have, and the initial
// message replaces that base. In the other order a fresh change would seem already sent and the
// existing players would miss it.
void NetworkView::SendState(const PeerAddress& target, bool broadcast)
{
    NetworkManager* manager = GetManager();
    if (manager == nullptr)
        return;
    std::vector<PeerAddress> updates;
    std::vector<PeerAddress> initials;
    // A copy: nothing here may change the list, but sending is no place to
    // find out.
    const std::vector<NetworkPlayerRecord> players = manager->GetPlayers();
    for (const NetworkPlayerRecord& player : players)
    {
        // Broadcasting turns the test round: the target is then the one player skipped instead of
        // the one player served.
        const bool candidate = broadcast ? !(player.address == target) : player.address == target;
        if (!candidate || player.stateSlot < 0)
            continue;
        const size_t slot = size_t(player.stateSlot);
        if (slot >= m_Scope.size())
            m_Scope.resize(slot + 1, true);
        // Taken before the list may grow below, since it tells a slot never seen by this view from
        // one that is starting over.
        const bool existed = slot < m_InitialStateSent.size();
        // A client's one candidate is its server, whatever its groups.
        const bool masked = !manager->IsClient() && (player.sendingMask & (1u << unsigned(m_Group))) == 0;
        if (masked || !m_Scope[slot])
        {
            // The others' updates go on against states this player never
            // sees: when it comes back it starts over from a whole state.
            if (existed)
                m_InitialStateSent[slot] = false;
            continue;
        }
        if (existed && m_InitialStateSent[slot])
        {
            updates.push_back(player.address);
            continue;
        }
        // Slots skipped by the growth are marked as not having had their state: from two entries
        // to slot 4, 2 and 3 become false as well.
        if (!existed)
            m_InitialStateSent.resize(slot + 1, false);
        m_InitialStateSent[slot] = true;
        initials.push_back(player.address);
        if (existed)
            manager->NetworkInfo("Initial state being sent to index %d", int(slot));
    }

    // Without delta compression Pack gets no place for the new state, so the swaps below leave the
    // last sent state empty.
    const bool delta = m_StateSynchronization == kSyncReliableDeltaCompressed;
    BitBuffer message;
    // An observed script may destroy this view while it writes.
    const DestructionWatch watch(*this);
    if (!updates.empty())
    {
        std::vector<uint8_t> newState;
        const bool changed = Pack(message, delta ? &newState : nullptr, m_LastSentState, MsgStateUpdate);
        // After destruction no member may be touched, not even to store the new state, so this
        // check comes straight after each Pack.
        if (watch.IsDestroyed())
            return;
        // When nothing changed the base is kept as well, so small moves are measured from what was
        // last sent and add up: three steps of 0.000004 make 0.000012, past the position tolerance
        // of 0.00001.
        if (changed)
        {
            SendToTargets(message, updates, delta, false);
            manager->NetworkTrace("Sending generic state update, broadcast %s, view ID '%s'\n", OnOff(broadcast),
                                  m_ViewID.ToString().c_str());
            m_LastSentState.swap(newState);
        }
    }
    if (!initials.empty())
    {
        // Against an empty state: every value is compared with 0.
        std::vector<uint8_t> newState;
        // The result is ignored on purpose: a state equal to 0 throughout counts as unchanged, yet
        // the receiver needs this message before it accepts delta updates.
        Pack(message, delta ? &newState : nullptr, std::vector<uint8_t>(), MsgInitialState);
        if (watch.IsDestroyed())
            return;
        // Reliable in every mode, since the slot is already marked as served and the next pass
        // would not send the initial state again.
        SendToTargets(message, initials, true, true);
        manager->NetworkTrace("Sending generic initial state update, broadcast %s, view ID '%s'\n", OnOff(broadcast),
                              m_ViewID.ToString().c_str());
        // Becomes the base for everyone: players updated above and players starting now both hold
        // the state of this pass.
        m_LastSentState.swap(newState);
    }
}

void NetworkView::SendToTargets(const BitBuffer& message, const std::vector<PeerAddress>& targets, bool reliableOrdered,
                                bool initial)
{
    NetworkManager& manager = *GetManager();
    TransportPeer& peer = manager.GetPeer();
    const SendReliability reliability =
        reliableOrdered ? SendReliability::ReliableOrdered : SendReliability::UnreliableNewest;
    for (const PeerAddress& target : targets)
    {
        const NetworkPlayerRecord* record = manager.FindPlayer(target);
        // Decided per target, so one broadcast can reach some players directly and others through
        // the proxy.
        if (record != nullptr && record->proxied)
        {
            // Through the proxy, behind a header naming the player.
            BitBuffer relayed;
            WriteProxyToClientHeader(relayed, target);
            relayed.WriteBits(message.GetData(), message.GetBitsUsed(), false);
            manager.NetworkTrace(initial ? "Sending initial state relay message through proxy, destination is %s"
                                         : "Sending state update relay message through proxy, destination is %s",
                                 target.ToString());
            if (!peer.SendStream(relayed, SendPriority::High, reliability, 0, manager.m_ProxyAddress, false))
                manager.NetworkError(initial ? "Failed to send relayed initial update"
                                             : "Failed to send relayed state update");
            continue;
        }
        if (!peer.SendStream(message, SendPriority::High, reliability, 0, target, false))
            manager.NetworkError(initial ? "Failed to send initial update" : "Failed to send state update");
    }
}

bool NetworkView::Pack(BitBuffer& stream, std::vector<uint8_t>* newState, const std::vector<uint8_t>& previous,
                       uint8_t messageID)
{
    NetworkManager* manager = GetManager();
    // SendState uses one buffer for both messages, so what the update left must go first.
    stream.Reset();
    // Stands before everything else, so that the proxy meets it first.
    if (manager != nullptr && manager->IsClient() && manager->GetUseProxy())
        stream.Write(uint8_t(MsgProxyToServer));
    // HandleStateUpdate reads in this same order: time stamp marker, time, message id, view id.
    // What follows is left for Unpack, so a change here needs the same change there.
    stream.Write(uint8_t(MsgTimeStamp));
    stream.Write(::GetTime());
    stream.Write(messageID);
    m_ViewID.Write(stream);
    StateSerializer serializer(stream, newState, previous.data(), int(previous.size()), false);
    Component* observed = GetObserved();
    if (observed == nullptr)
        return false;
    // What a script is told while it writes.
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    if (!SerializeObserved(serializer, info))
    {
        if (manager != nullptr)
            manager->NetworkError("Network View synchronization of  %s is not supported. Pack the state manually "
                                  "from a script.",
                                  observed->GetClassName().c_str());
        return false;
    }
    return serializer.GetChanged();
}

// Both callers check that the observed component exists before they come here. Values carry no
// names or tags, so the order of the Serialize calls is the message format and must be the same on
// both peers. The locals start from the component's current values and are put back only when
// reading.
bool NetworkView::SerializeObserved(StateSerializer& serializer, const NetworkMessageInfo& info)
{
    const bool reading = serializer.IsReading();
    Component* observed = GetObserved();
    if (Transform* transform = ObjectCast<Transform>(observed))
    {
        Vector3f position = transform->GetLocalPosition();
        Quaternionf rotation = transform->GetLocalRotation();
        Vector3f scale = transform->GetLocalScale();
        serializer.Serialize(position, kPositionTolerance);
        serializer.Serialize(rotation, kRotationTolerance);
        serializer.Serialize(scale, kPositionTolerance);
        if (reading)
            transform->SetLocalPositionRotationScale(position, rotation, scale);
        return true;
    }
    if (Rigidbody* body = ObjectCast<Rigidbody>(observed))
    {
        Vector3f position = body->GetPosition();
        Quaternionf rotation = body->GetRotation();
        Vector3f velocity = body->GetVelocity();
        Vector3f angularVelocity = body->GetAngularVelocity();
        serializer.Serialize(position, kPositionTolerance);
        serializer.Serialize(rotation, kRotationTolerance);
        serializer.Serialize(velocity, kPositionTolerance);
        serializer.Serialize(angularVelocity, kPositionTolerance);
        if (reading)
        {
            body->SetPosition(position);
            body->SetRotation(rotation);
            body->SetVelocity(velocity);
            body->SetAngularVelocity(angularVelocity);
        }
        return true;
    }
    if (Animation* animation = ObjectCast<Animation>(observed))
    {
        // Both sides build the states from the same clips, so the states
        // line up by position.
        animation->BuildAnimationStates();
        // The number of states is not sent; a peer with a different count would read values for
        // the wrong states.
        for (AnimationState* state : animation->GetStates())
        {
            bool enabled = state->GetEnabled();
            float weight = state->GetWeight();
            float time = float(state->GetTime());
            serializer.Serialize(enabled);
            serializer.Serialize(weight, kAnimationTolerance);
            serializer.Serialize(time, kAnimationTolerance);
            if (reading)
            {
                state->SetEnabled(enabled);
                state->SetWeight(weight);
                state->SetTime(time);
            }
        }
        return true;
    }
    // Without a hook a script still counts as supported: nothing is serialised and no error is
    // logged.
    if (observed->IsDerivedFromClass(ClassIDs::kMonoBehaviour))
    {
        // A script packs and unpacks its state itself.
        if (s_ScriptStateSerializer != nullptr)
            s_ScriptStateSerializer(*observed, serializer, info);
        return true;
    }
    return false;
}

// Expects the stream to stand just after the view id, where HandleStateUpdate leaves it, and the
// manager to exist.
void NetworkView::Unpack(BitBuffer& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    NetworkManager& manager = *GetManager();
    const bool delta = m_StateSynchronization == kSyncReliableDeltaCompressed;
    if (messageID == MsgInitialState)
    {
        m_InitialStateReceived = true;
        // The sender packed the initial state against an empty one, so the base here must be empty
        // too.
        m_LastReceivedState.clear();
    }
    else if (delta && !m_InitialStateReceived)
    {
        manager.NetworkError("Received state update for view ID %s but no initial state has ever been sent. "
                             "Ignoring message.\n",
                             m_ViewID.ToString().c_str());
        // The update was packed against a state this peer never had, so it can't be applied.
        return;
    }
    // The copy keeps the previous state whole while the new one is built.
    const std::vector<uint8_t> previous = m_LastReceivedState;
    std::vector<uint8_t> newState;
    StateSerializer serializer(stream, delta ? &newState : nullptr, previous.data(), int(previous.size()), true);
    // An observed script may destroy this view while it reads.
    const DestructionWatch watch(*this);
    if (GetObserved() == nullptr)
        manager.NetworkError("Receiving state for an object whose network view exists but the observed object no "
                             "longer exists");
    else if (!SerializeObserved(serializer, info))
        manager.NetworkError("Network View synchronization error. Received packet but the observed class is not "
                             "supported as a synchronization type");
    if (watch.IsDestroyed())
        return;
    if (manager.GetDebugLevel() >= 2)
        manager.NetworkTrace("Received state update for view ID %s\n", m_ViewID.ToString().c_str());
    // What was just read becomes the base for the next delta. In the other modes no new state is
    // collected and this leaves the base empty.
    m_LastReceivedState.swap(newState);
}

// On null the caller sends nothing. Otherwise the view id is the first thing in the payload, ahead
// of the mode bits.
NetworkManager* NetworkView::StartRPC(const char* name, BitBuffer& stream)
{
    NetworkManager* manager = GetManager();
    if (manager == nullptr || manager->GetPeerType() == kDisconnected)
    {
        if (manager != nullptr)
            manager->NetworkError("Can't send RPC function since no connection was started.");
        return nullptr;
    }
    if ((manager->GetGlobalSendingMask() & (1u << unsigned(m_Group))) == 0)
    {
        manager->NetworkInfo("RPC %s is ignored since the group of its network view is disabled.", name);
        return nullptr;
    }
    m_ViewID.Write(stream);
    return manager;
}

namespace
{
// Packed arguments travel bit for bit.
bool AppendPacked(BitBuffer& stream, const BitBuffer& arguments)
{
    // Counted in bits because the mode takes only three, so the arguments need not start or end on
    // a byte boundary.
    stream.WriteBits(arguments.GetData(), arguments.GetBitsUsed(), false);
    return true;
}
} // namespace

void NetworkView::RPC(const char* name, int mode, const BitBuffer& arguments)
{
    // Capturing by reference is fine because SendRPC runs the writer before it returns and does
    // not keep it.
    SendRPC(name, mode, [&arguments](BitBuffer& stream) { return AppendPacked(stream, arguments); });
}

void NetworkView::RPCToPlayer(const char* name, int target, const BitBuffer& arguments)
{
    SendRPCToPlayer(name, target, [&arguments](BitBuffer& stream) { return AppendPacked(stream, arguments); });
}

void NetworkView::RPC(const char* name, int mode, MonoArray* arguments)
{
    SendRPC(name, mode,
            [this, name, arguments](BitBuffer& stream)
            {
                GameObject* gameObject = GetGameObjectOrNull();
                // False when the game object is missing or the arguments can't be prepared;
                // SendRPC then drops the half-written payload.
                return gameObject != nullptr && PrepareScriptRPC(*gameObject, name, arguments, stream);
            });
}

void NetworkView::RPCToPlayer(const char* name, int target, MonoArray* arguments)
{
    SendRPCToPlayer(name, target,
                    [this, name, arguments](BitBuffer& stream)
                    {
                        GameObject* gameObject = GetGameObjectOrNull();
                        return gameObject != nullptr && PrepareScriptRPC(*gameObject, name, arguments, stream);
                    });
}

void NetworkView::SendRPC(const char* name, int mode, const ArgumentWriter& writeArguments)
{
    // A call for one player carries its target after the mode, which only
    // RPCToPlayer writes: mode 3 (or 7) here would send a call whose
    // arguments every receiver reads from the wrong place.
    if (mode < 0 || mode > 6 || (mode & 3) == 3)
    {
        ErrorString(
            FormatString("RPC %s was not sent: %d is no call mode (0 to 2, or 4 to 6 to buffer the call)", name, mode));
        return;
    }
    BitBuffer stream;
    NetworkManager* manager = StartRPC(name, stream);
    if (manager == nullptr)
        return;
    // The low two bits name the receivers and the bit of value 4 asks for buffering: mode 6 is
    // binary 110, so the call goes to all, is buffered and also runs here.
    const uint8_t bits = uint8_t(mode & 7);
    stream.WriteBits(&bits, 3);
    // Marks the end of the view id and mode, which the local run below must skip.
    const int argumentsStart = stream.GetBitsUsed();
    if (!writeArguments(stream))
        return;
    // Sent before it runs here: the script run here may disconnect, destroy
    // this view or make calls of its own, which must not overtake this one.
    manager->SendRPC(name, bits, stream, m_ViewID, m_Group);
    if ((bits & 3) == 2)
    {
        // Runs from the very payload that was sent, so the arguments are read here as a receiver
        // reads them. The buffer is given whole bytes; the write position then cuts it back to the
        // exact number of bits.
        BitBuffer local(stream.GetData(), stream.GetBytesUsed(), false);
        local.SetWritePosition(stream.GetBitsUsed());
        local.SkipBits(argumentsStart);
        NetworkMessageInfo info;
        info.timestamp = GetNetworkTime();
        // Sent from this peer's own address, which no player record has.
        info.sender = -1;
        info.viewID = m_ViewID;
        // Stays the last step, since the script may have destroyed this view by the time it
        // returns.
        manager->DeliverRPC(*this, name, local, info);
    }
}

// The payload is the view id, the mode 3 in three bits, one bit that says whether a target id
// follows, that id if so, then the arguments.
void NetworkView::SendRPCToPlayer(const char* name, int target, const ArgumentWriter& writeArguments)
{
    BitBuffer stream;
    NetworkManager* manager = StartRPC(name, stream);
    if (manager == nullptr)
        return;
    const uint8_t toPlayer = 3;
    stream.WriteBits(&toPlayer, 3);
    PeerAddress address = UnassignedAddress;
    if (const NetworkPlayerRecord* player = manager->FindPlayer(target))
    {
        // The player is known here, so the message goes straight to its address and no target id
        // is needed.
        stream.WriteBit(false);
        address = player->address;
    }
    else if (manager->IsServer())
    {
        // A server has no one to pass the call on to, so an unknown target ends it here.
        manager->NetworkError("Can't send RPC function because the target is not connected to the server.");
        return;
    }
    else
    {
        // The server passes it on.
        stream.WriteBit(true);
        stream.Write(int32_t(target));
        address = manager->GetServerAddress();
    }
    if (!writeArguments(stream))
        return;
    manager->SendRPCToPlayer(name, address, stream, m_Group);
}
