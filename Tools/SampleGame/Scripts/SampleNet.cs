using System;
using KorvaEngine;

// Two copies of the sample meet over the network. With the environment
// variable KORVA_SAMPLE_NET set to "server:PORT" this copy starts a server on
// that port (0 takes a free one, which the log tells); with
// "client:IP:PORT" it joins that server. The server moves the orbiting cube,
// whose network view carries its pose to the client, which logs where it
// sees it; the client brings its avatar, a prefab it makes on both copies
// with Network.Instantiate. Each side then calls "SetColour" on the other,
// which tints the object named by `tint` and logs who asked. The server
// answers a colour with "Seen"; a client that has both its colour and that
// answer and has seen the cube move ten times leaves, and the server quits
// once its client has gone. Without the variable the script does nothing.
public class SampleNet : MonoBehaviour
{
    // The renderer whose colour the other copy sets.
    public Renderer tint;
    // The cube the server moves, and what it circles.
    public Transform orbiter;
    public Transform pedestal;
    // The prefab a client makes as its avatar.
    public GameObject avatar;

    const float kGiveUpSeconds = 60.0f;
    const int kMovesToSee = 10;

    bool networked;
    bool sent;
    bool hadClient;
    bool gotColour;
    bool seen;
    bool leaving;
    Vector3 lastSeen;
    int movesSeen;

    void Start()
    {
        string setting = Environment.GetEnvironmentVariable("KORVA_SAMPLE_NET");
        if (string.IsNullOrEmpty(setting))
            return;
        // Calls only: the net object has no state to send. The view joins
        // the manager's lists again under its new synchronisation.
        networkView.stateSynchronization = (int)NetworkStateSynchronization.Off;
        networkView.enabled = false;
        networkView.enabled = true;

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
        else if (Network.isClient)
        {
            if (!sent)
            {
                sent = true;
                Debug.Log("SampleNet: joined as player " + Network.player.index);
                Network.Instantiate(avatar, new Vector3(-3.0f, 1.0f, -2.0f), Quaternion.identity, 0);
                networkView.RPC("SetColour", RPCMode.Server, 0.2f, 0.45f, 1.0f);
            }
            WatchTheCube();
        }
    }

    // Logs where the cube is each time its pose arrives: its angle about the
    // pedestal, which grows as the server moves it.
    void WatchTheCube()
    {
        Vector3 position = orbiter.position;
        if (position.x == lastSeen.x && position.y == lastSeen.y && position.z == lastSeen.z)
            return;
        lastSeen = position;
        ++movesSeen;
        Vector3 offset = position - pedestal.position;
        double degrees = Math.Atan2(offset.x, offset.z) * 180.0 / Math.PI;
        Debug.Log("SampleNet: cube at " + degrees.ToString("F2", System.Globalization.CultureInfo.InvariantCulture) +
                  " degrees");
        LeaveWhenDone();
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
        if (gotColour && seen && movesSeen >= kMovesToSee)
            Leave();
    }

    void Leave()
    {
        leaving = true;
        Network.Disconnect(200);
        Application.Quit();
    }
}
