// The master server link against the master server's own heart served
// in-process, every peer stepped on loopback on a fake clock: a host
// registers and another manager finds it; the row's counts, refreshes,
// removal and its end with the host's connection; redirects, refusals and
// the master server's text; every connection failure with its code; and a
// host list with malformed rows from a server of the test's own.
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/GameMessageId.h"
#include "Runtime/Network/HostAddresses.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Transport/BitBuffer.h"
#include "Runtime/Transport/TransportMessageId.h"
#include "Tests/Runtime/Network/HostListTable.h"
#include "Tests/Runtime/Network/SteppedNetworkManagers.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/NetworkServices/MasterServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
using Messages = std::vector<SentScriptMessage>;

PeerAddress Loopback(uint16_t port)
{
    PeerAddress address;
    address.FromDotted("127.0.0.1");
    address.port = port;
    return address;
}

int Count(const Messages& messages, const SentScriptMessage& wanted)
{
    return int(std::count(messages.begin(), messages.end(), wanted));
}

const SentScriptMessage kRegistered{"OnMasterServerEvent", 3};
const SentScriptMessage kHostListed{"OnMasterServerEvent", 4};

// A master server on its own stepped peer: either the program's heart or,
// for hostile replies, a handler of the test's own.
struct SteppedMasterServer
{
    std::unique_ptr<UdpTransportPeer> peer = std::make_unique<UdpTransportPeer>();
    std::unique_ptr<MasterServer> server;
    std::function<void(TransportPacket&)> handler;
    uint16_t port = 0;
};

// A manager with its master server link; the link reaches only this
// manager, and its messages are kept.
struct Player
{
    NetworkManager* manager = nullptr;
    ObjectPtr<MasterServerInterface> link;
    Messages messages;
};

class MasterServerInterfaceTest : public testing::Test
{
protected:
    // Every host has the same two addresses.
    MasterServerInterfaceTest()
    {
        SetHostAddressLister(
            [](LocalAddressTable& table)
            {
                std::strcpy(table[0], "192.0.2.2");
                std::strcpy(table[1], "127.0.0.1");
                return 2;
            });
    }
    ~MasterServerInterfaceTest() override { SetHostAddressLister(nullptr); }

    SteppedMasterServer& StartMasterServer(MasterServerOptions options = {},
                                           std::function<void(TransportPacket&)> handler = {})
    {
        m_Servers.push_back(std::make_unique<SteppedMasterServer>());
        SteppedMasterServer& master = *m_Servers.back();
        master.handler = std::move(handler);
        master.peer->SetIncomingLimit(8);
        SteppedMasterServer* raw = &master;
        m_Network.AddPeer(*master.peer,
                          [raw]
                          {
                              if (!raw->handler)
                              {
                                  raw->server->ServePackets();
                                  return;
                              }
                              while (TransportPacket* packet = raw->peer->ReceiveAny())
                              {
                                  raw->handler(*packet);
                                  raw->peer->ReleasePacket(packet);
                              }
                          });
        SocketBinding binding;
        std::strcpy(binding.host, "127.0.0.1");
        EXPECT_TRUE(master.peer->Start(8, 1, &binding, 1));
        master.port = master.peer->GetLocalBinding(UnassignedAddress).port;
        master.server = std::make_unique<MasterServer>(*master.peer, std::move(options));
        return master;
    }

    Player& AddPlayer(const SteppedMasterServer& master)
    {
        m_Players.push_back(std::make_unique<Player>());
        Player& player = *m_Players.back();
        player.manager = &m_Network.Add();
        player.link = CreateOwnedObject<MasterServerInterface>();
        Player* raw = &player;
        player.link->SetScriptMessageSink(
            [raw](const MessageIdentifier& message, MessageData data) {
                raw->messages.push_back({message.name, data.GetInt()});
            });
        player.link->SetNetworkManager(player.manager);
        player.manager->SetMasterServerInterface(player.link.get());
        player.link->SetMasterServerAddress(Loopback(master.port));
        MasterServerInterface* link = player.link.get();
        m_Network.AddPeer(static_cast<UdpTransportPeer&>(link->GetQueryPeer()), [link] { link->NetworkUpdate(); });
        return player;
    }

