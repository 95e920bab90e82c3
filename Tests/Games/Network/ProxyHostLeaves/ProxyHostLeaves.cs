using KorvaEngine;

// Player 0 serves through the relay proxy and player 1 joins through it.
// Once player 1 says hello the host leaves. Player 1 must hear it once,
// find itself disconnected with no connections then, and still be so a
// second later.
public class ProxyHostLeaves : MonoBehaviour
{
    int told;

    void Start()
    {
        Players.CallsOnly(networkView);
        Players.UseProxy();
        if (Players.Index == 0)
            Network.InitializeServer(4, 0);
        else
            Network.Connect("127.0.0.1", Players.ServerPort);
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        Players.AnnounceServer(player.port);
    }

    void OnConnectedToServer()
    {
        networkView.RPC("Hello", RPCMode.Server);
    }

    [RPC]
    void Hello()
    {
        Network.Disconnect(200);
        Application.Quit();
    }

    void OnDisconnectedFromServer(NetworkDisconnection info)
    {
        if (Players.Index == 0)
            return;
        if (++told > 1)
            return;
        Check.That("client-told-host-left",
                   info == NetworkDisconnection.Closed && Network.peerType == (int)NetworkPeerType.Disconnected &&
                   Network.connections.Length == 0,
                   "got " + info + " as " + (NetworkPeerType)Network.peerType + " with " + Network.connections.Length +
                   " connections");
        Later.Call(1.0f, () =>
        {
            Check.That("told-once", told == 1 && !Network.isClient, "told " + told + " times, client " + Network.isClient);
            Application.Quit();
        });
    }
}
