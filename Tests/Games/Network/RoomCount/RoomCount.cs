using KorvaEngine;

// Player 0 hosts and registers its room, named "A", updating it every
// second; player 1 joins it. Player 2 lists the rooms until the room shows both players
// (the host counts itself), then joins to end the game.
public class RoomCount : MonoBehaviour
{
    const string kGameType = "KorvaSuiteRoomCount";

    int requests;
    string last = "";
    int port;

    void Start()
    {
        Players.CallsOnly(networkView);
        MasterServer.ipAddress = "127.0.0.1";
        MasterServer.port = Players.ServicePort("master");
        MasterServer.updateRate = 1;
        if (Players.Index == 0)
            Network.InitializeServer(4, 0);
        else if (Players.Index == 1)
            Network.Connect("127.0.0.1", Players.ServerPort);
        else
            Ask();
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        MasterServer.RegisterHost(kGameType, "A", "");
    }

    void OnMasterServerEvent(MasterServerEvent e)
    {
        if (Players.Index == 0 && e == MasterServerEvent.Registered)
            Players.AnnounceServer();
    }

    void Ask()
    {
        ++requests;
        MasterServer.ClearHostList();
        MasterServer.RequestHostList(kGameType);
        Later.Call(0.5f, Look);
    }

    void Look()
    {
        HostData[] rooms = MasterServer.PollHostList();
        if (rooms.Length == 1)
        {
            last = rooms[0].connectedPlayers + " of " + rooms[0].playerLimit;
            port = rooms[0].port;
        }
        if (last != "2 of 5" && requests < 40)
        {
            Ask();
            return;
        }
        Check.That("room-counts-its-players", last == "2 of 5", "the room lists " + last);
        Network.Connect("127.0.0.1", port);
    }

    void OnConnectedToServer()
    {
        if (Players.Index == 2)
            networkView.RPC("End", RPCMode.Others);
    }

    [RPC]
    void End()
    {
        if (Network.isServer)
            return;
        Network.Disconnect(200);
        Application.Quit();
    }

    int left;

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        if (++left == 1)
            networkView.RPC("End", RPCMode.Others);
        if (left == 2)
            Application.Quit();
    }
}
