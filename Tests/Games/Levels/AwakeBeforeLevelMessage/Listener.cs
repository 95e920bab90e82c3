using KorvaEngine;

// No OnEnable: its Awake comes from the load itself. Restarts the level
// once; the copy the restart brings checks the order it saw.
public class Listener : MonoBehaviour
{
    static bool s_Restarted;

    bool m_Awake;
    string m_Order = "";

    void Awake()
    {
        m_Awake = true;
        m_Order += " Awake";
    }

    void OnLevelWasLoaded(int level)
    {
        m_Order += " OnLevelWasLoaded(" + level + ")";
    }

    void Start()
    {
        if (!s_Restarted)
        {
            s_Restarted = true;
            Application.LoadLevel(0);
            return;
        }
        Check.That("awake-first", m_Awake && m_Order == " Awake OnLevelWasLoaded(0)", "saw" + m_Order);
        Check.That("singleton-hears-once", GameState.heard == " kept", "heard by" + GameState.heard);
        Application.Quit();
    }
}
