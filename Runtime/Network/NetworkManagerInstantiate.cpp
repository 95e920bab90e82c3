// Copies of prefabs made on every peer with one call, and their destruction
// by view id. Instantiation travels as a buffered call, so players who join
// later make the copy too; destruction is never buffered and never takes the
// instantiation out of the buffer.
#include "PlatformDependent/Sockets/TransportClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/InstantiatePayload.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/ScriptRPC.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TransportPeer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <set>

namespace
{
constexpr const char* kInstantiateCall = "__RPCNetworkInstantiate";
constexpr const char* kDestroyCall = "__RPCNetworkDestroy";
// To every peer, and kept by the server for players who join later.
constexpr int kAllBuffered = 6;

bool IsGroup(int group)
{
    return group >= 0 && group <= 31;
}

bool InGroup(uint32_t mask, int group)
{
    return IsGroup(group) && (mask & (1u << unsigned(group))) != 0;
}

// The components of a hierarchy in the order both ends agree on: depth
// first, a game object's components in order before its children in order.
// A work list rather than recursion, and each game object once, so a deep
// or looping hierarchy from a file cannot run away.
std::vector<Component*> ComponentsInWalkOrder(GameObject& root)
{
    std::vector<Component*> components;
    std::vector<GameObject*> pending{&root};
    std::set<const GameObject*> visited;
    while (!pending.empty())
    {
        GameObject* gameObject = pending.back();
        pending.pop_back();
        if (!visited.insert(gameObject).second)
            continue;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            if (Component* component = gameObject->GetComponentAtIndex(i))
                components.push_back(component);
        }
        Transform* transform = gameObject->GetComponent<Transform>();
        if (transform == nullptr)
            continue;
        // Pushed last to first: the first child comes off the list first.
        for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
        {
            Transform* child = transform->GetChild(i);
            if (GameObject* childObject = child != nullptr ? child->GetGameObjectOrNull() : nullptr)
                pending.push_back(childObject);
        }
    }
    return components;
}

std::vector<NetworkView*> ViewsInWalkOrder(GameObject& root)
{
    std::vector<NetworkView*> views;
    for (Component* component : ComponentsInWalkOrder(root))
    {
        if (auto* view = ObjectCast<NetworkView>(component))
            views.push_back(view);
    }
    return views;
}

GameObject* GameObjectOf(Object* object)
{
    if (auto* component = ObjectCast<Component>(object))
        return component->GetGameObjectOrNull();
    return ObjectCast<GameObject>(object);
}

// At once, with its hierarchy. While physics callbacks run nothing may go at
// once: then it goes at the next pass.
void DestroyViewGameObject(NetworkView& view)
{
    GameObject* gameObject = view.GetGameObjectOrNull();
    if (gameObject == nullptr)
        return;
    if (IsDestroyImmediateForbidden())
        DestroyObjectAfterDelay(gameObject, 0.0f);
    else
        DestroyObject(gameObject);
}

// A received payload as a stream; a call without bits reads as empty.
struct ReceivedPayload
{
    ReceivedPayload(const uint8_t* data, int bitLength)
        : stream(data, data != nullptr && bitLength > 0 ? (bitLength + 7) / 8 : 0, false)
    {
        if (data != nullptr && bitLength > 0)
            stream.SetWritePosition(bitLength);
    }
    BitBuffer stream;
};
} // namespace

NetworkView* NetworkManager::FindView(const NetworkViewID& id) const
{
    for (const auto* list : {&m_SynchronisedViews, &m_UnsynchronisedViews})
    {
        for (NetworkView* view : *list)
        {
            if (view->GetViewID() == id)
                return view;
        }
    }
    return nullptr;
}

