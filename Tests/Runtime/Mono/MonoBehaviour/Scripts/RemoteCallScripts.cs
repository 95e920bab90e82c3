using KorvaEngine;

// Script methods other peers may call are the ones marked [RPC], in the
// script class and in its script bases.
public class RemoteCallsBase : MonoBehaviour
{
    [RPC]
    void FromBase()
    {
    }
}

public class RemoteCalls : RemoteCallsBase
{
    [RPC]
    void Greet()
    {
    }

    [RPC]
    void Shout(string text)
    {
    }

    void NotCalledRemotely()
    {
    }

    [RPC]
    static void StaticIsNoScriptMethod()
    {
    }
}
