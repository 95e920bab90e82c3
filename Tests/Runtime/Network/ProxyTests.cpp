// Servers and clients through the relay proxy program on loopback: a server
// gets the one relay port of the proxy's range and a second one none, a
// client joins the first through the proxy while one naming no server is
// turned away, a transform's state and script calls pass both ways, and the
// client's leaving reaches the server as a relayed goodbye. A server with a
// password refuses proxied clients, since the relayed join cannot carry it.
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Tests/Runtime/Network/RecordedCalls.h"
#include "Tests/Runtime/Network/ServiceFrames.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr const char* kMethod = "Hit";
constexpr uint16_t kRelayPort = 47001;

struct Argument : BitBuffer
{
    explicit Argument(int32_t value) { Write(value); }
};

bool HasMessage(const std::vector<SentScriptMessage>& messages, const SentScriptMessage& message)
{
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

class ProxyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_ProxyAddress = m_Proxy.WaitUntilListening();
        ASSERT_NE(m_ProxyAddress, UnassignedAddress);
    }
    NetworkManager& AddProxied(const std::string& name)
    {
        NetworkManager& manager = m_Net.Add();
        manager.SetUseProxy(true);
        manager.SetProxyAddress(m_ProxyAddress);
        RecordCallsOf(manager, kMethod, name, m_Ran);
        return manager;
    }
    NetworkView& MakeView(NetworkManager& manager, const NetworkViewID& id)
    {
        GameObject* gameObject = MakeGameObjectWithTransform("view");
        m_Made.emplace_back(gameObject);
        auto* view = CreateObject<NetworkView>();
        view->SetManager(&manager);
        view->SetStateSynchronization(NetworkView::kSyncReliableDeltaCompressed);
        gameObject->AttachComponent(*view);
        view->ResetToDefaults();
        view->SetViewID(id);
        return *view;
    }
    static Transform& TransformOf(NetworkView& view) { return *view.GetGameObject().GetComponent<Transform>(); }
    static bool At(NetworkView& view, const Vector3f& position)
    {
        return TransformOf(view).GetLocalPosition() == position;
    }
    bool Run(const std::function<bool()>& done) { return RunWithServices(m_Net, done); }
    // A server behind the proxy, announced, and a client joined to it by the
    // relay port; nulls when a step fails.
    SteppedNetworkManagers::Pair ServeAndJoin()
    {
        NetworkManager& server = AddProxied("server");
        if (server.InitializeServer(4, 0) != 0 || !Run([&] { return !m_Net.Messages(server).empty(); }))
            return {};
        NetworkManager& client = AddProxied("client");
        if (client.Connect("127.0.0.1", kRelayPort, 0, "") != 0 ||
            !Run([&] { return client.IsClient() && server.GetConnectionCount() == 1; }))
            return {};
        return {&server, &client};
    }

    // One relay port only: the second server finds the range used up.
    ServiceProcess m_Proxy{KORVA_PROXY_PATH,
                           "korva-proxy",
                           {"--port", "0", "--host", "127.0.0.1", "--relay-ports",
                            std::to_string(kRelayPort) + "-" + std::to_string(kRelayPort)}};
    PeerAddress m_ProxyAddress;
    SteppedNetworkManagers m_Net;
    std::vector<std::string> m_Ran;
    // Destroyed before the managers.
    std::vector<ObjectPtr<GameObject>> m_Made;
};

