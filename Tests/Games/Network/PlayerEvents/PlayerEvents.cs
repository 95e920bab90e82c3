using KorvaEngine;

// Player 0 serves behind a password and checks the players its messages
// name; player 1 first gives the wrong password, then the right one, and
// leaves. Each handler takes the type its message hands over.
public class PlayerEvents : MonoBehaviour
{
    const string kPassword = "open sesame";

    bool joined;

    void Start()
    {
        if (Players.Index == 0)
        {
            Network.incomingPassword = kPassword;
            int result = Network.InitializeServer(4, 0);
            Check.That("server-started", result == 0, "InitializeServer gave " + result);
            // Registration needs a game type: refused at once, without a
            // master server.
            MasterServer.RegisterHost("", "Events", "");
        }
        else
        {
            Network.Connect("127.0.0.1", Players.ServerPort, "a guess");
        }
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        Check.That("server-initialized", player == Network.player && player.ToString() == "0",
                   "the server is " + player + ", its own player " + Network.player);
        Players.AnnounceServer();
    }

    void OnMasterServerEvent(MasterServerEvent e)
    {
        Check.That("registration-refused", e == MasterServerEvent.EmptyGameType, "got " + e);
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        Check.That("player-connected", player.ToString() == "1" && player.ipAddress == "127.0.0.1",
                   "player " + player + " at " + player.ipAddress);
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        Check.That("player-disconnected", player.ToString() == "1", "player " + player);
        Application.Quit();
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        if (!Check.That("wrong-password", error == NetworkConnectionError.WrongPassword, "got " + error))
        {
            Application.Quit();
            return;
        }
        Network.Connect("127.0.0.1", Players.ServerPort, kPassword);
    }

    void OnConnectedToServer()
    {
        joined = true;
        Check.That("joined", Network.player.ToString() == "1", "joined as player " + Network.player);
        Network.Disconnect(200);
    }

    // The server hears it too as it shuts down.
    void OnDisconnectedFromServer(NetworkDisconnection info)
    {
        if (Players.Index == 0)
            return;
        Check.That("left", joined && info == NetworkDisconnection.Closed, "got " + info);
        Application.Quit();
    }
}
