using KorvaEngine;

// Player 0 serves through the relay proxy and passes on what each client
// says; players 1 and 2 join through the proxy, say hello, read every line
// and leave once they have both. Player 1 also makes a token on every
// player. Every message's time stamp must read on the receiver's own clock:
// the server waits four seconds before it lets the clients start, so their
// clocks run that far behind its own, and a stamp left on the sender's clock
// reads seconds old on the server and seconds ahead on a client.
public class ProxyChat : MonoBehaviour
{
    public GameObject token;

    const float kClockHeadStart = 4.0f;
    // Loopback and two hops through the proxy, and a frame of each side on a
    // busy machine: well below the head start.
    const double kTransitSeconds = 1.5;

    int relayPort;
    bool announced;
    int linesRead;
    int playersLeft;

    void Start()
    {
        Players.UseProxy();
        if (Players.Index == 0)
            Network.InitializeServer(4, 0);
        else
            Network.Connect("127.0.0.1", Players.ServerPort);
    }

    void Update()
    {
        if (relayPort > 0 && !announced && Time.realtimeSinceStartup > kClockHeadStart)
        {
            announced = true;
            Players.AnnounceServer(relayPort);
        }
    }

    // -2: the proxy gave this server a relay port.
    void OnServerInitialized(NetworkPlayer player)
    {
        relayPort = player.port;
        Check.That("relay-port", player.ToString() == "-2" && relayPort > 0,
                   "server " + player + " on relay port " + relayPort);
    }

    void OnConnectedToServer()
    {
        networkView.RPC("Say", RPCMode.Server, "hello from " + Network.player);
        if (Players.Index == 1)
            Network.Instantiate(token, new Vector3(1, 2, 3), Quaternion.identity, 0);
    }

    // A buffered line a client gets as it joins is stamped when the server
    // sends it there, and may read from before the client's clock began
    // (that clock starts as the client joins): for those only a stamp from
    // the future is wrong.
    public static bool OnOwnClock(string check, NetworkMessageInfo info, bool mayBeBuffered)
    {
        double age = Network.time - info.timestamp;
        return Check.That(check, age >= -kTransitSeconds && (mayBeBuffered || age <= kTransitSeconds),
                          "sent at " + info.timestamp + " s, read at " + Network.time + " s");
    }

    [RPC]
    void Say(string text, NetworkMessageInfo info)
    {
        OnOwnClock("said-on-server-clock", info, false);
        networkView.RPC("Said", RPCMode.AllBuffered, info.sender + ": " + text);
    }

    [RPC]
    void Said(string line, NetworkMessageInfo info)
    {
        if (Network.isServer)
            return;
        OnOwnClock("heard-on-client-clock", info, true);
        Debug.Log("ProxyChat: " + line);
        if (++linesRead < 2)
            return;
        Check.Ok("chat-read");
        Network.Disconnect(200);
        Application.Quit();
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        if (++playersLeft < 2)
            return;
        Check.Ok("players-left");
        Application.Quit();
    }
}
