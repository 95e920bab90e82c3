using System.Collections.Generic;
using KorvaEngine;

// What every game of the suite shares: the result lines the suite reads, and
// the clock that makes a game's frames independent of the machine's speed.

// Result lines, one per check: "CHECK name ok" or "CHECK name fail: detail".
// The suite lists the names each game must report.
public static class Check
{
    public static void Ok(string name)
    {
        Debug.Log("CHECK " + name + " ok");
    }

    public static void Fail(string name, string detail)
    {
        Debug.Log("CHECK " + name + " fail: " + detail);
    }

    public static bool That(string name, bool condition, string detail)
    {
        if (condition)
            Ok(name);
        else
            Fail(name, detail);
        return condition;
    }

    public static bool Near(string name, float actual, float expected, float tolerance)
    {
        return That(name, System.Math.Abs(actual - expected) <= tolerance,
                    "got " + actual + ", expected " + expected + " within " + tolerance);
    }
}

// Every game of the suite has one object with this script. Game time then
// advances by exactly 1 / framerate a frame, however fast the machine draws,
// and a game that sets quitAtFrame ends there.
public class GameSuite : MonoBehaviour
{
    public int framerate = 60;
    public int quitAtFrame = 0;
    // A game that waits for other players gives up after this many seconds
    // of real time (0: never), so its checks are missed instead of its limit.
    public float giveUpSeconds = 0;

    void Awake()
    {
        Time.captureFramerate = framerate;
    }

    void Update()
    {
        Later.RunDue();
        if (quitAtFrame > 0 && Time.frameCount >= quitAtFrame)
            Application.Quit();
        if (giveUpSeconds > 0 && Time.realtimeSinceStartup > giveUpSeconds)
        {
            Debug.Log("GAME gave up waiting");
            Application.Quit();
        }
    }
}

// Calls after seconds of real time. A networked game waits for other
// processes, which game time knows nothing of: at a fixed step a frame it
// runs as fast as the machine makes frames.
public static class Later
{
    static List<KeyValuePair<float, System.Action>> s_Calls = new List<KeyValuePair<float, System.Action>>();

    public static void Call(float seconds, System.Action action)
    {
        s_Calls.Add(new KeyValuePair<float, System.Action>(Time.realtimeSinceStartup + seconds, action));
    }

    // GameSuite runs the calls that are due once a frame.
    public static void RunDue()
    {
        float now = Time.realtimeSinceStartup;
        List<KeyValuePair<float, System.Action>> due = s_Calls.FindAll(call => call.Key <= now);
        s_Calls.RemoveAll(call => call.Key <= now);
        foreach (KeyValuePair<float, System.Action> call in due)
            call.Value();
    }
}

// A networked game is played by several copies of it at once (PLAYERS in
// the suite's list): each knows its number, player 0 serves and tells the
// runner its port once its server runs, and the others join it there.
public static class Players
{
    public static int Index
    {
        get { return Read("KORVA_GAME_PLAYER", 0); }
    }

    public static int Count
    {
        get { return Read("KORVA_GAME_PLAYERS", 1); }
    }

    // Where player 0 serves.
    public static int ServerPort
    {
        get { return Read("KORVA_GAME_SERVER_PORT", 0); }
    }

    // The port of a network service the suite started ("proxy", "master",
    // "facilitator") on 127.0.0.1; 0 without it.
    public static int ServicePort(string service)
    {
        return Read("KORVA_GAME_" + service.ToUpperInvariant() + "_PORT", 0);
    }

    // Serve and join through the relay proxy the suite started (SERVICES
    // proxy).
    public static void UseProxy()
    {
        Network.useProxy = true;
        Network.proxyIP = "127.0.0.1";
        Network.proxyPort = ServicePort("proxy");
    }

    // Player 0 serves on a free port and tells the runner; the others join
    // it there.
    public static void ServeOrJoin(int connections)
    {
        if (Index == 0)
        {
            int result = Network.InitializeServer(connections, 0);
            if (result != 0)
                Debug.Log("GAME the server did not start: " + result);
            AnnounceServer();
        }
        else
        {
            Network.Connect("127.0.0.1", ServerPort);
        }
    }

    // A view that carries calls only: it has no state to keep in step, and
    // joins the manager's lists again under its new synchronisation.
    public static void CallsOnly(NetworkView view)
    {
        view.stateSynchronization = (int)NetworkStateSynchronization.Off;
        view.enabled = false;
        view.enabled = true;
    }

    // Player 0 calls this once its server runs; the others start then.
    public static void AnnounceServer()
    {
        AnnounceServer(Network.player.port);
    }

    // The port clients are to name: a server behind the relay proxy gives
    // its relay port.
    public static void AnnounceServer(int port)
    {
        Debug.Log("GAME server port " + port);
    }

    static int Read(string name, int otherwise)
    {
        int value;
        return int.TryParse(System.Environment.GetEnvironmentVariable(name), out value) ? value : otherwise;
    }
}
