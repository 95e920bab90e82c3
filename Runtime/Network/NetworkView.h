#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <functional>
#include <vector>

class BitBuffer;
class NetworkManager;
class StateSerializer;
struct MonoArray;

// What a script is told about a message it handles or writes.
struct NetworkMessageInfo
{
    // Seconds; -1 while sending or when the message had no time stamp.
    double timestamp = -1.0;
    // -1 while sending or when the sender is not a connected player.
    int sender = -1;
    NetworkViewID viewID;
};

// Writes or reads the state of a script a view observes: the script's own
// "OnSerializeNetworkView" with a scripting stream over the serializer.
// Installed by the scripting layer; without it a script's state is empty.
using ScriptStateSerializer = void (*)(Component& script, StateSerializer& serializer, const NetworkMessageInfo& info);

// Gives a game object a network identity: a view id, a communication group,
// an observed component whose state goes to the other peers, and per player
// (by state slot) whether the player is in scope and has had the initial
// state. While enabled it is in its manager's synchronised list (a
// synchronisation mode other than off) or its unsynchronised one; it stays in
// the manager's list of every view from its first joining until it is
// destroyed, so new players' slots reach it even while it is disabled.
class NetworkView final : public Behaviour
{
    KORVA_SERIALIZED_CLASS(NetworkView, Behaviour)
public:
    enum StateSynchronization : int
    {
        kSyncOff = 0,
        kSyncReliableDeltaCompressed = 1,
        kSyncUnreliable = 2,
    };

    explicit NetworkView(ObjectCreationMode mode);
    ~NetworkView() override;

    void AfterLoad(AfterLoadMode mode) override;
    // An empty observed component becomes the game object's transform.
    void ResetToDefaults() override;

    // The manager the view joins; the process's own unless one is given
    // before the view is first enabled (several managers in one process).
    void SetManager(NetworkManager* manager) { m_Manager = manager; }
    NetworkManager* GetManager() const;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id);
    int GetGroup() const { return m_Group; }
    // Groups are 0-31; others change nothing.
    void SetGroup(int group);
    int GetStateSynchronization() const { return m_StateSynchronization; }
    // Takes effect the next time the view is enabled.
    void SetStateSynchronization(int mode);
    Component* GetObserved() const;
    void SetObserved(Component* observed);
    // This peer's bound address for its own views; on a server, the address
    // of the player that owns the id; else unset (IP 0).
    const PeerAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    bool HasOwnerAddress() const { return m_OwnerAddress.ip != 0 || m_OwnerAddress.port != 0; }

    // False, with an error, when the player is unknown or has no state slot.
    bool SetScope(int player, bool relevant);
    bool IsInScope(int slot) const { return slot >= 0 && size_t(slot) < m_Scope.size() && m_Scope[size_t(slot)]; }

    // Sends the state to `target`, or with broadcast to every player but it.
    void SendState(const PeerAddress& target, bool broadcast);
    // From the server: to every player but the view's owner.
    void SendStateToAll();

    // Writes the message (header, time, id, view id, the observed state);
    // whether anything changed against the previous state.
    bool Pack(BitBuffer& stream, std::vector<uint8_t>* newState, const std::vector<uint8_t>& previous,
              uint8_t messageID);
    // Reads the observed state of a received message standing after its view
    // id and applies it.
    void Unpack(BitBuffer& stream, const NetworkMessageInfo& info, uint8_t messageID);
    // The one process-wide hook for observed scripts (null: none).
    static void SetScriptStateSerializer(ScriptStateSerializer serializer);

    // Calls the script method `name` on the peers `mode` names (low two bits:
    // 0 server, 1 others, 2 all, 3 one player; 4 asks the server to keep
    // the call for players who join later). "All" runs it here first.
    // `arguments` holds the packed arguments.
    void RPC(const char* name, int mode, const BitBuffer& arguments);
    // Calls it on one player only, never here; a client's call for another
    // client goes through the server.
    void RPCToPlayer(const char* name, int target, const BitBuffer& arguments);
    // The same with a script's arguments: every script of the game object
    // that has the method checks them against its parameters and the first
    // one packs them; a call that fails to prepare is not sent.
    void RPC(const char* name, int mode, MonoArray* arguments);
    void RPCToPlayer(const char* name, int target, MonoArray* arguments);

    // The manager's calls as state slots come and go.
    void OnStateSlotTaken(int slot, bool appended);
    void OnDisconnected();
    // The manager is being destroyed before the view.
    void OnManagerGone();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    // Writes or reads the observed component's values; false when the
    // component's class carries no state.
    bool SerializeObserved(StateSerializer& serializer, const NetworkMessageInfo& info);
    // Steps shared by both kinds of call: the manager when a call may go,
    // with the view id written into `stream`.
    NetworkManager* StartRPC(const char* name, BitBuffer& stream);
    // Appends the arguments to the payload; false when the call must not go.
    using ArgumentWriter = std::function<bool(BitBuffer& stream)>;
    void SendRPC(const char* name, int mode, const ArgumentWriter& writeArguments);
    void SendRPCToPlayer(const char* name, int target, const ArgumentWriter& writeArguments);
    void SendToTargets(const BitBuffer& message, const std::vector<PeerAddress>& targets, bool reliableOrdered,
                       bool initial);

    NetworkViewID m_ViewID;
    PPtr<Component> m_Observed;
    PeerAddress m_OwnerAddress = {0, 0};
    int m_Group = 0;
    int m_StateSynchronization = kSyncReliableDeltaCompressed;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    bool m_InitialStateReceived = false;
    NetworkManager* m_Manager = nullptr;
    // In the manager's list of every view.
    bool m_Registered = false;
};
