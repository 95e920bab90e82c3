// Network views between managers on loopback over a seeded bad network
// (losses, copies, reordering, delays): which state messages go where and
// when, and that the receiving side ends at the sender's pose.
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/GameMessages.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Tests/Runtime/Network/SteppedNetworkManagers.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// One received state message: its id and the view it names.
struct StateMessage
{
    uint8_t id = 0;
    NetworkViewID viewID;
};

// The 71s and 72s among the packets a manager's peer handed it.
std::vector<StateMessage> StateMessages(const std::vector<std::vector<uint8_t>>& packets)
{
    std::vector<StateMessage> found;
    for (const auto& packet : packets)
    {
        const uint8_t id = GetMessageId(packet.data(), int(packet.size()));
        if (id != MsgStateUpdate && id != MsgInitialState)
            continue;
        // Behind the time stamp and the id.
        const int offset = kTimeStampHeaderBytes + 1;
        BitBuffer stream(packet.data() + offset, int(packet.size()) - offset, false);
        StateMessage message{id, {}};
        message.viewID.Read(stream);
        found.push_back(message);
    }
    return found;
}

// The ids of the messages for one view, as a text such as "72 71 71".
std::string IdsFor(const std::vector<StateMessage>& messages, const NetworkViewID& view)
{
    std::string ids;
    for (const StateMessage& message : messages)
    {
        if (message.viewID == view)
            ids += (ids.empty() ? "" : " ") + std::to_string(message.id);
    }
    return ids;
}

// A state message for a view: time stamp, id, view id, then a transform in
// the delta form against an empty state: position (x, 0, 0), no rotation, unit
// scale; a zero costs one bit.
std::vector<uint8_t> StateMessageBytes(uint8_t id, const NetworkViewID& view, float x)
{
    BitBuffer stream;
    stream.Write(uint8_t(24));
    stream.Write(uint32_t(1000));
    stream.Write(id);
    view.Write(stream);
    const float values[10] = {x, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (float value : values)
    {
        stream.WriteBit(value != 0.0f);
        if (value != 0.0f)
            stream.Write(value);
    }
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetBytesUsed());
}

// Hands the manager a packet as if its peer had received it.
void Deliver(NetworkManager& to, const std::vector<uint8_t>& bytes, const PeerAddress& from)
{
    TransportPacket* packet = MakeReceivedPacket(to, bytes, from);
    to.DispatchPacket(*packet);
    to.GetPeer().ReleasePacket(packet);
}

class NetworkViewTest : public ::testing::Test
{
protected:
    NetworkViewTest() { net.SetLink(BadNetwork(31)); }

    // A view observing its game object's transform, on one manager.
    NetworkView& MakeView(NetworkManager& manager, const NetworkViewID& id,
                          int mode = NetworkView::kSyncReliableDeltaCompressed)
    {
        GameObject* gameObject = MakeGameObjectWithTransform("view");
        m_Made.emplace_back(gameObject);
        auto* view = CreateObject<NetworkView>();
        view->SetManager(&manager);
        view->SetStateSynchronization(mode);
        gameObject->AttachComponent(*view);
        view->ResetToDefaults();
        view->SetViewID(id);
        return *view;
    }
    static Transform& TransformOf(NetworkView& view) { return *view.GetGameObject().GetComponent<Transform>(); }
    static Vector3f PositionOf(NetworkView& view) { return TransformOf(view).GetLocalPosition(); }
    // Position, rotation and scale, each within what the view sends.
    static void ExpectSamePose(NetworkView& expected, NetworkView& actual)
    {
        const Transform& a = TransformOf(expected);
        const Transform& b = TransformOf(actual);
        const Vector3f vectors[][2] = {{a.GetLocalPosition(), b.GetLocalPosition()},
                                       {a.GetLocalScale(), b.GetLocalScale()}};
        for (const auto& pair : vectors)
        {
            EXPECT_NEAR(pair[0].x, pair[1].x, 0.00001f);
            EXPECT_NEAR(pair[0].y, pair[1].y, 0.00001f);
            EXPECT_NEAR(pair[0].z, pair[1].z, 0.00001f);
        }
        const Quaternionf p = a.GetLocalRotation();
        const Quaternionf q = b.GetLocalRotation();
        EXPECT_NEAR(p.x, q.x, 0.0001f);
        EXPECT_NEAR(p.y, q.y, 0.0001f);
        EXPECT_NEAR(p.z, q.z, 0.0001f);
        EXPECT_NEAR(p.w, q.w, 0.0001f);
    }
    // The transport paces its datagrams, so a state arrives some passes
    // after it went out: tests wait for what they expect (10 ms frames, 20 s
    // at most) and give silence two seconds.
    bool Arrives(const std::function<bool()>& done) { return net.RunUntil(done, 2000, 10); }
    void Idle() { net.RunFor(200, 10); }
    static bool At(NetworkView& view, const Vector3f& position) { return PositionOf(view) == position; }
    // One initial state, then only updates.
    static bool InitialThenUpdates(const std::string& ids)
    {
        if (ids.rfind("72", 0) != 0)
            return false;
        return ids.find("72", 2) == std::string::npos;
    }

