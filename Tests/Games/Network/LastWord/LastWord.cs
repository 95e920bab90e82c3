using System.Collections.Generic;
using KorvaEngine;

// Players 1 and 2 join player 0. Player 1 then calls "Over" on everyone;
// its handler first calls "Score" on everyone, then leaves the game. The
// server and player 2 must hear "Over" and then "Score", and the server
// then ends the game for player 2 the same way.
public class LastWord : MonoBehaviour
{
    List<string> heard = new List<string>();
    int joined;

    void Start()
    {
        Players.CallsOnly(networkView);
        Players.ServeOrJoin(4);
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        if (++joined == 2)
            networkView.RPC("Begin", RPCMode.Others);
    }

    [RPC]
    void Begin()
    {
        if (Players.Index == 1)
            networkView.RPC("Over", RPCMode.All, "player 1");
    }

    [RPC]
    void Over(string by)
    {
        heard.Add("over by " + by);
        if (by == "player " + Players.Index || (by == "the server" && Network.isServer))
        {
            networkView.RPC("Score", RPCMode.All, by);
            if (Network.isServer)
                Application.Quit();
            else
            {
                Network.Disconnect(200);
                Application.Quit();
            }
            return;
        }
    }

    [RPC]
    void Score(string by)
    {
        heard.Add("score by " + by);
        if (by != "player 1")
            return;
        string order = string.Join(", ", heard.ToArray());
        Check.That("last-word-heard-in-order", order == "over by player 1, score by player 1",
                   "player " + Players.Index + " heard " + order);
        if (Network.isServer)
            networkView.RPC("Over", RPCMode.All, "the server");
    }

    void OnDisconnectedFromServer(NetworkDisconnection info)
    {
        if (Players.Index == 2)
        {
            Check.That("server-ended-the-game", heard.Contains("over by the server"), "heard " +
                       string.Join(", ", heard.ToArray()));
            Application.Quit();
        }
    }
}