TEST_F(ProxyTest, AProxiedClientJoinsAndStateAndCallsPassBothWays)
{
    LogCapture log;
    NetworkManager& server = AddProxied("server");
    ASSERT_EQ(server.InitializeServer(4, 0), 0);
    // Announced once the proxy has answered.
    EXPECT_TRUE(m_Net.Messages(server).empty());
    ASSERT_TRUE(Run([&] { return !m_Net.Messages(server).empty(); }));
    EXPECT_EQ(m_Net.Messages(server), (std::vector<SentScriptMessage>{{"OnServerInitialized", -2}}));
    EXPECT_EQ(server.GetPort(-2), kRelayPort);
    EXPECT_EQ(server.GetIPAddress(-2), "127.0.0.1");

    NetworkManager& second = AddProxied("second");
    ASSERT_EQ(second.InitializeServer(4, 0), 0);
    ASSERT_TRUE(Run([&] { return !m_Net.Messages(second).empty(); }));
    EXPECT_EQ(m_Net.Messages(second), (std::vector<SentScriptMessage>{{"OnServerInitialized", -1}}));
    EXPECT_EQ(second.GetRelayPort(), 0);

    // The client names the server by the proxy's address and relay port, as
    // a host list shows it.
    NetworkManager& client = AddProxied("client");
    ASSERT_EQ(client.Connect("127.0.0.1", kRelayPort, 0, ""), 0);
    ASSERT_TRUE(Run([&] { return client.IsClient() && server.GetConnectionCount() == 1; }));
    EXPECT_TRUE(HasMessage(m_Net.Messages(client), {"OnConnectedToServer", 0}));
    EXPECT_TRUE(HasMessage(m_Net.Messages(server), {"OnPlayerConnected", 1}));
    ASSERT_NE(server.FindPlayer(1), nullptr);
    EXPECT_TRUE(server.FindPlayer(1)->proxied);
    EXPECT_EQ(client.GetPlayerID(), 1);
    EXPECT_EQ(client.GetServerAddress(), m_ProxyAddress);

    // A client naming a port that no server holds is turned away.
    NetworkManager& stray = AddProxied("stray");
    ASSERT_EQ(stray.Connect("127.0.0.1", kRelayPort + 1, 0, ""), 0);
    ASSERT_TRUE(Run(
        [&]
        {
            const auto& packets = m_Net.Packets(stray);
            return std::any_of(packets.begin(), packets.end(),
                               [](const std::vector<uint8_t>& bytes) { return bytes[0] == MsgPeerClosed; });
        }));
    EXPECT_FALSE(stray.IsClient());
    EXPECT_EQ(server.GetConnectionCount(), 1);

    // A transform each side owns, each side's copy following the owner.
    const NetworkViewID serverID = server.AllocateViewID();
    const NetworkViewID clientID = client.AllocateViewID();
    NetworkView& serverOwned = MakeView(server, serverID);
    NetworkView& serverCopy = MakeView(client, serverID);
    NetworkView& clientOwned = MakeView(client, clientID);
    NetworkView& clientCopy = MakeView(server, clientID);
    for (int move = 1; move <= 2; ++move)
    {
        TransformOf(serverOwned).SetLocalPosition({float(move), 0.5f, 0.0f});
        TransformOf(clientOwned).SetLocalPosition({0.0f, float(move), -1.0f});
        ASSERT_TRUE(Run(
            [&] {
                return At(serverCopy, {float(move), 0.5f, 0.0f}) && At(clientCopy, {0.0f, float(move), -1.0f});
            }));
    }

    // Calls: the server's to its clients, the client's to the server.
    serverOwned.RPC(kMethod, 1, Argument(7));
    clientOwned.RPC(kMethod, 0, Argument(8));
    ASSERT_TRUE(Run([&] { return m_Ran.size() >= 2; }));
    std::sort(m_Ran.begin(), m_Ran.end());
    EXPECT_EQ(m_Ran, (std::vector<std::string>{"client 7 from 0", "server 8 from 1"}));

    // The client leaves; the proxy tells the server.
    client.CloseConnection(0, true);
    ASSERT_TRUE(Run([&] { return server.GetConnectionCount() == 0; }));
    EXPECT_TRUE(HasMessage(m_Net.Messages(server), {"OnPlayerDisconnected", 1}));
    EXPECT_EQ(m_Proxy.Stop(), 0);
}

