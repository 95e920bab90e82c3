using KorvaEngine;

// Player 1 joins and closes its connection to the server without a
// notification. It must be told it left, be disconnected with no
// connections, and be able to join again; the server must see it go (once
// it stops answering) and come back.
public class ClientHangsUp : MonoBehaviour
{
    int told;
    int joins;
    int left;

    void Start()
    {
        Players.CallsOnly(networkView);
        Players.ServeOrJoin(4);
    }

    void OnConnectedToServer()
    {
        if (++joins == 1)
        {
            Network.CloseConnection(Network.connections[0], false);
            Later.Call(0.5f, () =>
            {
                Check.That("hung-up-client-disconnected",
                           told == 1 && !Network.isClient && Network.connections.Length == 0,
                           "told " + told + " times, client " + Network.isClient + " with " +
                           Network.connections.Length + " connections");
                Network.Connect("127.0.0.1", Players.ServerPort);
            });
            return;
        }
        networkView.RPC("Back", RPCMode.Server);
    }

    void OnDisconnectedFromServer(NetworkDisconnection info)
    {
        if (Players.Index == 1)
            ++told;
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        ++left;
    }

    int looks;

    // The old connection goes by its time-out: look until it has.
    [RPC]
    void Back()
    {
        if (left == 0 && ++looks < 60)
        {
            Later.Call(0.5f, Back);
            return;
        }
        Check.That("server-sees-hang-up", left == 1 && Network.connections.Length == 1,
                   left + " players left, " + Network.connections.Length + " connections");
        networkView.RPC("Leave", RPCMode.Others);
    }

    [RPC]
    void Leave()
    {
        Network.Disconnect(200);
        Application.Quit();
    }

    void Update()
    {
        if (Network.isServer && left == 2)
            Application.Quit();
    }
}