    // A running server registered as "race"/"Fast lane"; true once its
    // identifier came.
    bool RegisterHost(Player& host, int connections = 4, const char* comment = "open")
    {
        if (host.manager->InitializeServer(connections, 0) != 0)
            return false;
        host.link->RegisterHost("race", "Fast lane", comment);
        return m_Network.RunUntil([&] { return Count(host.messages, kRegistered) == 1; });
    }

    // Asks for the "race" hosts and runs until the answer came.
    std::vector<HostData> Query(Player& client, const char* type = "race")
    {
        client.link->ClearHostList();
        m_Network.Packets(*client.manager).clear();
        const int before = Count(client.messages, kHostListed);
        client.link->QueryHostList(type);
        // An answer without hosts shows no event: it has come once the
        // frames that carry one are over.
        m_Network.RunUntil([&] { return Count(client.messages, kHostListed) > before; }, 300, 10);
        m_Network.RunFor(20);
        return client.link->PollHostList();
    }

    SteppedNetworkManagers m_Network;
    std::vector<std::unique_ptr<SteppedMasterServer>> m_Servers;
    std::vector<std::unique_ptr<Player>> m_Players;
};

TEST_F(MasterServerInterfaceTest, ARegisteredHostIsFoundByAnotherManager)
{
    SteppedMasterServer& master = StartMasterServer();
    Player& host = AddPlayer(master);
    Player& client = AddPlayer(master);
    ASSERT_TRUE(RegisterHost(host));
    EXPECT_EQ(host.link->GetHostIdentifier(), 1);
    EXPECT_TRUE(host.link->IsRegistered());

    const std::vector<HostData> hosts = Query(client);
    ASSERT_EQ(hosts.size(), 1u);
    const HostData& found = hosts[0];
    EXPECT_EQ(found.gameType, "race");
    EXPECT_EQ(found.gameName, "Fast lane");
    EXPECT_EQ(found.comment, "open");
    EXPECT_FALSE(found.useNat);
    EXPECT_FALSE(found.passwordProtected);
    EXPECT_EQ(found.connectedPlayers, 1);
    EXPECT_EQ(found.playerLimit, 5);
    EXPECT_EQ(found.ip, (std::vector<std::string>{"192.0.2.2", "127.0.0.1"}));
    EXPECT_EQ(found.port, host.manager->GetInternalPort());
    EXPECT_EQ(client.messages, (Messages{kHostListed}));

    // The row is kept in the master server's table as the host sent it.
    const Table* table = master.server->FindTable("race");
    ASSERT_NE(table, nullptr);
    std::vector<std::string> columns;
    for (const TableColumn& column : table->GetColumns())
        columns.push_back(column.name);
    EXPECT_EQ(columns, (std::vector<std::string>{"NAT", "Game name", "Connected players", "Player limit",
                                                 "Password protected", "IP address", "Port", "Comment"}));
}

TEST_F(MasterServerInterfaceTest, TheRowCountsTheServerUnlessDedicatedAndShowsAPassword)
{
    struct Case
    {
        bool dedicated;
        const char* password;
        int players;
        int limit;
        bool passwordProtected;
    };
    for (const Case& c : {Case{false, "", 1, 5, false}, Case{true, "", 0, 4, false}, Case{true, "pw", 0, 4, true}})
    {
        SCOPED_TRACE(testing::Message() << "dedicated " << c.dedicated << ", password \"" << c.password << "\"");
        SteppedMasterServer& master = StartMasterServer();
        Player& host = AddPlayer(master);
        Player& client = AddPlayer(master);
        host.link->SetDedicatedServer(c.dedicated);
        host.manager->SetIncomingPassword(c.password);
        ASSERT_TRUE(RegisterHost(host, 4));
        const std::vector<HostData> hosts = Query(client);
        ASSERT_EQ(hosts.size(), 1u);
        EXPECT_EQ(hosts[0].connectedPlayers, c.players);
        EXPECT_EQ(hosts[0].playerLimit, c.limit);
        EXPECT_EQ(hosts[0].passwordProtected, c.passwordProtected);
    }
}

