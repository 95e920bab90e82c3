using KorvaEngine;

// Player 1 joins and keeps calling the server; the server closes its
// connection without a notification, and must hear it leave with no
// connection left, and run none of its calls after that. Player 1 must be
// told the connection was lost.
public class SilentKick : MonoBehaviour
{
    bool dropped;
    bool gone;
    int callsAfterLeaving;

    void Start()
    {
        Players.CallsOnly(networkView);
        Players.ServeOrJoin(4);
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        Later.Call(0.5f, () =>
        {
            dropped = true;
            Network.CloseConnection(player, false);
        });
        Later.Call(10.0f, () =>
        {
            Check.That("server-lets-dropped-player-go", gone, "the server never heard the dropped player leave");
            Application.Quit();
        });
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        gone = true;
        Check.That("server-lets-dropped-player-go", dropped, "player " + player + " left before it was dropped");
        Later.Call(1.0f, () =>
        {
            Check.That("nothing-left-of-dropped-player", Network.connections.Length == 0 && callsAfterLeaving == 0,
                       Network.connections.Length + " connections; " + callsAfterLeaving + " calls ran after it left");
            Application.Quit();
        });
    }

    void OnConnectedToServer()
    {
        Tick();
    }

    void Tick()
    {
        if (!Network.isClient)
            return;
        networkView.RPC("Ping", RPCMode.Server);
        Later.Call(0.1f, Tick);
    }

    [RPC]
    void Ping()
    {
        if (gone)
            ++callsAfterLeaving;
    }

    // The server may be gone by then: the connection is lost either way.
    void OnDisconnectedFromServer(NetworkDisconnection info)
    {
        if (Players.Index == 0)
            return;
        Check.That("dropped-player-loses-server", info == NetworkDisconnection.Lost, "got " + info);
        Application.Quit();
    }
}
