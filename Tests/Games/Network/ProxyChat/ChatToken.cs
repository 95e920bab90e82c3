using KorvaEngine;

// The token player 1 makes: on the server its making must read as just now.
public class ChatToken : MonoBehaviour
{
    void OnNetworkInstantiate(NetworkMessageInfo info)
    {
        if (Network.isServer)
            ProxyChat.OnOwnClock("made-on-server-clock", info, false);
    }
}