    SteppedNetworkManagers net;
    // Destroyed before the managers.
    std::vector<ObjectPtr<GameObject>> m_Made;
};

TEST_F(NetworkViewTest, AMovingViewGoesInitialThenUpdatesAndAnUnchangedOneStopsSending)
{
    const auto pair = net.ServeAndJoin();
    ASSERT_NE(pair.client, nullptr);
    NetworkManager& server = *pair.server;
    NetworkManager& client = *pair.client;
    const NetworkViewID id = server.AllocateViewID();
    NetworkView& sent = MakeView(server, id);
    NetworkView& received = MakeView(client, id);
    EXPECT_TRUE(sent.HasOwnerAddress());
    EXPECT_FALSE(received.HasOwnerAddress());

    for (int move = 1; move <= 4; ++move)
    {
        TransformOf(sent).SetLocalRotation(AxisAngleToQuaternion({0.0f, 1.0f, 0.0f}, 0.3f * float(move)));
        TransformOf(sent).SetLocalPosition({float(move), 0.5f, -2.0f});
        ASSERT_TRUE(Arrives([&] { return At(received, {float(move), 0.5f, -2.0f}); }));
    }
    ExpectSamePose(sent, received);
    EXPECT_EQ(IdsFor(StateMessages(net.Packets(client)), id), "72 71 71 71");

    // Nothing moves: a delta-compressed view has nothing to say.
    Idle();
    EXPECT_EQ(IdsFor(StateMessages(net.Packets(client)), id), "72 71 71 71");

    // A player that joins now gets the initial state first while the first
    // one goes on with updates.
    // (States wait while the player sets up its copy of the view.)
    NetworkManager& late = net.Add();
    server.SetSendrate(0.0f);
    ASSERT_TRUE(net.Join(late, server));
    NetworkView& lateView = MakeView(late, id);
    server.SetSendrate(NetworkManager::kDefaultSendrate);
    TransformOf(sent).SetLocalPosition({9.0f, 0.0f, 0.0f});
    ASSERT_TRUE(Arrives([&] { return At(lateView, {9.0f, 0.0f, 0.0f}) && At(received, {9.0f, 0.0f, 0.0f}); }));
    Idle();
    EXPECT_EQ(IdsFor(StateMessages(net.Packets(late)), id), "72");
    EXPECT_EQ(IdsFor(StateMessages(net.Packets(client)), id), "72 71 71 71 71");
    EXPECT_GT(net.GetLostDatagramCount(), 0) << "the way was lossy";
    // Its rotation and scale came along from the initial state.
    ExpectSamePose(sent, lateView);
    ExpectSamePose(sent, received);
}

