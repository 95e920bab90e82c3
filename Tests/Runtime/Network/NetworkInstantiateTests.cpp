// Copies of prefabs made on every peer by one call, on loopback: what the
// call carries and in which order, which views take which ids, players who
// join later, destruction by view id and by player, and the payloads and
// calls that are refused.
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/RemoteCallMessage.h"
#include "Tests/Runtime/Network/SteppedNetworkManagers.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr const char* kInstantiateCall = "__RPCNetworkInstantiate";
constexpr const char* kDestroyCall = "__RPCNetworkDestroy";
const GUID kShipAsset = {{0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u}};
const GUID kCrateAsset = {{5, 6, 7, 8}};
const GUID kBrokenAsset = {{9, 9, 9, 9}};

GameObject& AddChild(GameObject& parent, const char* name)
{
    GameObject* child = MakeGameObjectWithTransform(name);
    child->GetComponent<Transform>()->SetParent(parent.GetComponent<Transform>());
    return *child;
}

NetworkView& AddView(GameObject& gameObject)
{
    auto* view = CreateObject<NetworkView>();
    view->SetStateSynchronization(NetworkView::kSyncOff);
    gameObject.AttachComponent(*view);
    return *view;
}

GameObject& Descendant(GameObject& root, const char* path)
{
    return root.GetComponent<Transform>()->Find(path)->GetGameObject();
}

// The views of a ship, named by where they sit, in the order the prefab
// lists them: two on the root, then the left branch down to its tip before
// the right branch.
std::vector<NetworkViewID> ShipViewIDs(GameObject& ship)
{
    auto viewAt = [](GameObject& gameObject, int index)
    { return static_cast<NetworkView*>(gameObject.GetComponentAtIndex(index))->GetViewID(); };
    return {viewAt(ship, 1), viewAt(ship, 2), viewAt(Descendant(ship, "Left"), 1),
            viewAt(Descendant(ship, "Left/LeftTip"), 1), viewAt(Descendant(ship, "Right"), 1)};
}

// Where a receiver's registry holds the manager's procedures (it registers
// them first, in this order): after its first call a sender names a
// procedure by that index.
uint8_t ProcedureIndex(const std::string& name)
{
    return name == kInstantiateCall ? 0 : name == kDestroyCall ? 3 : 255;
}

// A received call to `name` as its parameter bits.
struct ReceivedCall
{
    std::vector<uint8_t> bytes;
    int bits = 0;
};
std::vector<ReceivedCall> CallsReceived(SteppedNetworkManagers& net, NetworkManager& manager, const char* name)
{
    std::vector<ReceivedCall> calls;
    for (const std::vector<uint8_t>& packet : net.Packets(manager))
    {
        BitBuffer in(packet.data(), int(packet.size()), false);
        RemoteCallHeader header;
        if (ReadRemoteCallHeader(in, header) != nullptr ||
            (header.nameIsText ? std::string(header.name) != name : header.index != ProcedureIndex(name)))
            continue;
        BitBuffer parameters;
        parameters.WriteFromStream(in, int(header.bitLength));
        calls.push_back({std::vector<uint8_t>(parameters.GetData(), parameters.GetData() + parameters.GetBytesUsed()),
                         parameters.GetBitsUsed()});
    }
    return calls;
}

// A call as a client's peer would send it, whatever its payload holds.
bool CallServer(NetworkManager& client, const char* name, const BitBuffer& payload)
{
    return client.GetPeer().CallRemote(name, &payload, SendPriority::High, SendReliability::ReliableOrdered, 0,
                                       client.GetServerAddress(), false, nullptr, 65535, nullptr);
}

class NetworkInstantiateTest : public ::testing::Test
{
protected:
    // "OnNetworkInstantiate" as one peer's stand-in scripts saw it.
    struct Delivery
    {
        std::string peer;
        std::string component;
        int sender = 0;
        bool unassignedView = false;
        InstanceID root = 0;
    };