TEST_F(MasterServerInterfaceTest, TheRowIsRefreshedAtTheUpdateRateAndNeverWithRateZero)
{
    const struct
    {
        int rate;
        const char* name;
    } rows[] = {{2, "Fast lane"}, {0, "Fast lane"}, {2, "X"}};
    for (const auto& row : rows)
    {
        const int rate = row.rate;
        SCOPED_TRACE(testing::Message() << "update rate " << rate << ", game " << row.name);
        SteppedMasterServer& master = StartMasterServer();
        Player& host = AddPlayer(master);
        Player& client = AddPlayer(master);
        host.link->SetUpdateRate(rate);
        ASSERT_EQ(host.manager->InitializeServer(4, 0), 0);
        host.link->RegisterHost("race", row.name, "open");
        ASSERT_TRUE(m_Network.RunUntil([&] { return Count(host.messages, kRegistered) == 1; }));
        // A player joins: the host's row has one player more to tell.
        ASSERT_TRUE(m_Network.Join(*client.manager, *host.manager));
        m_Network.RunFor(40, 100);
        const std::vector<HostData> hosts = Query(client);
        ASSERT_EQ(hosts.size(), 1u);
        EXPECT_EQ(hosts[0].connectedPlayers, rate > 0 ? 2 : 1);
        // The refresh changes the row it made; it makes no second one.
        EXPECT_EQ(Count(host.messages, kRegistered), 1);
    }
}

TEST_F(MasterServerInterfaceTest, ARowGoesWhenUnregisteredOrWhenItsHostDisconnects)
{
    struct Case
    {
        const char* what;
        std::function<void(Player&)> leave;
    };
    const Case cases[] = {
        {"unregistered", [](Player& host) { host.link->UnregisterHost(); }},
        {"disconnected", [](Player& host) { host.manager->Disconnect(100); }},
        {"lost", [this](Player& host) { m_Network.Freeze(*host.manager); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SteppedMasterServer& master = StartMasterServer();
        Player& host = AddPlayer(master);
        Player& client = AddPlayer(master);
        ASSERT_TRUE(RegisterHost(host));
        c.leave(host);
        // A lost host's row goes once the master server gave up on it, and
        // the game type with its last row.
        ASSERT_NE(master.server->FindTable("race"), nullptr);
        EXPECT_TRUE(m_Network.RunUntil([&] { return master.server->FindTable("race") == nullptr; }, 200, 100));
        EXPECT_TRUE(Query(client).empty());
        EXPECT_EQ(Count(client.messages, kHostListed), 0);
    }
}

TEST_F(MasterServerInterfaceTest, OnlyTheConnectionThatMadeARowChangesOrRemovesIt)
{
    SteppedMasterServer& master = StartMasterServer();
    Player& host = AddPlayer(master);
    Player& intruder = AddPlayer(master);
    ASSERT_TRUE(RegisterHost(host));
    ASSERT_EQ(Query(intruder).size(), 1u);

    // The intruder's query peer is connected to the master server: it sends
    // the host's row id with its own cells, then asks for the row's removal.
    HostTablePlugin forger;
    intruder.link->GetQueryPeer().AddPlugin(&forger);
    const uint32_t rowId = uint32_t(host.link->GetHostIdentifier());
    TableCell name;
    name.SetText("Hijacked");
    const NamedTableCell cell{"Game name", kTableText, &name};
    const TableRequestHeader header = {0, 1, 0};
    EXPECT_TRUE(forger.UpdateRow(header, "race", nullptr, 1, true, rowId, &cell, 1, Loopback(master.port), false));
    EXPECT_TRUE(forger.RemoveRow("race", nullptr, rowId, Loopback(master.port), false));
    m_Network.RunFor(50);
    intruder.link->GetQueryPeer().RemovePlugin(&forger);

    const std::vector<HostData> hosts = Query(intruder);
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].gameName, "Fast lane");
}