Object* NetworkManager::Instantiate(Object* prefab, const Vector3f& position, const Quaternionf& rotation, int group)
{
    if (m_PeerType == kDisconnected)
    {
        NetworkError("Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    GameObject* prefabObject = GameObjectOf(prefab);
    if (prefabObject == nullptr)
    {
        NetworkError("The prefab '%s' reference must be a component or game object.",
                     prefab != nullptr ? prefab->GetName().c_str() : "null");
        return nullptr;
    }
    const GUID* asset = FindAssetOfPrefab(prefabObject->GetInstanceID());
    if (asset == nullptr)
    {
        NetworkError("The object %s must be a prefab in the project view.", prefabObject->GetName().c_str());
        return nullptr;
    }
    // Every peer tests the group against its masks.
    if (!IsGroup(group))
    {
        NetworkError("Groups must be between 0 and 31.");
        return nullptr;
    }
    InstantiatePayload payload;
    payload.group = group;
    payload.asset = *asset;
    payload.position = position;
    payload.rotation = rotation;
    if (auto* component = ObjectCast<Component>(prefab))
    {
        // 255 names the game object itself.
        const int index = prefabObject->GetComponentIndex(component);
        if (index < 0 || index >= InstantiatePayload::kWholeGameObject)
        {
            NetworkError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        payload.componentIndex = uint8_t(index);
    }
    const size_t viewCount = ViewsInWalkOrder(*prefabObject).size();
    for (size_t i = 0; i < viewCount; ++i)
    {
        // The allocator tells why there is none; a copy with unassigned ids
        // would clash with every other such copy.
        const NetworkViewID id = AllocateViewID();
        if (id.IsUnassigned())
            return nullptr;
        payload.viewIDs.push_back(id);
    }
    BitBuffer stream;
    payload.Write(stream);
    SendRPC(kInstantiateCall, kAllBuffered, stream, NetworkViewID(), group);
    return InstantiateLocally(payload, m_Peer->GetLocalBinding(UnassignedAddress), ::GetTime());
}

Object* NetworkManager::InstantiateLocally(const InstantiatePayload& payload, const PeerAddress& sender, uint32_t time)
{
    const auto found = m_AssetToPrefab.find(payload.asset);
    if (found == m_AssetToPrefab.end())
    {
        NetworkError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the "
                     "project");
        return nullptr;
    }
    GameObject* prefab = ObjectCast<GameObject>(LoadObjectByInstanceID(found->second.GetInstanceID()));
    if (prefab == nullptr)
    {
        NetworkError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (payload.componentIndex != InstantiatePayload::kWholeGameObject)
    {
        const int index = payload.componentIndex;
        source = index < prefab->GetComponentCount() ? prefab->GetComponentAtIndex(index) : nullptr;
        if (source == nullptr)
        {
            NetworkError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
    }

    CloneMap clones;
    Object* copy = CloneObject(source, payload.position, payload.rotation, clones);
    GameObject* copyObject = GameObjectOf(copy);
    if (copyObject == nullptr)
    {
        ActivateAndAwakeClones(clones);
        return nullptr;
    }
    // The copies join this manager before they are enabled, under the ids
    // the instantiating peer allocated.
    const std::vector<NetworkView*> views = ViewsInWalkOrder(*copyObject);
    for (size_t i = 0; i < views.size(); ++i)
    {
        views[i]->SetManager(this);
        if (i < payload.viewIDs.size())
            views[i]->SetViewID(payload.viewIDs[i]);
    }
    if (views.size() != payload.viewIDs.size())
        NetworkError("Network.Instantiate received non-matching number of view id's as contained in prefab");

    const DestructionWatch watch(*copy);
    ActivateAndAwakeClones(clones);
    if (watch.IsDestroyed())
        return nullptr;
    NetworkMessageInfo info;
    info.timestamp = StampToNetworkTime(time);
    const NetworkPlayerRecord* from = FindPlayer(sender);
    info.sender = from != nullptr ? from->playerID : -1;
    CallOnNetworkInstantiate(*copyObject, info);
    return watch.IsDestroyed() ? nullptr : copy;
}

void NetworkManager::CallOnNetworkInstantiate(GameObject& copy, const NetworkMessageInfo& info)
{
    // Scripts may destroy any piece of the copy: each is looked up again.
    std::vector<InstanceID> components;
    for (Component* component : ComponentsInWalkOrder(copy))
        components.push_back(component->GetInstanceID());
    for (InstanceID id : components)
    {
        if (auto* component = ObjectCast<Component>(FindObjectByInstanceID(id)))
            DeliverOnNetworkInstantiate(*component, info);
    }
}

void NetworkManager::DeliverOnNetworkInstantiate(Component& component, const NetworkMessageInfo& info)
{
    if (m_InstantiateReceiver)
        m_InstantiateReceiver(component, info);
    else
        CallScriptOnNetworkInstantiate(component, info);
}

void NetworkManager::OnNetworkInstantiate(const uint8_t* data, int bitLength, const PeerAddress& sender, uint32_t time)
{
    ReceivedPayload received(data, bitLength);
    InstantiatePayload payload;
    const std::string refusal = payload.Read(received.stream);
    if (!refusal.empty())
    {
        // Neither made here nor passed on.
        NetworkError("%s", refusal.c_str());
        return;
    }
    const NetworkPlayerRecord* from = FindPlayer(sender);
    if (from == nullptr || !InGroup(from->receivingMask, payload.group))
    {
        NetworkInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    if (IsServer() && !SenderOwnsViews(sender, payload.viewIDs, kInstantiateCall))
        return;
    const int senderID = from->playerID;
    InstantiateLocally(payload, sender, time);
    if (!IsServer())
        return;
    // The other players make it too, and so do those who join later: the
    // call is kept under the id of the player who made it.
    BroadcastRPC(kInstantiateCall, received.stream, sender, time != 0 ? &time : nullptr, payload.group);
    BufferRPC(kInstantiateCall, senderID, NetworkViewID(), payload.group, received.stream);
}

void NetworkManager::DestroyByViewID(const NetworkViewID& id)
{
    if (m_DebugLevel > 0)
        LogLine(FormatString("Destroying object with view ID '%s'", id.ToString().c_str()));
    NetworkView* view = FindView(id);
    if (view == nullptr)
    {
        LogError("Couldn't destroy object because the associate network view was not found");
        return;
    }
    const int group = view->GetGroup();
    DestroyViewGameObject(*view);
    BitBuffer stream;
    id.Write(stream);
    if (IsServer())
    {
        const uint32_t now = ::GetTime();
        BroadcastRPC(kDestroyCall, stream, UnassignedAddress, &now, group);
    }
    else if (IsClient())
    {
        const NetworkPlayerRecord* server = FindPlayer(0);
        SendRPCToPlayer(kDestroyCall, server != nullptr ? server->address : m_ServerAddress, stream, group);
    }
}

void NetworkManager::OnNetworkDestroy(const uint8_t* data, int bitLength, const PeerAddress& sender, uint32_t time)
{
    ReceivedPayload received(data, bitLength);
    NetworkViewID id;
    const bool read = id.Read(received.stream);
    NetworkTrace("Network destroying view ID '%s'", id.ToString().c_str());
    // The server answers for every view: a client takes away only its own.
    if (read && IsServer() && !SenderOwnsViews(sender, {id}, kDestroyCall))
        return;
    int group = 0;
    NetworkView* view = read ? FindView(id) : nullptr;
    if (view == nullptr)
    {
        NetworkError("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                     id.ToString().c_str());
        // A call without its view id is nothing to pass on.
        if (!read)
            return;
    }
    else
    {
        group = view->GetGroup();
        DestroyViewGameObject(*view);
    }
    if (IsServer())
        BroadcastRPC(kDestroyCall, received.stream, sender, time != 0 ? &time : nullptr, group);
}

bool NetworkManager::SenderOwnsViews(const PeerAddress& sender, const std::vector<NetworkViewID>& ids, const char* call)
{
    const NetworkPlayerRecord* from = FindPlayer(sender);
    const int player = from != nullptr ? from->playerID : -1;
    const auto foreign =
        std::find_if(ids.begin(), ids.end(), [&](const NetworkViewID& id) { return GetViewIDOwner(id) != player; });
    if (player >= 0 && foreign == ids.end())
        return true;
    // The sender decides how often this happens: one line each.
    if (m_ForeignViewCallers.insert(sender).second)
        NetworkError("Refused %s from player %d (%s) for view ID '%s', which it does not own. Further refusals of its "
                     "calls are not logged.",
                     call, player, sender.ToString(), foreign != ids.end() ? foreign->ToString().c_str() : "none");
    return false;
}

void NetworkManager::DestroyPlayerObjects(int player)
{
    if (IsClient() && player != m_PlayerID)
    {
        NetworkError("A client can only destroy his own player objects, %d is a remote player", player);
        return;
    }
    NetworkInfo("Destroying objects belonging to player %d", player);
    // Destroying changes the lists; two views of one game object go with the
    // first.
    std::vector<NetworkViewID> owned;
    for (const auto* list : {&m_SynchronisedViews, &m_UnsynchronisedViews})
    {
        for (const NetworkView* view : *list)
        {
            if (GetViewIDOwner(view->GetViewID()) == player)
                owned.push_back(view->GetViewID());
        }
    }
    for (const NetworkViewID& id : owned)
    {
        if (FindView(id) != nullptr)
            DestroyByViewID(id);
    }
    if (owned.empty())
        LogLine(FormatString("No objects for the given player ID were deleted %d", player));
}