    void SetUp() override
    {
        BuildPrefabs();
        NetworkManager& server = m_Net.Add();
        ASSERT_EQ(server.InitializeServer(8, 0), 0);
        m_Server = &Prepare(server, "server");
        m_Clients.push_back(JoinAnother("one"));
        m_Clients.push_back(JoinAnother("two"));
    }

    void TearDown() override
    {
        for (const Delivery& delivery : m_Deliveries)
            DestroyObject(FindObjectByInstanceID(delivery.root));
    }

    // Ship: two views on the root, a left branch with a tip and a right
    // branch, one view each. Crate: no view at all. Broken: an asset whose
    // object is no game object.
    void BuildPrefabs()
    {
        GameObject* ship = MakeGameObjectWithTransform("Ship");
        m_Prefabs.emplace_back(ship);
        AddView(*ship);
        AddView(*ship);
        GameObject& left = AddChild(*ship, "Left");
        AddView(left);
        AddView(AddChild(left, "LeftTip"));
        AddView(AddChild(*ship, "Right"));
        GameObject* crate = MakeGameObjectWithTransform("Crate");
        m_Prefabs.emplace_back(crate);
        for (GameObject* gameObject :
             {ship, &left, &Descendant(*ship, "Left/LeftTip"), &Descendant(*ship, "Right"), crate})
            gameObject->Deactivate();
        m_Ship = ship;
        m_Crate = crate;
        m_AssetToPrefab[kShipAsset] = PPtr<GameObject>(ship);
        m_AssetToPrefab[kCrateAsset] = PPtr<GameObject>(crate);
        m_AssetToPrefab[kBrokenAsset] = PPtr<GameObject>(ship->GetComponent<Transform>()->GetInstanceID());
    }

    NetworkManager& Prepare(NetworkManager& manager, std::string name)
    {
        manager.SetAssetToPrefab(m_AssetToPrefab);
        manager.SetInstantiateReceiver(
            [this, name](Component& component, const NetworkMessageInfo& info)
            {
                GameObject& root = component.GetGameObject().GetComponent<Transform>()->GetRoot().GetGameObject();
                m_Deliveries.push_back({name,
                                        component.GetGameObject().GetName() + "." +
                                            std::to_string(component.GetGameObject().GetComponentIndex(&component)),
                                        info.sender, info.viewID.IsUnassigned(), root.GetInstanceID()});
            });
        m_Names[&manager] = name;
        return manager;
    }
    // Ready before it joins: buffered calls arrive with its welcome.
    NetworkManager* JoinAnother(const char* name)
    {
        NetworkManager& client = Prepare(m_Net.Add(), name);
        EXPECT_TRUE(m_Net.Join(client, *m_Server));
        return &client;
    }

    // The copies a peer made, their roots in the order they were made.
    std::vector<GameObject*> CopiesOn(const std::string& peer)
    {
        std::vector<GameObject*> roots;
        for (const Delivery& delivery : m_Deliveries)
        {
            auto* root = ObjectCast<GameObject>(FindObjectByInstanceID(delivery.root));
            if (delivery.peer == peer && root != nullptr && std::find(roots.begin(), roots.end(), root) == roots.end())
                roots.push_back(root);
        }
        return roots;
    }
    // Runs until every listed peer has `count` copies, then a while longer
    // so that a copy that should not come has the time to.
    bool Settle(const std::vector<std::string>& peers, size_t count)
    {
        auto reached = [&]
        {
            for (const std::string& peer : peers)
            {
                if (CopiesOn(peer).size() != count)
                    return false;
            }
            return true;
        };
        const bool done = m_Net.RunUntil(reached, 2000, 10);
        m_Net.RunFor(50, 10);
        return done && reached();
    }

    SteppedNetworkManagers m_Net;
    NetworkManager* m_Server = nullptr;
    std::vector<NetworkManager*> m_Clients;
    std::map<const NetworkManager*, std::string> m_Names;
    std::vector<Delivery> m_Deliveries;
    std::map<GUID, PPtr<GameObject>, GUIDLess> m_AssetToPrefab;
    GameObject* m_Ship = nullptr;
    GameObject* m_Crate = nullptr;
    // Destroyed before the managers.
    std::vector<ObjectPtr<GameObject>> m_Prefabs;
};

