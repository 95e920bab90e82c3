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

    void Awake()
    {
        Time.captureFramerate = framerate;
    }

    void Update()
    {
        if (quitAtFrame > 0 && Time.frameCount >= quitAtFrame)
            Application.Quit();
    }
}