// The host behind the proxy leaves: once the proxy has let it go it closes
// its clients' connections, and each is then disconnected, as a client
// joined directly is when its server goes, and told once.
TEST_F(ProxyTest, AProxiedClientIsDisconnectedWhenItsServerLeaves)
{
    const SteppedNetworkManagers::Pair joined = ServeAndJoin();
    ASSERT_NE(joined.client, nullptr);
    NetworkManager& server = *joined.server;
    NetworkManager& client = *joined.client;
    m_Net.Messages(client).clear();

    server.Disconnect(200);
    ASSERT_TRUE(Run([&] { return !m_Net.Messages(client).empty(); }));
    m_Net.RunFor(5, 100);
    EXPECT_EQ(m_Net.Messages(client), (std::vector<SentScriptMessage>{{"OnDisconnectedFromServer", 18}}));
    EXPECT_FALSE(client.IsClient());
    EXPECT_EQ(client.GetPeerType(), kDisconnected);
    EXPECT_EQ(client.GetConnectionCount(), 0);
    EXPECT_EQ(m_Proxy.Stop(), 0);
}

// What a proxied client asks of the server goes behind the proxy's header
// too: removing its buffered calls, and more view ids once its first
// batches run low, which the server answers through the proxy.
TEST_F(ProxyTest, AProxiedClientsRemoveCommandAndViewIDRequestsReachTheServer)
{
    const SteppedNetworkManagers::Pair joined = ServeAndJoin();
    ASSERT_NE(joined.client, nullptr);
    NetworkManager& server = *joined.server;
    NetworkManager& client = *joined.client;

    NetworkView& clientView = MakeView(client, NetworkViewID::Scene(1, 0));
    MakeView(server, NetworkViewID::Scene(1, 0));
    clientView.RPC(kMethod, 4 | 1, Argument(5));
    ASSERT_TRUE(Run([&] { return server.GetBufferedRPCCount() == 1; }));
    client.RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFF);
    ASSERT_TRUE(Run([&] { return server.GetBufferedRPCCount() == 0; }));

    // Every id of the first batches, then more from the batch asked for.
    const int first = client.GetViewIDAllocator().CountFreeIDs();
    std::vector<NetworkViewID> taken;
    for (int i = 0; i < first; ++i)
        taken.push_back(client.AllocateViewID());
    ASSERT_TRUE(Run([&] { return client.GetViewIDAllocator().CountFreeIDs() > 0; }));
    taken.push_back(client.AllocateViewID());
    for (const NetworkViewID& id : taken)
    {
        EXPECT_FALSE(id.IsUnassigned());
        EXPECT_EQ(server.GetViewIDOwner(id), client.GetPlayerID()) << id.ToString();
    }
    EXPECT_EQ(m_Proxy.Stop(), 0);
}

TEST_F(ProxyTest, AServerWithAPasswordRefusesProxiedJoins)
{
    NetworkManager& server = AddProxied("server");
    server.SetIncomingPassword("secret");
    ASSERT_EQ(server.InitializeServer(4, 0), 0);
    ASSERT_TRUE(Run([&] { return !m_Net.Messages(server).empty(); }));
    LogCapture log;
    // Even the right password: the relayed join cannot pass it on.
    NetworkManager& client = AddProxied("client");
    ASSERT_EQ(client.Connect("127.0.0.1", kRelayPort, 0, "secret"), 0);
    ASSERT_TRUE(Run([&] { return !m_Net.Messages(client).empty(); }));
    EXPECT_EQ(m_Net.Messages(client), (std::vector<SentScriptMessage>{{"OnFailedToConnect", 22}}));
    EXPECT_TRUE(log.Contains("The server is using a password and has refused our connection through the proxy"))
        << log.GetText();
    EXPECT_TRUE(log.Contains("Refused the proxied client 127.0.0.1:")) << log.GetText();
    // The client leaves the proxy, which tells the server: it never had a
    // player to lose.
    ASSERT_TRUE(Run(
        [&]
        {
            const auto& packets = m_Net.Packets(server);
            return std::any_of(packets.begin(), packets.end(),
                               [](const std::vector<uint8_t>& bytes)
                               { return bytes.size() == 8 && bytes[0] == 79 && bytes[7] == MsgPeerClosed; });
        }));
    EXPECT_FALSE(client.IsClient());
    EXPECT_EQ(server.GetConnectionCount(), 0);
    EXPECT_EQ(m_Net.Messages(server), (std::vector<SentScriptMessage>{{"OnServerInitialized", -2}}));
    EXPECT_FALSE(log.Contains("not in the connected player list")) << log.GetText();
}
} // namespace