TEST_F(NetworkInstantiateTest, ACopyIsMadeHereAtOnceAndOnEveryPeerWithThePayloadInItsOrder)
{
    const Vector3f position = {1.5f, -2.0f, 3.25f};
    const Quaternionf rotation = {0.0f, 0.6f, 0.0f, 0.8f};
    auto* copy = ObjectCast<GameObject>(m_Server->Instantiate(m_Ship, position, rotation, 3));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(CopiesOn("server"), std::vector<GameObject*>{copy});
    EXPECT_EQ(m_Server->GetBufferedRPCCount(), 1u);

    // Ids handed out one after another, taken in walk order: depth first,
    // a game object's components before its children.
    const std::vector<NetworkViewID> ids = ShipViewIDs(*copy);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ(ids[i].type, uint32_t(NetworkViewID::kAllocated));
        EXPECT_EQ(ids[i].id, ids[0].id + i);
        EXPECT_TRUE(m_Server->IsViewIDMine(ids[i]));
    }

    ASSERT_TRUE(Settle({"one", "two"}, 1));
    for (const char* peer : {"one", "two"})
    {
        SCOPED_TRACE(peer);
        GameObject& received = *CopiesOn(peer).front();
        EXPECT_EQ(ShipViewIDs(received), ids);
        const Vector3f at = received.GetComponent<Transform>()->GetPosition();
        EXPECT_EQ(at.x, position.x);
        EXPECT_EQ(at.y, position.y);
        EXPECT_EQ(at.z, position.z);
    }

    // On the wire: group, the asset's four words, the component index, the
    // position, the rotation, the id count and the ids.
    const std::vector<ReceivedCall> calls = CallsReceived(m_Net, *m_Clients[0], kInstantiateCall);
    ASSERT_EQ(calls.size(), 1u);
    BitBuffer payload(calls[0].bytes.data(), int(calls[0].bytes.size()), false);
    payload.SetWritePosition(calls[0].bits);
    int32_t group = 0;
    uint32_t words[4] = {};
    uint8_t index = 0;
    float floats[7] = {};
    int32_t count = 0;
    ASSERT_TRUE(payload.Read(group));
    for (uint32_t& word : words)
        ASSERT_TRUE(payload.Read(word));
    ASSERT_TRUE(payload.Read(index));
    for (float& value : floats)
        ASSERT_TRUE(payload.Read(value));
    ASSERT_TRUE(payload.Read(count));
    EXPECT_EQ(group, 3);
    EXPECT_EQ(std::vector<uint32_t>(words, words + 4), std::vector<uint32_t>(kShipAsset.data, kShipAsset.data + 4));
    EXPECT_EQ(index, 255);
    EXPECT_EQ(std::vector<float>(floats, floats + 7),
              (std::vector<float>{position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w}));
    ASSERT_EQ(count, 5);
    for (const NetworkViewID& id : ids)
    {
        NetworkViewID sent;
        ASSERT_TRUE(sent.Read(payload));
        EXPECT_EQ(sent, id);
    }
    EXPECT_EQ(payload.GetUnreadBits(), 0);
}

TEST_F(NetworkInstantiateTest, EveryScriptOfTheCopyHearsOfItInWalkOrderWithTheSender)
{
    m_Clients[0]->Instantiate(m_Ship, {0.0f, 0.0f, 0.0f}, kIdentityQuaternionf, 0);
    ASSERT_TRUE(Settle({"one", "server", "two"}, 1));
    const std::vector<std::string> walk = {"Ship(Clone).0", "Ship(Clone).1", "Ship(Clone).2", "Left.0", "Left.1",
                                           "LeftTip.0",     "LeftTip.1",     "Right.0",       "Right.1"};
    // Made here the sender is nobody else; the server heard it from player
    // 1 and passed it on as its own.
    const std::map<std::string, int> senders = {{"one", -1}, {"server", 1}, {"two", 0}};
    for (const auto& [peer, sender] : senders)
    {
        SCOPED_TRACE(peer);
        std::vector<std::string> heard;
        for (const Delivery& delivery : m_Deliveries)
        {
            if (delivery.peer != peer)
                continue;
            heard.push_back(delivery.component);
            EXPECT_EQ(delivery.sender, sender);
            EXPECT_TRUE(delivery.unassignedView);
        }
        EXPECT_EQ(heard, walk);
    }
    // Owned by the client that made it, wherever the copy is.
    for (const char* peer : {"one", "server", "two"})
        EXPECT_EQ(m_Server->GetViewIDOwner(ShipViewIDs(*CopiesOn(peer).front())[0]), 1) << peer;
}

