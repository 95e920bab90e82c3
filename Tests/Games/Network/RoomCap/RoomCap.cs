using System.Collections.Generic;
using KorvaEngine;

// Player 0 serves four but caps its room at one. Player 1 joins first
// (player 2's password is not taken until then); player 2 tries every few
// tenths of a second and must stay out until, two seconds later, the
// server raises the cap to two. The server then caps the room at the
// players it has.
public class RoomCap : MonoBehaviour
{
    List<NetworkConnectionError> refusals = new List<NetworkConnectionError>();
    int left;

    void Start()
    {
        Players.CallsOnly(networkView);
        if (Players.Index == 0)
        {
            Network.incomingPassword = "player 1";
            Network.InitializeServer(4, 0);
            Network.maxConnections = 1;
            Check.That("cap-lowered", Network.maxConnections == 1, "the cap reads " + Network.maxConnections);
            Players.AnnounceServer();
        }
        else
        {
            Connect();
        }
    }

    void Connect()
    {
        Network.Connect("127.0.0.1", Players.ServerPort, "player " + Players.Index);
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        if (player.ToString() == "1")
        {
            Network.incomingPassword = "player 2";
            Later.Call(2.0f, () => Network.maxConnections = 2);
            return;
        }
        Check.That("full-room-turns-away", Network.maxConnections == 2,
                   "player " + player + " joined while the cap was " + Network.maxConnections);
        Network.maxConnections = -1;
        Check.That("cap-at-players-there", Network.maxConnections == 2 && Network.connections.Length == 2,
                   "the cap reads " + Network.maxConnections + " with " + Network.connections.Length + " players");
        networkView.RPC("Leave", RPCMode.Others);
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        refusals.Add(error);
        if (refusals.Count < 60)
            Later.Call(0.2f, Connect);
        else
            Check.Fail("full-room-turns-away", "never got in: " + error);
    }

    [RPC]
    void Leave()
    {
        Network.Disconnect(200);
        Application.Quit();
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        if (++left == 2)
            Application.Quit();
    }
}
