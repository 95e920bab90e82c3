using System;
using KorvaEngine;

// Two copies of the sample meet over the network. With the environment
// variable KORVA_SAMPLE_NET set to "server:PORT" this copy starts a server on
// that port (0 takes a free one, which the log tells); with
// "client:IP:PORT" it joins that server. Each side then calls "SetColour" on
// the other, which tints the object named by `tint` and logs who asked. The
// server answers a colour with "Seen"; a client that has both its colour and
// that answer leaves, and the server quits once its client has gone. Without
// the variable the script does nothing.
public class SampleNet : MonoBehaviour
{
    // The renderer whose colour the other copy sets.
    public Renderer tint;

    // Both copies load the same level: the net object has this scene id on
    // both.
    static readonly NetworkViewID kViewID = new NetworkViewID { a = 0, b = 1000, c = 1 };
    const float kGiveUpSeconds = 60.0f;

    bool networked;
    bool sent;
    bool hadClient;
    bool gotColour;
    bool seen;
    bool leaving;

    void Start()
    {
        string setting = Environment.GetEnvironmentVariable("KORVA_SAMPLE_NET");
        if (string.IsNullOrEmpty(setting))
            return;
        // Calls only: the net object has no state to send.
        networkView.stateSynchronization = (int)NetworkStateSynchronization.Off;
        networkView.enabled = false;
        networkView.enabled = true;
        networkView.viewID = kViewID;

        string[] fields = setting.Split(':');
        int port;
        int result;
        if (fields.Length == 2 && fields[0] == "server" && int.TryParse(fields[1], out port))
            result = Network.InitializeServer(4, port);
        else if (fields.Length == 3 && fields[0] == "client" && int.TryParse(fields[2], out port))
            result = Network.Connect(fields[1], port);
        else
        {
            Debug.Log("SampleNet: KORVA_SAMPLE_NET is server:PORT or client:IP:PORT, not " + setting);
            return;
        }
        networked = result == 0;
        if (!networked)
            Debug.Log("SampleNet: " + fields[0] + " failed to start: " + result);
        else if (Network.isServer)
            Debug.Log("SampleNet: server listening on port " + Network.player.port + ".");
        else
            Debug.Log("SampleNet: client connecting to " + fields[1] + ":" + port);
    }

    void Update()
    {
        if (!networked || leaving)
            return;
        if (Time.realtimeSinceStartup > kGiveUpSeconds)
        {
            Debug.Log("SampleNet: gave up");
            Leave();
            return;
        }
        if (Network.isServer)
        {
            if (Network.connections.Length > 0 && !hadClient)
            {
                hadClient = true;
                networkView.RPC("SetColour", RPCMode.Others, 1.0f, 0.35f, 0.2f);
            }
            if (hadClient && gotColour && Network.connections.Length == 0)
            {
                Debug.Log("SampleNet: the client has left");
                Leave();
            }
        }
        else if (Network.isClient && !sent)
        {
            sent = true;
            Debug.Log("SampleNet: joined as player " + Network.player.index);
            networkView.RPC("SetColour", RPCMode.Server, 0.2f, 0.45f, 1.0f);
        }
    }

    [RPC]
    void SetColour(float r, float g, float b, NetworkMessageInfo info)
    {
        if (tint != null)
            tint.material.color = new Color(r, g, b);
        Debug.Log("SampleNet: player " + info.sender.index + " set the colour to " + r + " " + g + " " + b);
        gotColour = true;
        if (Network.isServer)
            networkView.RPC("Seen", info.sender);
        else
            LeaveWhenDone();
    }

    [RPC]
    void Seen()
    {
        Debug.Log("SampleNet: the server saw the colour");
        seen = true;
        LeaveWhenDone();
    }

    void LeaveWhenDone()
    {
        if (gotColour && seen)
            Leave();
    }

    void Leave()
    {
        leaving = true;
        Network.Disconnect(200);
        Application.Quit();
    }
}