TEST_F(MasterServerInterfaceTest, AFloodOfColumnsAndGameTypesLeavesAHostsRowWhole)
{
    SteppedMasterServer& master = StartMasterServer();
    Player& intruder = AddPlayer(master);
    Player& host = AddPlayer(master);
    Player& client = AddPlayer(master);
    LogCapture log;
    // The intruder's query peer is connected to the master server: it makes
    // a row of the game type and sends it 334 updates of 30 new columns each,
    // then rows of 40 game types of its own.
    ASSERT_TRUE(Query(intruder).empty());
    HostTablePlugin forger;
    intruder.link->GetQueryPeer().AddPlugin(&forger);
    const TableRequestHeader header = {0, 1, 0};
    TableCell value;
    value.SetNumber(1);
    for (int update = 0; update < 334; ++update)
    {
        std::vector<std::string> names;
        for (int i = 0; i < 30; ++i)
            names.push_back("c" + std::to_string(update) + "." + std::to_string(i));
        std::vector<NamedTableCell> cells;
        for (const std::string& name : names)
            cells.push_back({name.c_str(), kTableNumeric, &value});
        ASSERT_TRUE(forger.UpdateRow(header, "race", nullptr, 1, false, 0, cells.data(), int(cells.size()),
                                     Loopback(master.port), false));
        m_Network.Frame();
    }
    for (int type = 0; type < 40; ++type)
    {
        const std::string name = "flood-" + std::to_string(type);
        const NamedTableCell cell{"x", kTableNumeric, &value};
        ASSERT_TRUE(
            forger.UpdateRow(header, name.c_str(), nullptr, 1, false, 0, &cell, 1, Loopback(master.port), false));
    }
    m_Network.RunFor(200);
    intruder.link->GetQueryPeer().RemovePlugin(&forger);
    // The row took two updates' columns, a third would pass its bound; the
    // connection took game types up to its own.
    ASSERT_NE(master.server->FindTable("race"), nullptr);
    EXPECT_EQ(master.server->FindTable("race")->GetColumns().size(), 60u);
    static_assert(MasterServer::kMaxColumnsPerRow < 90);
    EXPECT_NE(master.server->FindTable("flood-14"), nullptr);
    EXPECT_EQ(master.server->FindTable("flood-15"), nullptr);

    // A real host's row is listed whole; the intruder's, lacking the host's
    // cells, is skipped as malformed.
    ASSERT_TRUE(RegisterHost(host));
    const std::vector<HostData> hosts = Query(client);
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(hosts[0].gameName, "Fast lane");
    EXPECT_EQ(hosts[0].port, host.manager->GetInternalPort());
    EXPECT_EQ(hosts[0].ip, (std::vector<std::string>{"192.0.2.2", "127.0.0.1"}));
    EXPECT_EQ(hosts[0].playerLimit, 5);

    // The intruder leaves and takes its columns and game types with it.
    intruder.link->GetQueryPeer().CloseConnection(Loopback(master.port), true, 0);
    ASSERT_TRUE(m_Network.RunUntil([&] { return master.server->FindTable("flood-0") == nullptr; }, 2000));
    ASSERT_NE(master.server->FindTable("race"), nullptr);
    EXPECT_EQ(master.server->FindTable("race")->GetColumns().size(), size_t(MasterServerInterface::kHostRowCells));
    EXPECT_EQ(Query(client).size(), 1u);
}

TEST_F(MasterServerInterfaceTest, AHostWhoseMasterServerClosedItsConnectionRegistersAgain)
{
    SteppedMasterServer& master = StartMasterServer();
    Player& host = AddPlayer(master);
    ASSERT_TRUE(RegisterHost(host));
    const PeerAddress hostAddress = Loopback(uint16_t(host.manager->GetInternalPort()));
    LogCapture log;
    host.manager->SetDebugLevel(1);
    master.peer->CloseConnection(hostAddress, true, 0);
    ASSERT_TRUE(m_Network.RunUntil([&] { return Count(host.messages, kRegistered) == 2; }, 500, 10));
    EXPECT_TRUE(log.Contains("Lost connection to master server, reconnecting and resending host info"));
    EXPECT_TRUE(host.link->IsRegistered());
    EXPECT_EQ(master.server->FindTable("race")->GetRows().size(), 1u);
    // The manager's players are untouched: the master server is none of them.
    EXPECT_FALSE(log.Contains("A client has disconnected"));
}