TEST_F(NetworkViewTest, APlayerTakingALeftPlayersSlotStartsWithTheInitialState)
{
    const auto pair = net.ServeAndJoin();
    ASSERT_NE(pair.client, nullptr);
    NetworkManager& server = *pair.server;
    const NetworkViewID id = server.AllocateViewID();
    NetworkView& sent = MakeView(server, id);
    NetworkView& first = MakeView(*pair.client, id);
    TransformOf(sent).SetLocalPosition({1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(Arrives([&] { return At(first, {1.0f, 0.0f, 0.0f}); }));

    server.CloseConnection(pair.client->GetPlayerID(), true);
    ASSERT_TRUE(Arrives([&] { return server.GetConnectionCount() == 0; }));
    NetworkManager& next = net.Add();
    server.SetSendrate(0.0f);
    ASSERT_TRUE(net.Join(next, server));
    NetworkView& second = MakeView(next, id);
    server.SetSendrate(NetworkManager::kDefaultSendrate);
    TransformOf(sent).SetLocalPosition({2.0f, 0.0f, 0.0f});
    ASSERT_TRUE(Arrives([&] { return At(second, {2.0f, 0.0f, 0.0f}); }));
    EXPECT_EQ(IdsFor(StateMessages(net.Packets(next)), id), "72");
}

TEST_F(NetworkViewTest, AnUnreliableViewSendsEveryPassAndScopeStopsAndResumesBoth)
{
    const auto pair = net.ServeAndJoin();
    ASSERT_NE(pair.client, nullptr);
    NetworkManager& server = *pair.server;
    NetworkManager& client = *pair.client;
    const NetworkViewID unreliable = server.AllocateViewID();
    const NetworkViewID scoped = server.AllocateViewID();
    MakeView(server, unreliable, NetworkView::kSyncUnreliable);
    NetworkView& scopedView = MakeView(server, scoped);
    MakeView(client, unreliable, NetworkView::kSyncUnreliable);
    NetworkView& scopedCopy = MakeView(client, scoped);

    ASSERT_TRUE(scopedView.SetScope(client.GetPlayerID(), false));
    Idle();
    // Nothing moved, yet the unreliable view kept sending.
    const std::string unreliableIds = IdsFor(StateMessages(net.Packets(client)), unreliable);
    EXPECT_TRUE(InitialThenUpdates(unreliableIds) && unreliableIds.size() >= std::string("72 71 71").size())
        << unreliableIds;
    EXPECT_EQ(IdsFor(StateMessages(net.Packets(client)), scoped), "") << "out of scope: not even the initial state";

    ASSERT_TRUE(scopedView.SetScope(client.GetPlayerID(), true));
    TransformOf(scopedView).SetLocalPosition({1.0f, 2.0f, 3.0f});
    ASSERT_TRUE(Arrives([&] { return At(scopedCopy, {1.0f, 2.0f, 3.0f}); }));
    EXPECT_EQ(IdsFor(StateMessages(net.Packets(client)), scoped), "72");
    ASSERT_TRUE(scopedView.SetScope(client.GetPlayerID(), false));
    TransformOf(scopedView).SetLocalPosition({4.0f, 5.0f, 6.0f});
    Idle();
    EXPECT_TRUE(At(scopedCopy, {1.0f, 2.0f, 3.0f}));
    ASSERT_TRUE(scopedView.SetScope(client.GetPlayerID(), true));
    ASSERT_TRUE(Arrives([&] { return At(scopedCopy, {4.0f, 5.0f, 6.0f}); }));
    EXPECT_EQ(IdsFor(StateMessages(net.Packets(client)), scoped), "72 72") << "back in scope: a whole state";

    LogCapture log;
    EXPECT_FALSE(scopedView.SetScope(42, true));
    EXPECT_TRUE(log.Contains("Player index 42 not found when setting scope in network view AllocatedID:"));
}

// The usual level change: sending off for a group while the level loads.
// The group's views keep their state meanwhile, and the first pass after
// sending comes back on brings what changed.
TEST_F(NetworkViewTest, AGroupSwitchedOffSendsNoStateUntilSwitchedOn)
{
    const auto pair = net.ServeAndJoin();
    ASSERT_NE(pair.client, nullptr);
    NetworkManager& server = *pair.server;
    NetworkManager& client = *pair.client;
    const NetworkViewID id = server.AllocateViewID();
    NetworkView& sent = MakeView(server, id);
    NetworkView& received = MakeView(client, id);
    sent.SetGroup(1);
    received.SetGroup(1);
    TransformOf(sent).SetLocalPosition({1.0f, 0.0f, 0.0f});
    ASSERT_TRUE(Arrives([&] { return At(received, {1.0f, 0.0f, 0.0f}); }));

    server.SetSendingGlobal(1, false);
    const std::string before = IdsFor(StateMessages(net.Packets(client)), id);
    for (int move = 2; move <= 5; ++move)
    {
        TransformOf(sent).SetLocalPosition({float(move), 0.0f, 0.0f});
        Idle();
    }
    EXPECT_TRUE(At(received, {1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(IdsFor(StateMessages(net.Packets(client)), id), before);

    server.SetSendingGlobal(1, true);
    ASSERT_TRUE(Arrives([&] { return At(received, {5.0f, 0.0f, 0.0f}); }));
    EXPECT_EQ(IdsFor(StateMessages(net.Packets(client)), id), before + " 71");
}

// With two clients the view's updates go on for the one that still sees
// it. The other, once its group or scope comes back, starts from a whole
// state: a value changed while it was away is there, not only what changes
// after.
TEST_F(NetworkViewTest, AClientComingBackIntoAGroupOrScopeGetsWhatChangedWhileItWasAway)
{
    struct Case
    {
        const char* what;
        std::function<void(NetworkManager& server, NetworkView& view, int player, bool shown)> show;
    };
    const Case cases[] = {
        {"its group masked", [](NetworkManager& server, NetworkView&, int player, bool shown)
         { server.SetSendingEnabled(player, 0, shown); }},
        {"out of scope",
         [](NetworkManager&, NetworkView& view, int player, bool shown) { ASSERT_TRUE(view.SetScope(player, shown)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SteppedNetworkManagers network;
        network.SetLink(BadNetwork(37));
        const auto pair = network.ServeAndJoin();
        ASSERT_NE(pair.client, nullptr);
        NetworkManager& server = *pair.server;
        NetworkManager& away = *pair.client;
        NetworkManager& staying = network.Add();
        ASSERT_TRUE(network.Join(staying, server));
        const NetworkViewID id = server.AllocateViewID();
        NetworkView& sent = MakeView(server, id);
        NetworkView& awayCopy = MakeView(away, id);
        NetworkView& stayingCopy = MakeView(staying, id);
        auto arrives = [&](const std::function<bool()>& done) { return network.RunUntil(done, 2000, 10); };
        TransformOf(sent).SetLocalPosition({1.0f, 0.0f, 0.0f});
        ASSERT_TRUE(arrives([&] { return At(awayCopy, {1.0f, 0.0f, 0.0f}) && At(stayingCopy, {1.0f, 0.0f, 0.0f}); }));

        c.show(server, sent, away.GetPlayerID(), false);
        TransformOf(sent).SetLocalPosition({2.0f, 0.0f, 7.0f});
        ASSERT_TRUE(arrives([&] { return At(stayingCopy, {2.0f, 0.0f, 7.0f}); }));
        network.RunFor(200, 10);
        EXPECT_TRUE(At(awayCopy, {1.0f, 0.0f, 0.0f}));

        c.show(server, sent, away.GetPlayerID(), true);
        TransformOf(sent).SetLocalPosition({3.0f, 0.0f, 7.0f});
        ASSERT_TRUE(arrives(
            [&] {
                return At(awayCopy, {3.0f, 0.0f, 7.0f}) && At(stayingCopy, {3.0f, 0.0f, 7.0f});
            }))
            << "the copy is at " << PositionOf(awayCopy).x << " " << PositionOf(awayCopy).y << " "
            << PositionOf(awayCopy).z;
        EXPECT_EQ(IdsFor(StateMessages(network.Packets(away)), id), "72 72");
        EXPECT_EQ(IdsFor(StateMessages(network.Packets(staying)), id), "72 71 71");
        // Made for this case's managers: they go with them.
        m_Made.clear();
    }
}

TEST_F(NetworkViewTest, AClientSendsOnlyItsOwnViewsToTheServerWhichRelaysThem)
{
    const auto pair = net.ServeAndJoin();
    ASSERT_NE(pair.client, nullptr);
    NetworkManager& server = *pair.server;
    NetworkManager& owner = *pair.client;
    NetworkManager& other = net.Add();
    ASSERT_TRUE(net.Join(other, server));

    const NetworkViewID serverID = server.AllocateViewID();
    const NetworkViewID ownerID = owner.AllocateViewID();
    ASSERT_FALSE(ownerID.IsUnassigned());
    NetworkView& serverView = MakeView(server, serverID);
    NetworkView& serverCopyAtOwner = MakeView(owner, serverID);
    MakeView(other, serverID);
    NetworkView& ownerView = MakeView(owner, ownerID);
    NetworkView& ownerCopyAtServer = MakeView(server, ownerID);
    NetworkView& ownerCopyAtOther = MakeView(other, ownerID);
    EXPECT_EQ(ownerCopyAtServer.GetOwnerAddress().port, uint16_t(owner.GetInternalPort()));

    // The owner's copy of the server's view is moved locally: it must not go
    // anywhere.
    TransformOf(serverCopyAtOwner).SetLocalPosition({-1.0f, -1.0f, -1.0f});
    TransformOf(ownerView).SetLocalPosition({3.0f, 0.0f, 0.0f});
    TransformOf(serverView).SetLocalPosition({0.0f, 7.0f, 0.0f});
    ASSERT_TRUE(Arrives(
        [&]
        {
            return At(ownerCopyAtServer, {3.0f, 0.0f, 0.0f}) && At(ownerCopyAtOther, {3.0f, 0.0f, 0.0f}) &&
                   At(serverCopyAtOwner, {0.0f, 7.0f, 0.0f});
        }));
    Idle();
    EXPECT_EQ(IdsFor(StateMessages(net.Packets(server)), ownerID), "72");
    EXPECT_EQ(IdsFor(StateMessages(net.Packets(server)), serverID), "");
    EXPECT_EQ(IdsFor(StateMessages(net.Packets(owner)), ownerID), "") << "the server relays to all but the owner";
    EXPECT_TRUE(InitialThenUpdates(IdsFor(StateMessages(net.Packets(other)), ownerID)));
}

TEST_F(NetworkViewTest, AnObservedComponentWithoutAStateFormIsNamedAndSendsNoUpdates)
{
    const auto pair = net.ServeAndJoin();
    ASSERT_NE(pair.client, nullptr);
    const NetworkViewID id = pair.server->AllocateViewID();
    NetworkView& sent = MakeView(*pair.server, id);
    NetworkView& received = MakeView(*pair.client, id);
    // A view observing itself: no values to send.
    sent.SetObserved(&sent);
    received.SetObserved(&received);

    LogCapture log;
    ASSERT_TRUE(Arrives([&] { return !IdsFor(StateMessages(net.Packets(*pair.client)), id).empty(); }));
    Idle();
    EXPECT_EQ(IdsFor(StateMessages(net.Packets(*pair.client)), id), "72") << "the initial state goes regardless";
    EXPECT_TRUE(log.Contains("Network View synchronization of  NetworkView is not supported. Pack the state "
                             "manually from a script."));
    EXPECT_TRUE(log.Contains("Network View synchronization error. Received packet but the observed class is not "
                             "supported as a synchronization type"));
}

TEST_F(NetworkViewTest, ReceivedStatesAreRefusedFromTheWrongSenderOrBeforeTheInitialState)
{
    const auto pair = net.ServeAndJoin();
    ASSERT_NE(pair.client, nullptr);
    NetworkManager& server = *pair.server;
    NetworkManager& client = *pair.client;
    const NetworkViewID serverID = server.AllocateViewID();
    const NetworkViewID clientID = client.AllocateViewID();
    MakeView(server, serverID);
    NetworkView& copy = MakeView(client, serverID);
    MakeView(client, clientID);
    NetworkView& clientCopy = MakeView(server, clientID);
    const PeerAddress serverAddress = client.GetServerAddress();

    PeerAddress stranger = serverAddress;
    stranger.port = uint16_t(stranger.port + 1);

    struct Case
    {
        const char* what;
        NetworkManager* to;
        uint8_t id;
        NetworkViewID view;
        PeerAddress from;
        const char* logged; // empty: ignored without a word
    };
    const Case cases[] = {
        {"an update before any initial state", &client, MsgStateUpdate, serverID, serverAddress,
         "but no initial state has ever been sent. Ignoring message."},
        {"from a system that is not a player", &client, MsgInitialState, serverID, stranger, ""},
        {"for the client's own view", &client, MsgInitialState, clientID, serverAddress,
         "State update for an object this players owns has been received. Packet was ignored."},
        {"at the server, not from the view's owner", &server, MsgInitialState, clientID, stranger, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Deliver(*c.to, StateMessageBytes(c.id, c.view, 5.0f), c.from);
        if (*c.logged != '\0')
        {
            EXPECT_TRUE(log.Contains(c.logged)) << log.GetText();
        }
        EXPECT_EQ(PositionOf(copy).x, 0.0f);
        EXPECT_EQ(PositionOf(clientCopy).x, 0.0f);
    }

    // The server's own message gets through.
    Deliver(client, StateMessageBytes(MsgInitialState, serverID, 5.0f), serverAddress);
    EXPECT_EQ(PositionOf(copy).x, 5.0f);
}

TEST_F(NetworkViewTest, AProxiedPlayersStateComesThroughTheRelay)
{
    NetworkManager& server = net.Add();
    ASSERT_EQ(server.InitializeServer(4, 0), 0);
    PeerAddress proxy;
    proxy.FromDotted("127.0.0.1");
    proxy.port = 40001;
    server.SetUseProxy(true);
    server.SetProxyAddress(proxy);
    // {79, the client 10.0.0.5:4660} in front of each relayed message.
    const std::vector<uint8_t> relay = {79, 10, 0, 0, 5, 0x34, 0x12};
    std::vector<uint8_t> join = relay;
    join.insert(join.end(), {75, 1, 0, 0, 0, 1, 0, 0, 0});
    Deliver(server, join, proxy);
    ASSERT_EQ(server.GetConnectionCount(), 1);

    // An id of the player's batches.
    NetworkViewID id;
    for (uint32_t n = 1; n < 10000 && id.IsUnassigned(); ++n)
    {
        if (server.GetViewIDOwner(NetworkViewID::Allocated(n)) == 1)
            id = NetworkViewID::Allocated(n);
    }
    ASSERT_FALSE(id.IsUnassigned());
    NetworkView& copy = MakeView(server, id);
    EXPECT_EQ(copy.GetOwnerAddress().port, 4660);

    std::vector<uint8_t> state = relay;
    const std::vector<uint8_t> message = StateMessageBytes(MsgInitialState, id, 8.0f);
    state.insert(state.end(), message.begin(), message.end());
    Deliver(server, state, proxy);
    EXPECT_EQ(PositionOf(copy).x, 8.0f);
    // Straight from the proxy, without the relay, it is not the owner's.
    Deliver(server, StateMessageBytes(MsgInitialState, id, 9.0f), proxy);
    EXPECT_EQ(PositionOf(copy).x, 8.0f);
}
} // namespace
