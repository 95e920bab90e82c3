using System.Collections.Generic;
using KorvaEngine;

// Player 0 serves through the relay proxy and pins a line for everyone.
// Player 1 pins "taken back", removes its own pinned calls, then pins
// "kept". Player 2 joins late and must read exactly the server's line and
// "kept". How fast each copy starts is up to the machine: a player 2 that
// joins before the server has "kept" would hear player 1's lines as they
// are said, so the server sends it away to come back a little later.
public class Board : MonoBehaviour
{
    const float kLateJoinSeconds = 3.0f;
    const float kComeBackSeconds = 0.5f;

    List<string> lines = new List<string>();
    bool connecting;
    int readTries;
    int left;
    bool readerLetIn;

    void Start()
    {
        Players.CallsOnly(networkView);
        Players.UseProxy();
        if (Players.Index == 0)
            Network.InitializeServer(4, 0);
        else if (Players.Index == 1)
            Network.Connect("127.0.0.1", Players.ServerPort);
    }

    void Update()
    {
        // Five ids every fiftieth of a second of real time.
        if (takingIDs && Time.realtimeSinceStartup - tookAt > 0.05f)
        {
            tookAt = Time.realtimeSinceStartup;
            TakeViewIDs();
        }
        if (Players.Index == 2 && !connecting && Time.realtimeSinceStartup > kLateJoinSeconds)
            Join();
    }

    void Join()
    {
        connecting = true;
        Network.Connect("127.0.0.1", Players.ServerPort);
    }

    void OnServerInitialized(NetworkPlayer player)
    {
        networkView.RPC("Pin", RPCMode.OthersBuffered, "from the server");
        Players.AnnounceServer(player.port);
    }

    void OnConnectedToServer()
    {
        if (Players.Index != 1)
        {
            lines.Clear();
            networkView.RPC("Hello", RPCMode.Server, Players.Index);
            return;
        }
        networkView.RPC("Pin", RPCMode.OthersBuffered, "taken back");
        Network.RemoveRPCs(Network.player);
        networkView.RPC("Pin", RPCMode.OthersBuffered, "kept");
        // Stays until player 2 has read the board, taking view ids meanwhile:
        // more than its first batches hold, so it must ask for more.
        takingIDs = true;
    }

    // On the server: the players who joined once player 1's lines were all
    // kept, who heard none of them said.
    List<NetworkPlayer> joinedAfterKept = new List<NetworkPlayer>();

    void OnPlayerConnected(NetworkPlayer player)
    {
        if (lines.Contains("kept"))
            joinedAfterKept.Add(player);
    }

    // The late reader is let in if it joined after that, its buffered calls
    // coming before the answer.
    [RPC]
    void Hello(int index, NetworkMessageInfo info)
    {
        if (!joinedAfterKept.Contains(info.sender))
        {
            networkView.RPC("ComeBack", info.sender);
            return;
        }
        readerLetIn = true;
        networkView.RPC("ReadNow", info.sender);
    }

    [RPC]
    void ComeBack()
    {
        Network.Disconnect(200);
        Later.Call(kComeBackSeconds, Join);
    }

    [RPC]
    void ReadNow()
    {
        Read();
    }

    bool takingIDs;
    float tookAt;

    List<string> viewIDs = new List<string>();

    void TakeViewIDs()
    {
        for (int i = 0; i < 5 && viewIDs.Count < 250; ++i)
        {
            NetworkViewID id = Network.AllocateViewID();
            if (id == NetworkViewID.unassigned || viewIDs.Contains(id.ToString()))
            {
                Check.Fail("view-ids-through-the-proxy", "view id " + viewIDs.Count + " was " + id);
                takingIDs = false;
                break;
            }
            viewIDs.Add(id.ToString());
        }
        if (viewIDs.Count == 250)
        {
            Check.Ok("view-ids-through-the-proxy");
            takingIDs = false;
        }
        if (!takingIDs && toldToGo)
            Go();
    }

    // Player 1 goes once player 2 has read the board and it has taken its
    // ids, in whichever order the two end.
    bool toldToGo;

    [RPC]
    void Pin(string line)
    {
        lines.Add(line);
    }

    // The buffered calls come in the order they were kept, ahead of the
    // server's answer: once "kept" is here, so is every line kept before it.
    void Read()
    {
        if (!lines.Contains("kept") && ++readTries < 20)
        {
            Later.Call(0.5f, Read);
            return;
        }
        lines.Sort();
        string read = string.Join(", ", lines.ToArray());
        Check.That("late-reader-sees-kept-lines", read == "from the server, kept", "read " + read);
        Network.Disconnect(200);
        Application.Quit();
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        // A reader sent away to come back later is not leaving.
        if (!readerLetIn)
            return;
        // Player 2 has read the board: player 1 may go.
        if (++left == 1)
            networkView.RPC("Go", RPCMode.Others);
        else
            Application.Quit();
    }

    [RPC]
    void Go()
    {
        toldToGo = true;
        if (takingIDs)
            return;
        Network.Disconnect(200);
        Application.Quit();
    }
}
