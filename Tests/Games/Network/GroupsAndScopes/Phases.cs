using KorvaEngine;

// The server runs four phases of a second each, telling the clients when
// each begins:
//   1. everything moves;
//   2. group 1 is switched off for everyone: its cubes must hold still on
//      the clients;
//   3. group 1 is on again; group 2 is switched off for player 1 and cube 0
//      leaves player 2's scope, while every cube also moves to z = 7;
//   4. all is on and in scope again; the cubes go to x = their number and
//      stop, keeping z = 7.
// Each client must end with every cube where the server left it.
public class Phases : MonoBehaviour
{
    const float kPhaseSeconds = 1.0f;

    int phase;
    float phaseStart;
    int joined;
    int left;
    Vector3[] held;

    void Start()
    {
        Players.CallsOnly(networkView);
        Players.ServeOrJoin(4);
    }

    void Update()
    {
        if (!Network.isServer || phase == 0)
            return;
        float t = Time.realtimeSinceStartup - phaseStart;
        foreach (Mover mover in Mover.all)
        {
            if (phase <= 2)
                mover.Place((float)System.Math.Sin(Time.realtimeSinceStartup * 3), 0);
            else if (phase == 3)
                mover.Place((float)System.Math.Sin(Time.realtimeSinceStartup * 3), 7);
            else
                mover.Place(0, 7);
        }
        if (phase < 4 && t > kPhaseSeconds)
            Begin(phase + 1);
    }

    void OnPlayerConnected(NetworkPlayer player)
    {
        if (++joined == 2)
            Begin(1);
    }

    void Begin(int next)
    {
        phase = next;
        phaseStart = Time.realtimeSinceStartup;
        NetworkPlayer one = new NetworkPlayer(1);
        NetworkPlayer two = new NetworkPlayer(2);
        if (phase == 2)
            Network.SetSendingEnabled(1, false);
        if (phase == 3)
        {
            Network.SetSendingEnabled(1, true);
            Network.SetSendingEnabled(one, 2, false);
            Mover.all[0].networkView.SetScope(two, false);
        }
        if (phase == 4)
        {
            Network.SetSendingEnabled(one, 2, true);
            Mover.all[0].networkView.SetScope(two, true);
        }
        // Before the state pass of this frame: the clients hear of the phase
        // ahead of the states sent in it.
        networkView.RPC("Phase", RPCMode.Others, phase);
    }

    [RPC]
    void Phase(int number)
    {
        phase = number;
        if (number == 2)
        {
            held = new Vector3[Mover.all.Count];
            for (int i = 0; i < held.Length; ++i)
                held[i] = Mover.all[i].transform.position;
        }
        if (number == 3)
        {
            bool still = true;
            for (int i = 0; i < held.Length; ++i)
                still &= Mover.all[i].number % 3 != 1 || (Mover.all[i].transform.position - held[i]).magnitude == 0;
            Check.That("switched-off-group-holds", still, "a cube of group 1 moved while its group was off");
        }
        if (number == 4)
            Later.Call(2.0f, Report);
    }

    void Report()
    {
        string wrong = "";
        foreach (Mover mover in Mover.all)
        {
            if (!mover.At(0, 7))
                wrong += " cube " + mover.number + " at " + mover.transform.position;
        }
        Check.That("ends-in-step", wrong == "", "player " + Players.Index + ":" + wrong);
        Network.Disconnect(200);
        Application.Quit();
    }

    void OnPlayerDisconnected(NetworkPlayer player)
    {
        if (++left == 2)
            Application.Quit();
    }
}
