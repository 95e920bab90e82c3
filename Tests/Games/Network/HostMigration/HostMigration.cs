using KorvaEngine;

// Player 0 hosts first. Player 1 tells it the port it is bound to; once both
// clients are there the host names player 1 the next host, each client
// makes a marker, and the host leaves. Player 1 then serves on that port,
// player 2 joins it there, and each makes a marker again on the new server.
public class HostMigration : MonoBehaviour
{
    public GameObject marker;

    int nextHostPort;
    bool secondRound;
    int joined;
    int joinAttempts;

    void Start()
    {
        Players.CallsOnly(networkView);
        Players.ServeOrJoin(4);
    }

    void OnConnectedToServer()
    {
        Network.Instantiate(marker, new Vector3(Players.Index, secondRound ? 1 : 0, 0), Quaternion.identity, 0);
        if (!secondRound && Players.Index == 1)
            networkView.RPC("MyPort", RPCMode.Server, Network.player.port);
    }

    [RPC]
    void MyPort(int port, NetworkMessageInfo info)
    {
        nextHostPort = port;
        LeaveWhenReady();
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        ++joined;
        if (secondRound)
        {
            Check.That("took-over", Network.isServer && player.ToString() == "1",
                       "the new server sees player " + player);
            networkView.RPC("Welcome", player, "from the new host");
            return;
        }
        LeaveWhenReady();
    }

    void LeaveWhenReady()
    {
        if (joined < 2 || nextHostPort == 0)
            return;
        networkView.RPC("NextHost", RPCMode.Others, nextHostPort);
        // Once the call is on its way.
        Later.Call(1.0f, Leave);
    }

    void Leave()
    {
        Network.Disconnect(200);
        Application.Quit();
    }

    [RPC]
    void NextHost(int port)
    {
        nextHostPort = port;
    }

    void OnDisconnectedFromServer(NetworkDisconnection info)
    {
        if (Players.Index == 0 || secondRound)
            return;
        secondRound = true;
        // The old session's objects are no part of the new one.
        Marker.DestroyAll();
        Check.That("host-left", info == NetworkDisconnection.Closed && nextHostPort > 0,
                   "got " + info + " with the next host on port " + nextHostPort);
        if (Players.Index == 1)
        {
            int result = Network.InitializeServer(4, nextHostPort);
            Check.That("serving-again", result == 0 && Network.player.port == nextHostPort,
                       "InitializeServer on " + nextHostPort + " gave " + result);
            Network.Instantiate(marker, new Vector3(Players.Index, 1, 0), Quaternion.identity, 0);
        }
        else
        {
            JoinNewHost();
        }
    }

    void JoinNewHost()
    {
        Network.Connect("127.0.0.1", nextHostPort);
    }

    // Until the new host has heard the old one leave, its port still
    // belongs to its client, which takes no players: ask again.
    void OnFailedToConnect(NetworkConnectionError error)
    {
        if (++joinAttempts < 10)
        {
            Later.Call(0.5f, JoinNewHost);
            return;
        }
        Check.Fail("welcomed", "could not join the new host: " + error);
        Application.Quit();
    }

    [RPC]
    void Welcome(string text, NetworkMessageInfo info)
    {
        Check.That("welcomed", secondRound && info.sender.ToString() == "0", "from " + info.sender + ": " + text);
        CheckMarkers();
        Later.Call(1.0f, Leave);
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        if (secondRound)
        {
            CheckMarkers();
            Application.Quit();
        }
    }

    // Both players' markers of the new session, made there.
    static void CheckMarkers()
    {
        Check.That("markers-of-round-two", Marker.Count(1) == 2 && Marker.Count(0) == 0,
                   Marker.Count(1) + " markers of round two and " + Marker.Count(0) + " of round one");
    }
}
