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
//
// With KORVA_SAMPLE_MASTER set to "IP:PORT" as well, the server registers
// with that master server and a client started with "client:master" finds
// the server in the master server's host list instead of being told where.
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
    const string kGameType = "KorvaSample";
    const float kAskEverySeconds = 1.0f;

    bool networked;
    bool searching;
    float askedAt = -kAskEverySeconds;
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

        string master = Environment.GetEnvironmentVariable("KORVA_SAMPLE_MASTER");
        int masterPort;
        string[] masterFields = string.IsNullOrEmpty(master) ? new string[0] : master.Split(':');
        bool useMaster = masterFields.Length == 2 && int.TryParse(masterFields[1], out masterPort);
        if (useMaster)
        {
            MasterServer.ipAddress = masterFields[0];
            MasterServer.port = int.Parse(masterFields[1]);
        }
        else if (!string.IsNullOrEmpty(master))
        {
            Debug.Log("SampleNet: KORVA_SAMPLE_MASTER is IP:PORT, not " + master);
        }

        string[] fields = setting.Split(':');
        int port;
        int result;
        if (fields.Length == 2 && fields[0] == "server" && int.TryParse(fields[1], out port))
            result = Network.InitializeServer(4, port);
        else if (fields.Length == 3 && fields[0] == "client" && int.TryParse(fields[2], out port))
            result = Network.Connect(fields[1], port);
        else if (setting == "client:master" && useMaster)
        {
            // Connects once the host list names the server.
            searching = true;
            networked = true;
            Debug.Log("SampleNet: client looking for a server at the master server " + master);
            return;
        }
        else
        {
            Debug.Log("SampleNet: KORVA_SAMPLE_NET is server:PORT, client:IP:PORT or client:master (with " +
                      "KORVA_SAMPLE_MASTER), not " + setting);
            return;
        }
        networked = result == 0;
        if (!networked)
            Debug.Log("SampleNet: " + fields[0] + " failed to start: " + result);
        else if (Network.isServer)
        {
            Debug.Log("SampleNet: server listening on port " + Network.player.port + ".");
            if (useMaster)
                MasterServer.RegisterHost(kGameType, "Sample server", "two players meet");
        }
        else
            Debug.Log("SampleNet: client connecting to " + fields[1] + ":" + port);
    }

    // Asks the master server for the sample's hosts now and then, and joins
    // the first one listed.
    void LookForAServer()
    {
        HostData[] hosts = MasterServer.PollHostList();
        if (hosts.Length > 0)
        {
            HostData host = hosts[0];
            searching = false;
            Debug.Log("SampleNet: the master server lists \"" + host.gameName + "\" on port " + host.port);
            int result = Network.Connect(host.ip, host.port);
            if (result != 0)
                Debug.Log("SampleNet: client failed to start: " + result);
            return;
        }
        if (Time.realtimeSinceStartup - askedAt >= kAskEverySeconds)
        {
            askedAt = Time.realtimeSinceStartup;
            MasterServer.RequestHostList(kGameType);
        }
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
        if (searching)
        {
            LookForAServer();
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
                // Where the cube stood when this copy joined, moved by its own
                // frames before then, is no pose from the server.
                lastSeen = orbiter.position;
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