TEST_F(MasterServerInterfaceTest, QuittingStopsTheQueryPeerAndPutsEverySettingBack)
{
    SteppedMasterServer& master = StartMasterServer();
    Player& host = AddPlayer(master);
    Player& client = AddPlayer(master);
    ASSERT_TRUE(RegisterHost(host));
    ASSERT_EQ(Query(client).size(), 1u);
    client.link->SetUpdateRate(3);
    client.link->SetDedicatedServer(true);

    client.link->ShutdownOnQuit();
    EXPECT_FALSE(client.link->GetQueryPeer().IsRunning());
    EXPECT_TRUE(client.link->PollHostList().empty());
    EXPECT_EQ(client.link->GetUpdateRate(), 10);
    EXPECT_FALSE(client.link->GetDedicatedServer());
    EXPECT_EQ(client.link->GetGameType(), "");
    // The address is unset again: the default host comes back on first use.
    client.link->SetDefaultHost("127.0.0.3");
    EXPECT_EQ(client.link->GetMasterServerAddress(), (PeerAddress{Loopback(0).ip + (2u << 24), 23456}));
}

TEST_F(MasterServerInterfaceTest, RedirectsMoveHostUpdatesAndQueriesToTheNewMasterServer)
{
    SteppedMasterServer& target = StartMasterServer();
    MasterServerOptions options;
    options.redirect = true;
    options.redirectMaster = Loopback(target.port);
    options.redirectFacilitator = Loopback(50001);
    SteppedMasterServer& redirecting = StartMasterServer(options);
    Player& host = AddPlayer(redirecting);
    Player& client = AddPlayer(redirecting);

    LogCapture log;
    ASSERT_TRUE(RegisterHost(host));
    EXPECT_EQ(host.link->GetMasterServerAddress(), Loopback(target.port));
    EXPECT_EQ(redirecting.server->FindTable("race"), nullptr);
    ASSERT_NE(target.server->FindTable("race"), nullptr);

    const std::vector<HostData> hosts = Query(client);
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(client.link->GetMasterServerAddress(), Loopback(target.port));
    // The host's connection to the previous master server ends, and that is
    // no player leaving.
    m_Network.RunFor(200, 10);
    EXPECT_FALSE(log.Contains("A client has disconnected"));
    EXPECT_FALSE(log.Contains("Lost connection to master server"));
}

TEST_F(MasterServerInterfaceTest, RefusalsAndTheMasterServersTextAreLogged)
{
    struct Case
    {
        const char* what;
        MasterServerOptions options;
        const char* type;
        const char* logged;
    };
    MasterServerOptions password;
    password.password = "secret";
    MasterServerOptions text;
    text.message = "Welcome, racers";
    const Case cases[] = {
        {"unknown type", {}, "chess", "Unkown game type"},
        {"password", password, "race", "Incorrect master server password"},
        {"text", text, "race", "Message from master server: Welcome, racers"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SteppedMasterServer& master = StartMasterServer(c.options);
        Player& client = AddPlayer(master);
        LogCapture log;
        EXPECT_TRUE(Query(client, c.type).empty());
        EXPECT_TRUE(log.Contains(c.logged)) << log.GetText();
        EXPECT_TRUE(client.messages.empty());
    }
}

TEST_F(MasterServerInterfaceTest, RegistrationMistakesAreReportedAndTheStringsKept)
{
    SteppedMasterServer& master = StartMasterServer();
    Player& host = AddPlayer(master);
    struct Case
    {
        const char* type;
        const char* name;
        int event;
        const char* logged;
    };
    const Case cases[] = {
        {"", "Fast lane", 0, "Empty game type given during host registration, aborting"},
        {"race", "", 1, "Empty game name given during host registration, aborting"},
        {"race", "Fast lane", 2, "It's not possible to register a host until it is running."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.event);
        host.messages.clear();
        LogCapture log;
        host.link->RegisterHost(c.type, c.name, "open");
        EXPECT_EQ(host.messages, (Messages{{"OnMasterServerEvent", c.event}}));
        EXPECT_TRUE(log.Contains(c.logged)) << log.GetText();
    }
    // Not running yet: the strings wait for a later registration.
    EXPECT_EQ(host.link->GetGameType(), "race");
    EXPECT_EQ(host.link->GetGameName(), "Fast lane");
    EXPECT_FALSE(host.link->IsRegistered());
}

TEST_F(MasterServerInterfaceTest, ConnectionFailuresReachTheScriptsWithTheirCodes)
{
    // Nobody listens at the master server's address: both peers give up.
    SteppedMasterServer& master = StartMasterServer();
    Player& host = AddPlayer(master);
    Player& client = AddPlayer(master);
    const LogCapture failures;
    master.peer->Stop(0, 0);
    ASSERT_EQ(host.manager->InitializeServer(4, 0), 0);
    host.link->RegisterHost("race", "Fast lane", "");
    client.link->QueryHostList("race");
    const SentScriptMessage failed{"OnFailedToConnectToMasterServer", 14};
    ASSERT_TRUE(m_Network.RunUntil([&] { return Count(client.messages, failed) == 1; }, 200, 100));
    // The manager's own dispatch tells the scripts of the host's failure.
    ASSERT_TRUE(m_Network.RunUntil([&] { return Count(m_Network.Messages(*host.manager), failed) == 1; }, 200, 100));

    // The query peer runs without a slot in use now; a master server at its
    // own port cannot be connected to (-3). The manager's peer cannot connect
    // to its own port either (-5).
    const uint16_t queryPort = client.link->GetQueryPeer().GetLocalBinding(UnassignedAddress).port;
    client.link->SetMasterServerAddress(Loopback(queryPort));
    client.messages.clear();
    client.link->QueryHostList("race");
    EXPECT_EQ(client.messages, (Messages{{"OnFailedToConnectToMasterServer", -3}}));
    host.link->SetMasterServerAddress(Loopback(uint16_t(host.manager->GetInternalPort())));
    host.messages.clear();
    host.link->RegisterHost("race", "Fast lane", "");
    EXPECT_EQ(host.messages, (Messages{{"OnFailedToConnectToMasterServer", -5}}));
}

// While it lives, no file descriptor is left to open: the soft limit stands at
// the lowest free one.
class NoFreeDescriptors
{
public:
    NoFreeDescriptors()
    {
        getrlimit(RLIMIT_NOFILE, &m_Saved);
        const int lowest = dup(0);
        close(lowest);
        rlimit lowered = m_Saved;
        lowered.rlim_cur = rlim_t(lowest);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &m_Saved); }
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

private:
    rlimit m_Saved = {};
};