TEST_F(NetworkInstantiateTest, ACopyItsOwnScriptsDestroyIsNotGivenBack)
{
    // The server's scripts destroy every copy as they hear of it.
    m_Server->SetInstantiateReceiver([](Component& component, const NetworkMessageInfo&)
                                     { DestroyObject(&component.GetGameObject()); });
    EXPECT_EQ(m_Server->Instantiate(m_Ship, {}, kIdentityQuaternionf, 0), nullptr);
    EXPECT_EQ(m_Server->Instantiate(m_Ship->GetComponentAtIndex(1), {}, kIdentityQuaternionf, 0), nullptr);
    // The others make theirs all the same.
    EXPECT_TRUE(Settle({"one", "two"}, 2));
}

TEST_F(NetworkInstantiateTest, AComponentIsCopiedWithItsGameObjectAndAPrefabWithoutViewsNeedsNoIds)
{
    const struct
    {
        const char* what;
        std::function<Object*()> prefab;
        ClassID copyClass;
        uint8_t index;
        int32_t ids;
    } rows[] = {
        {"the second view of the ship", [this] { return static_cast<Object*>(m_Ship->GetComponentAtIndex(2)); },
         NetworkView::kClassID, 2, 5},
        {"the ship's transform", [this] { return static_cast<Object*>(m_Ship->GetComponent<Transform>()); },
         Transform::kClassID, 0, 5},
        {"a crate", [this] { return static_cast<Object*>(m_Crate); }, GameObject::kClassID, 255, 0},
    };
    size_t made = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Object* copy = m_Server->Instantiate(row.prefab(), {0.0f, 1.0f, 0.0f}, kIdentityQuaternionf, 0);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->QueryClassID(), row.copyClass);
        if (auto* component = ObjectCast<Component>(copy))
        {
            EXPECT_EQ(component->GetGameObject().GetComponentIndex(component), int(row.index));
            EXPECT_EQ(component->GetGameObject().GetComponentCount(), m_Ship->GetComponentCount());
        }
        ++made;
        ASSERT_TRUE(Settle({"one"}, made));

        const std::vector<ReceivedCall> calls = CallsReceived(m_Net, *m_Clients[0], kInstantiateCall);
        ASSERT_EQ(calls.size(), made);
        BitBuffer payload(calls.back().bytes.data(), int(calls.back().bytes.size()), false);
        payload.SkipBits(32 * 5);
        uint8_t index = 0;
        ASSERT_TRUE(payload.Read(index));
        EXPECT_EQ(index, row.index);
        payload.SkipBits(32 * 7);
        int32_t ids = -1;
        ASSERT_TRUE(payload.Read(ids));
        EXPECT_EQ(ids, row.ids);
        // The whole hierarchy came over, whatever of it was named.
        GameObject& received = *CopiesOn("one").back();
        EXPECT_EQ(received.GetComponentCount(), row.ids == 0 ? 1 : 3);
    }
}

