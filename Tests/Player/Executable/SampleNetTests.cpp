// Two copies of the sample game meet over loopback: one runs as a server,
// the other joins it, sees the server's cube move, brings its avatar to both
// and each tints the other's pedestal through a script call, as
// KORVA_SAMPLE_NET asks (Tools/SampleGame/Scripts/SampleNet.cs); with
// KORVA_SAMPLE_MASTER the client finds the server through our master server.
#include "Tests/Player/Executable/PlayerProcess.h"
#include "Tests/Support/Sockets/ServiceProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{
// The port the server's log names, 0 when it names none.
int ListeningPort(const std::string& log)
{
    const std::string marker = "SampleNet: server listening on port ";
    const size_t at = log.find(marker);
    return at != std::string::npos ? std::atoi(log.c_str() + at + marker.size()) : 0;
}

// The angles at which the client logged the server's cube, in log order.
std::vector<double> CubeAngles(const std::string& log)
{
    const std::string marker = "SampleNet: cube at ";
    std::vector<double> angles;
    for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1))
        angles.push_back(std::strtod(log.c_str() + at + marker.size(), nullptr));
    return angles;
}

// Starts a sample copy with these settings of its network script.
void StartCopy(PlayerProcess& copy, const std::string& net, const std::optional<std::string>& master)
{
    copy.LinkWholeSample();
    ScopedEnvironment netSetting("KORVA_SAMPLE_NET", net.c_str());
    std::optional<ScopedEnvironment> masterSetting;
    if (master)
        masterSetting.emplace("KORVA_SAMPLE_MASTER", master->c_str());
    copy.Start();
}

// Waits for both copies to end and checks from their logs that they met:
// the client saw the server's cube move forward along its circle, the
// avatar it made arrived on both, and each saw the other's colour.
void ExpectTheyMet(PlayerProcess& server, PlayerProcess& client)
{
    // The client leaves once it has both the server's colour and word that
    // its own arrived and has seen the cube move ten times; the server quits
    // when it has gone.
    EXPECT_EQ(client.Wait(), 0) << client.ReadLog() << client.ReadStandardError();
    EXPECT_EQ(server.Wait(), 0) << server.ReadLog() << server.ReadStandardError();
    const std::string clientLog = client.ReadLog();
    const std::string serverLog = server.ReadLog();
    EXPECT_NE(clientLog.find("SampleNet: joined as player 1"), std::string::npos) << clientLog;
    EXPECT_NE(clientLog.find("SampleNet: player 0 set the colour to 1 0.35 0.2"), std::string::npos) << clientLog;
    EXPECT_NE(clientLog.find("SampleNet: the server saw the colour"), std::string::npos) << clientLog;
    EXPECT_NE(serverLog.find("SampleNet: player 1 set the colour to 0.2 0.45 1"), std::string::npos) << serverLog;
    EXPECT_NE(serverLog.find("SampleNet: the client has left"), std::string::npos) << serverLog;
    EXPECT_EQ(clientLog.find("SampleNet: gave up"), std::string::npos) << clientLog;
    EXPECT_EQ(serverLog.find("SampleNet: gave up"), std::string::npos) << serverLog;
    // The avatar the client made is its own there and the client's on the
    // server.
    EXPECT_NE(clientLog.find("SampleAvatar: mine"), std::string::npos) << clientLog;
    EXPECT_NE(serverLog.find("SampleAvatar: made by player 1"), std::string::npos) << serverLog;
    // The cube's poses arrive in the order the server moved it: each a step
    // forward along its circle, less than half a turn (the angle wraps from
    // 180 to -180 degrees).
    const std::vector<double> angles = CubeAngles(clientLog);
    ASSERT_GE(angles.size(), 10u) << clientLog;
    for (size_t i = 1; i < angles.size(); ++i)
    {
        double step = angles[i] - angles[i - 1];
        if (step < -180.0)
            step += 360.0;
        EXPECT_GT(step, 0.0) << "move " << i << " of\n" << clientLog;
        EXPECT_LT(step, 180.0) << "move " << i << " of\n" << clientLog;
    }
}

TEST(SampleNetTest, TwoCopiesMeetSeeTheServersCubeMoveMakeTheAvatarAndEachSetsTheOthersColour)
{
    PlayerProcess server;
    // A free port, which the server tells in its log: nothing here guesses
    // one.
    StartCopy(server, "server:0", std::nullopt);
    ASSERT_TRUE(server.WaitForLogText("SampleNet: server listening on port ")) << server.ReadLog();
    const int port = ListeningPort(server.ReadLog());
    ASSERT_GT(port, 0) << server.ReadLog();

    PlayerProcess client;
    StartCopy(client, "client:127.0.0.1:" + std::to_string(port), std::nullopt);
    ExpectTheyMet(server, client);
}

TEST(SampleNetTest, AClientFindsTheServerThroughTheMasterServersHostList)
{
    ServiceProcess masterServer(KORVA_MASTER_SERVER_PATH, "korva-master-server", {"--port", "0"});
    const PeerAddress listening = masterServer.WaitUntilListening();
    ASSERT_NE(listening, UnassignedAddress) << "korva-master-server did not start";
    const std::string master = "127.0.0.1:" + std::to_string(listening.port);

    PlayerProcess server;
    StartCopy(server, "server:0", master);
    ASSERT_TRUE(server.WaitForLogText("SampleNet: server listening on port ")) << server.ReadLog();
    PlayerProcess client;
    StartCopy(client, "client:master", master);
    ExpectTheyMet(server, client);
    EXPECT_NE(client.ReadLog().find("SampleNet: the master server lists \"Sample server\" on port " +
                                    std::to_string(ListeningPort(server.ReadLog()))),
              std::string::npos)
        << client.ReadLog();
    EXPECT_EQ(masterServer.Stop(), 0);
}
} // namespace