TEST_F(MasterServerInterfaceTest, AQueryPeerThatCannotStartIsReported)
{
    SteppedMasterServer& master = StartMasterServer();
    Player& client = AddPlayer(master);
    {
        const NoFreeDescriptors none;
        client.link->QueryHostList("race");
    }
    EXPECT_EQ(client.messages, (Messages{{"OnFailedToConnectToMasterServer", -2}}));
    EXPECT_FALSE(client.link->GetQueryPeer().IsRunning());
    // Nothing waits for the peer: the next query starts it.
    const LogCapture unknownType;
    EXPECT_TRUE(Query(client).empty());
    EXPECT_TRUE(client.link->GetQueryPeer().IsRunning());
}

TEST_F(MasterServerInterfaceTest, ABannedQueryIsToldSo)
{
    SteppedMasterServer& master = StartMasterServer();
    Player& client = AddPlayer(master);
    master.peer->Ban("127.0.0.1", 0);
    LogCapture log;
    client.link->QueryHostList("race");
    const SentScriptMessage banned{"OnFailedToConnectToMasterServer", 21};
    ASSERT_TRUE(m_Network.RunUntil([&] { return Count(client.messages, banned) == 1; }, 100, 10));
    EXPECT_TRUE(log.Contains("Temporarily banned from the master server"));
}

TEST_F(MasterServerInterfaceTest, TheQueryPeerStopsAfterTwentyIdleSecondsAndAQueryKeepsItAwake)
{
    SteppedMasterServer& master = StartMasterServer();
    Player& client = AddPlayer(master);
    const LogCapture unknownType;
    Query(client);
    TransportPeer& peer = client.link->GetQueryPeer();
    ASSERT_TRUE(peer.IsRunning());
    m_Network.RunFor(150, 100);
    // Asking again keeps it running, even while that query is ignored.
    client.link->QueryHostList("race");
    m_Network.RunFor(100, 100);
    EXPECT_TRUE(peer.IsRunning());
    m_Network.RunFor(120, 100);
    EXPECT_FALSE(peer.IsRunning());
}

// A host list in the table form: the eight host columns and one row per
// entry, each cell given as {empty?, value}.
struct RowSpec
{
    const char* name; // null: empty cell
    std::vector<uint8_t> ip;
    uint32_t port;
    const char* comment; // null: empty cell
};

