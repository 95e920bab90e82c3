using KorvaEngine;

// Games that go wrong on purpose, one way each, so the suite shows it catches
// every way: each reports "first" and then misbehaves.

public class FailsItsSecondCheck : MonoBehaviour
{
    void Start()
    {
        Check.Ok("first");
        Check.Fail("second", "on purpose");
        Application.Quit();
    }
}

public class ForgetsItsSecondCheck : MonoBehaviour
{
    void Start()
    {
        Check.Ok("first");
        Application.Quit();
    }
}

public class Crashes : MonoBehaviour
{
    void Start()
    {
        Check.Ok("first");
        System.Environment.FailFast("the suite's crashing game");
    }
}

public class NeverQuits : MonoBehaviour
{
    void Start()
    {
        Check.Ok("first");
    }
}

public class MakesTheEngineComplain : MonoBehaviour
{
    void Start()
    {
        Check.Ok("first");
        // Never lent out: the engine says so in the log.
        RenderTexture.ReleaseTemporary(new RenderTexture(16, 16, 0));
        Application.Quit();
    }
}
