using System.Collections.Generic;
using KorvaEngine;

// Player 0 serves behind a password. Player 1 first tries a list of
// addresses on a port where nothing serves, then the server's port with a
// wrong password, then with the right one.
public class ManyAddresses : MonoBehaviour
{
    const string kPassword = "all of them";
    static readonly string[] kAddresses = { "127.0.0.3", "127.0.0.1" };

    List<NetworkConnectionError> failures = new List<NetworkConnectionError>();

    void Start()
    {
        Players.CallsOnly(networkView);
        if (Players.Index == 0)
        {
            Network.incomingPassword = kPassword;
            Network.InitializeServer(4, 0);
            Players.AnnounceServer();
        }
        else
        {
            // Port 9 (discard): nothing of this game answers there.
            Network.Connect(kAddresses, 9);
        }
    }

    void OnFailedToConnect(NetworkConnectionError error)
    {
        failures.Add(error);
        if (failures.Count == 1)
        {
            Check.That("nobody-answers", error == NetworkConnectionError.NoAnswerFromAddresses, "got " + error);
            Network.Connect(kAddresses, Players.ServerPort, "a guess");
        }
        else if (failures.Count == 2)
        {
            Check.That("guess-refused", error == NetworkConnectionError.WrongPassword, "got " + error);
            Network.Connect(kAddresses, Players.ServerPort, kPassword);
        }
        else
        {
            Check.Fail("joined-by-list", "got " + error);
            Application.Quit();
        }
    }

    void OnConnectedToServer()
    {
        Check.That("joined-by-list", failures.Count == 2, "joined after " + failures.Count + " failures");
        networkView.RPC("Leave", RPCMode.All);
    }

    [RPC]
    void Leave()
    {
        if (Network.isClient)
            Network.Disconnect(200);
        Application.Quit();
    }
}