std::vector<uint8_t> AddressSlots(std::initializer_list<const char*> addresses, size_t extra = 0)
{
    std::vector<uint8_t> bytes;
    for (const char* address : addresses)
    {
        uint8_t slot[16] = {};
        std::memcpy(slot, address, std::min<size_t>(std::strlen(address), sizeof(slot)));
        bytes.insert(bytes.end(), slot, slot + 16);
    }
    bytes.resize(bytes.size() + extra);
    return bytes;
}

std::vector<uint8_t> HostListReply(const std::vector<RowSpec>& rows)
{
    Table table = HostListTable();
    uint32_t id = 10;
    for (const RowSpec& entry : rows)
    {
        TableRow& row = *table.AddRow(id++);
        row[0].SetNumber(1);
        if (entry.name != nullptr)
            row[1].SetText(entry.name);
        row[2].SetNumber(3);
        row[3].SetNumber(8);
        row[4].SetNumber(0);
        if (!entry.ip.empty())
            row[5].SetBinary(entry.ip.data(), uint32_t(entry.ip.size()));
        row[6].SetNumber(entry.port);
        if (entry.comment != nullptr)
            row[7].SetText(entry.comment);
    }
    BitBuffer stream;
    stream.Write(uint8_t(MsgHostList));
    table.Write(stream);
    return {stream.GetData(), stream.GetData() + stream.GetBytesUsed()};
}

TEST_F(MasterServerInterfaceTest, MalformedRowsAreSkippedAndTheOthersDelivered)
{
    std::vector<uint8_t> reply;
    SteppedMasterServer* master = nullptr;
    master =
        &StartMasterServer({},
                           [&](TransportPacket& packet)
                           {
                               if (packet.data[0] == MsgTableQuery)
                                   master->peer->SendBytes(reply.data(), int(reply.size()), SendPriority::High,
                                                           SendReliability::ReliableOrdered, 0, packet.sender, false);
                           });
    Player& client = AddPlayer(*master);
    // Texts are coded once a peer holds the text coder.
    reply = HostListReply({
        {"Alpha", AddressSlots({"10.0.0.1", "10.0.0.2"}), 7000, "first"},
        {"No port", AddressSlots({"10.0.0.3"}), 0, "x"},
        {"No address", {}, 7001, "x"},
        {nullptr, AddressSlots({"10.0.0.4"}), 7002, "no name"},
        {"Odd size", AddressSlots({"10.0.0.5"}, 3), 7003, nullptr},
        {"Beta", AddressSlots({"10.0.0.6", ""}), 7004, ""},
    });
    LogCapture log;
    client.link->QueryHostList("race");
    ASSERT_TRUE(m_Network.RunUntil([&] { return Count(client.messages, kHostListed) == 3; }, 2000));
    m_Network.RunFor(20);

    const std::vector<HostData> hosts = client.link->PollHostList();
    ASSERT_EQ(hosts.size(), 3u);
    EXPECT_EQ(hosts[0].gameName, "Alpha");
    EXPECT_EQ(hosts[0].ip, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(hosts[0].port, 7000);
    EXPECT_TRUE(hosts[0].useNat);
    EXPECT_EQ(hosts[0].connectedPlayers, 3);
    EXPECT_EQ(hosts[0].playerLimit, 8);
    EXPECT_EQ(hosts[1].gameName, "Odd size");
    EXPECT_TRUE(hosts[1].ip.empty());
    EXPECT_EQ(hosts[1].comment, "");
    EXPECT_EQ(hosts[2].gameName, "Beta");
    EXPECT_EQ(hosts[2].ip, (std::vector<std::string>{"10.0.0.6"}));
    EXPECT_EQ(client.messages, (Messages{kHostListed, kHostListed, kHostListed}));

    const std::string text = log.GetText();
    size_t malformed = 0;
    for (size_t at = text.find("Received malformed data in the host list"); at != std::string::npos;
         at = text.find("Received malformed data in the host list", at + 1))
        ++malformed;
    EXPECT_EQ(malformed, 3u);
    EXPECT_TRUE(log.Contains("Malformed data inside IP information packet. Size was 19"));
}
} // namespace