TEST_F(NetworkInstantiateTest, LaterPlayersMakeTheBufferedCopyWithTheSameIdsEvenAfterItWasDestroyed)
{
    auto* copy = ObjectCast<GameObject>(m_Clients[0]->Instantiate(m_Ship, {}, kIdentityQuaternionf, 2));
    ASSERT_NE(copy, nullptr);
    const std::vector<NetworkViewID> ids = ShipViewIDs(*copy);
    ASSERT_TRUE(Settle({"one", "server", "two"}, 1));
    EXPECT_EQ(m_Server->GetBufferedRPCCount(), 1u);

    JoinAnother("late");
    ASSERT_TRUE(Settle({"late"}, 1));
    EXPECT_EQ(ShipViewIDs(*CopiesOn("late").front()), ids);

    // Destroyed by the client that made it: gone everywhere, still buffered.
    m_Clients[0]->DestroyByViewID(ids[0]);
    ASSERT_TRUE(Settle({"one", "server", "two", "late"}, 0));
    EXPECT_EQ(m_Server->GetBufferedRPCCount(), 1u);
    JoinAnother("later");
    ASSERT_TRUE(Settle({"later"}, 1));
    EXPECT_EQ(ShipViewIDs(*CopiesOn("later").front()), ids);

    // Taken out of the buffer under the id of the client that made it.
    m_Clients[0]->RemoveRPCs(1, NetworkViewID(), 0xFFFFFFFF);
    ASSERT_TRUE(m_Net.RunUntil([&] { return m_Server->GetBufferedRPCCount() == 0; }, 2000, 10));
    JoinAnother("last");
    EXPECT_TRUE(Settle({"last"}, 0));
}

TEST_F(NetworkInstantiateTest, DestroyingByViewIDOrByPlayerReachesEveryPeer)
{
    m_Server->Instantiate(m_Ship, {}, kIdentityQuaternionf, 0);
    m_Clients[0]->Instantiate(m_Ship, {}, kIdentityQuaternionf, 0);
    m_Clients[0]->Instantiate(m_Crate, {}, kIdentityQuaternionf, 0);
    m_Clients[1]->Instantiate(m_Ship, {}, kIdentityQuaternionf, 0);
    ASSERT_TRUE(Settle({"server", "one", "two"}, 4));
    LogCapture log;

    // Only the server may take another player's objects.
    m_Clients[0]->DestroyPlayerObjects(2);
    EXPECT_TRUE(log.Contains("A client can only destroy his own player objects, 2 is a remote player"));
    EXPECT_TRUE(Settle({"server", "one", "two"}, 4));

    // The crate has no view: a player's objects are its views' game objects.
    m_Server->DestroyPlayerObjects(1);
    ASSERT_TRUE(Settle({"server", "one", "two"}, 3));
    m_Clients[1]->DestroyPlayerObjects(2);
    ASSERT_TRUE(Settle({"server", "one", "two"}, 2));
    for (const char* peer : {"server", "one", "two"})
    {
        std::vector<std::string> names;
        for (GameObject* copy : CopiesOn(peer))
            names.push_back(copy->GetName());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"Crate(Clone)", "Ship(Clone)"})) << peer;
    }
    m_Clients[1]->DestroyPlayerObjects(2);
    EXPECT_TRUE(log.Contains("No objects for the given player ID were deleted 2"));

    // An id client one owns but no view has.
    const NetworkViewID gone = m_Clients[0]->AllocateViewID();
    m_Server->DestroyByViewID(gone);
    EXPECT_TRUE(log.Contains("Couldn't destroy object because the associate network view was not found"));
    // A destroy for a view the server does not have is reported and still
    // passed on. Before it client two heard of the views of player 1 whose
    // game objects were still there: each view takes its own game object
    // and what is below it, so of the five only the second on the root went
    // with another.
    BitBuffer payload;
    gone.Write(payload);
    ASSERT_TRUE(CallServer(*m_Clients[0], kDestroyCall, payload));
    ASSERT_TRUE(
        m_Net.RunUntil([&] { return CallsReceived(m_Net, *m_Clients[1], kDestroyCall).size() == 5; }, 2000, 10));
    EXPECT_TRUE(log.Contains("Couldn't perform remote Network.Destroy because the network view '" + gone.ToString() +
                             "' could not be located."));
}

