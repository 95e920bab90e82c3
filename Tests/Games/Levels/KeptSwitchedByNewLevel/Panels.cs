using KorvaEngine;

public class Panel : MonoBehaviour
{
    public static Panel hud;
    public static Panel pause;
    public int enables;

    void Awake()
    {
        if (name == "Hud") hud = this; else pause = this;
        DontDestroyOnLoad(gameObject);
    }

    void OnEnable() { ++enables; }

    public static string State()
    {
        return "hud " + (hud.gameObject.active ? "shown" : "hidden") + ", pause " +
               (pause.gameObject.active ? "shown" : "hidden");
    }
}

public class Loader : MonoBehaviour
{
    void Start()
    {
        Panel.pause.gameObject.active = false;
        Application.LoadLevel("Title");
    }
}

// Wakes during the load without OnEnable.
public class Title : MonoBehaviour
{
    int m_Frames;

    void Awake()
    {
        Panel.hud.gameObject.active = false;
        Panel.pause.gameObject.active = true;
    }

    void Update()
    {
        if (++m_Frames != 3)
            return;
        Check.That("switched-in-awake-stays", Panel.State() == "hud hidden, pause shown", Panel.State());
        Application.LoadLevel("Play");
    }
}

public class Play : MonoBehaviour
{
    int m_Frames;

    void OnEnable() { }

    void Awake()
    {
        Panel.hud.gameObject.active = true;
        Panel.pause.gameObject.active = false;
    }

    void Update()
    {
        if (++m_Frames != 3)
            return;
        Check.That("switched-in-awake-with-onenable-stays", Panel.State() == "hud shown, pause hidden", Panel.State());
        Application.Quit();
    }
}
