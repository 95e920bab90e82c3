using KorvaEngine;

// A class no object of the level starts with.
public class Extra : MonoBehaviour
{
}

// Restarts the level once, then checks that what the level's scripts use is
// still there.
public class Restarter : MonoBehaviour
{
    static bool s_Restarted;

    void Start()
    {
        if (!s_Restarted)
        {
            s_Restarted = true;
            Application.LoadLevel(0);
            return;
        }
        var probe = new GameObject("Probe");
        Check.That("add-by-name", probe.AddComponent("Extra") != null, "AddComponent(\"Extra\") gave null");
        Check.That("add-by-type", probe.AddComponent(typeof(Extra)) != null, "AddComponent(typeof(Extra)) gave null");
        Check.That("add-level-class", probe.AddComponent("GameSuite") != null,
                   "AddComponent(\"GameSuite\") gave null");
        var text = Resources.Load("greetings/hello") as TextAsset;
        Check.That("resources-load", text != null && text.text == "Hello again",
                   text == null ? "Resources.Load gave null" : "read \"" + text.text + "\"");
        if (text != null)
            Resources.UnloadAsset(text);
        var again = Resources.Load("greetings/hello") as TextAsset;
        Check.That("unload-then-load", again != null && again.text == "Hello again",
                   again == null ? "Resources.Load after Resources.UnloadAsset gave null" : "read \"" + again.text + "\"");
        Check.That("level-shader", Shader.Find("Sample/PixelLit") != null, "Shader.Find(\"Sample/PixelLit\") gave null");
        Check.That("builtin-shader", Shader.Find("Diffuse") != null, "Shader.Find(\"Diffuse\") gave null");
        Application.Quit();
    }
}