TEST_F(NetworkInstantiateTest, AClientCannotDestroyOrReuseTheViewsOfOthers)
{
    // The server's copy of a ship, and a view of the scene as a level holds
    // it, on the server and on client two.
    GameObject* ship = ObjectCast<GameObject>(m_Server->Instantiate(m_Ship, {}, kIdentityQuaternionf, 0));
    ASSERT_NE(ship, nullptr);
    ASSERT_TRUE(Settle({"one", "two"}, 1));
    const InstanceID shipID = ship->GetInstanceID();
    const std::vector<NetworkViewID> shipViews = ShipViewIDs(*ship);
    const NetworkViewID shipView = shipViews.front();
    const NetworkViewID sceneView = NetworkViewID::Scene(1, 0);
    std::vector<ObjectPtr<GameObject>> scene;
    for (NetworkManager* manager : {m_Server, m_Clients[1]})
    {
        scene.emplace_back(MakeGameObjectWithTransform("Cube"));
        auto* view = CreateObject<NetworkView>();
        view->SetManager(manager);
        view->SetStateSynchronization(NetworkView::kSyncOff);
        scene.back()->AttachComponent(*view);
        view->SetViewID(sceneView);
    }
    m_Server->SetDebugLevel(2);
    LogCapture log;
    std::string seen;
    for (const NetworkViewID& id : {shipView, sceneView, shipView})
    {
        SCOPED_TRACE(id.ToString());
        BitBuffer payload;
        id.Write(payload);
        ASSERT_TRUE(CallServer(*m_Clients[0], kDestroyCall, payload));
        ASSERT_TRUE(
            m_Net.RunUntil([&] { return log.Contains("Network destroying view ID '" + id.ToString()); }, 2000, 10));
        seen += log.GetText();
        log.Clear();
    }
    // An instantiation under the server's ids is refused too; logged once for
    // both kinds of call.
    BitBuffer reuse;
    reuse.Write(int32_t(0));
    for (uint32_t word : kShipAsset.data)
        reuse.Write(word);
    reuse.Write(uint8_t(255));
    for (int i = 0; i < 7; ++i)
        reuse.Write(0.0f);
    reuse.Write(int32_t(5));
    for (const NetworkViewID& id : shipViews)
        id.Write(reuse);
    ASSERT_TRUE(CallServer(*m_Clients[0], kInstantiateCall, reuse));
    EXPECT_TRUE(Settle({"server", "one", "two"}, 1));
    seen += log.GetText();
    size_t refusals = 0;
    for (size_t at = seen.find("Refused "); at != std::string::npos; at = seen.find("Refused ", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 1u) << seen;
    EXPECT_NE(seen.find("Refused __RPCNetworkDestroy from player 1 (127.0.0.1:"), std::string::npos) << seen;
    EXPECT_NE(seen.find("for view ID '" + shipView.ToString() + "', which it does not own."), std::string::npos);

    EXPECT_NE(FindObjectByInstanceID(shipID), nullptr);
    EXPECT_EQ(CopiesOn("server").size(), 1u);
    EXPECT_NE(m_Server->ViewIDToNetworkView(sceneView), nullptr);
    EXPECT_NE(m_Clients[1]->ViewIDToNetworkView(sceneView), nullptr);
    EXPECT_NE(m_Clients[1]->ViewIDToNetworkView(shipView), nullptr);
    EXPECT_TRUE(CallsReceived(m_Net, *m_Clients[1], kDestroyCall).empty());
    EXPECT_EQ(m_Server->GetBufferedRPCCount(), 1u);
}

TEST_F(NetworkInstantiateTest, AnInstantiationThatCannotBeMadeIsRefusedWithItsReason)
{
    m_Server->SetDebugLevel(1);
    LogCapture log;
    auto payload = [](const GUID& asset, uint8_t index, std::function<void(BitBuffer&)> ids, int32_t group = 0)
    {
        return [=](BitBuffer& stream)
        {
            stream.Write(group);
            for (uint32_t word : asset.data)
                stream.Write(word);
            stream.Write(index);
            for (int i = 0; i < 7; ++i)
                stream.Write(0.0f);
            ids(stream);
        };
    };
    auto countOnly = [](int32_t count) { return [=](BitBuffer& stream) { stream.Write(count); }; };
    // Ids of the sender's own.
    std::vector<NetworkViewID> own;
    for (int i = 0; i < 5; ++i)
        own.push_back(m_Clients[0]->AllocateViewID());
    auto fiveIds = [own](BitBuffer& stream)
    {
        stream.Write(int32_t(own.size()));
        for (const NetworkViewID& id : own)
            id.Write(stream);
    };
    const struct
    {
        const char* what;
        std::function<void(BitBuffer&)> write;
        const char* error;
        bool made;
        bool buffered;
    } rows[] = {
        {"more ids than the message can hold", payload(kShipAsset, 255, countOnly(1000000)),
         "Network.Instantiate was refused because the message claims 1000000 view id's but has room for at most 0",
         false, false},
        {"a negative count", payload(kShipAsset, 255, countOnly(-1)),
         "Network.Instantiate was refused because the message claims -1 view id's", false, false},
        {"an id cut short",
         payload(kShipAsset, 255,
                 [](BitBuffer& stream)
                 {
                     stream.Write(int32_t(1));
                     // A long form needs 32 bits; 16 follow.
                     stream.Write(uint16_t(0x0080));
                 }),
         "Network.Instantiate was refused because the message holds fewer than the 1 view id's it claims", false,
         false},
        {"a group out of range", payload(kShipAsset, 255, fiveIds, 40),
         "Network.Instantiate was ignored since the group of the network view is disabled.", false, false},
        {"an unknown asset", payload(GUID{{1, 1, 1, 1}}, 255, fiveIds),
         "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project", false,
         true},
        {"an asset that is no game object", payload(kBrokenAsset, 255, fiveIds),
         "Network.Instantiate sent component but found asset is not a prefab.", false, true},
        {"a component the prefab does not have", payload(kShipAsset, 3, fiveIds),
         "Network.Instantiate component index is out of bounds.", false, true},
        {"fewer ids than views", payload(kShipAsset, 255, countOnly(0)),
         "Network.Instantiate received non-matching number of view id's as contained in prefab", true, true},
    };
    size_t made = 0;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        log.Clear();
        m_Server->RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFF);
        BitBuffer stream;
        row.write(stream);
        ASSERT_TRUE(CallServer(*m_Clients[0], kInstantiateCall, stream));
        ASSERT_TRUE(m_Net.RunUntil([&] { return log.Contains(row.error); }, 2000, 10));
        made += row.made ? 1 : 0;
        EXPECT_TRUE(Settle({"server"}, made));
        EXPECT_EQ(m_Server->GetBufferedRPCCount(), row.buffered ? 1u : 0u);
    }

    // Refused before anything is sent.
    const struct
    {
        const char* what;
        NetworkManager* caller;
        std::function<Object*()> prefab;
        int group;
        const char* error;
    } calls[] = {
        {"not a component or game object", m_Server, [this]() -> Object* { return m_Server; }, 0,
         "The prefab 'NetworkManager' reference must be a component or game object."},
        {"a game object no asset lists", m_Server, [this]() -> Object* { return &Descendant(*m_Ship, "Left"); }, 0,
         "The object Left must be a prefab in the project view."},
        {"a group out of range", m_Clients[0], [this]() -> Object* { return m_Ship; }, 32,
         "Groups must be between 0 and 31."},
    };
    for (const auto& call : calls)
    {
        SCOPED_TRACE(call.what);
        log.Clear();
        EXPECT_EQ(call.caller->Instantiate(call.prefab(), {}, kIdentityQuaternionf, call.group), nullptr);
        EXPECT_TRUE(log.Contains(call.error));
    }
    m_Net.RunFor(50, 10);
    EXPECT_TRUE(CallsReceived(m_Net, *m_Server, kInstantiateCall).size() == std::size(rows));
    m_Server->Disconnect(0);
    log.Clear();
    EXPECT_EQ(m_Server->Instantiate(m_Ship, {}, kIdentityQuaternionf, 0), nullptr);
    EXPECT_TRUE(log.Contains("Failed Network.Instantiate because we are not connected."));
}
} // namespace
