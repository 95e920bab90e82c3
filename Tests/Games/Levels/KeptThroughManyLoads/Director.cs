using System.Collections;
using KorvaEngine;

public class Ball : MonoBehaviour
{
    public static Ball kept;
    public string landings = "";

    void Awake()
    {
        if (kept != null) { DestroyImmediate(gameObject); return; }
        kept = this;
        DontDestroyOnLoad(gameObject);
    }

    void OnCollisionEnter(Collision collision)
    {
        string landing = " " + Application.loadedLevel + ":" + collision.gameObject.name;
        if (!landings.Contains(landing))
            landings += landing;
    }

    public void Lift()
    {
        transform.position = new Vector3(0, 3, 0);
        rigidbody.velocity = Vector3.zero;
    }
}

public class Spare : MonoBehaviour
{
    public static int enables;
    public static Spare spare;
    public static Spare doomed;

    void Awake()
    {
        if (name == "Spare") { if (spare != null) { DestroyImmediate(gameObject); return; } spare = this; }
        else { if (doomed != null) { DestroyImmediate(gameObject); return; } doomed = this; }
        DontDestroyOnLoad(gameObject);
    }

    void OnEnable() { if (this == spare) ++enables; }
}

public class Director : MonoBehaviour
{
    static Director s_Kept;
    string m_Levels = "";
    int m_Guis;
    int m_GuisAtLoad;

    void Awake()
    {
        if (s_Kept != null) { DestroyImmediate(gameObject); return; }
        s_Kept = this;
        DontDestroyOnLoad(gameObject);
    }

    void OnLevelWasLoaded(int level) { m_Levels += " " + level; }

    void OnGUI() { if (Event.current.type == EventType.Repaint) ++m_Guis; }

    IEnumerator Start()
    {
        yield return null;
        Spare.spare.gameObject.active = false;
        int enables = Spare.enables;
        int[] route = { 1, 2, 0, 2 };
        foreach (int level in route)
        {
            m_GuisAtLoad = m_Guis;
            Application.LoadLevel(level);
            yield return null;
            if (Spare.doomed != null)
                Destroy(Spare.doomed.gameObject);
            Ball.kept.Lift();
            // Time for the ball to fall onto the level's floor, if it has one.
            yield return new WaitForSeconds(1.2f);
        }
        Check.That("coroutine-walks-all", Application.loadedLevel == 2 && m_Levels == " 1 2 0 2", "heard levels" + m_Levels);
        Check.That("gui-goes-on", m_Guis - m_GuisAtLoad > 30, (m_Guis - m_GuisAtLoad) + " repaints since the last load");
        Check.That("ball-lands-each-time", Ball.kept.landings == " 1:Floor Two 2:Floor Three",
                   "landed on" + Ball.kept.landings);
        Check.That("switched-off-stays-off", Spare.spare != null && !Spare.spare.gameObject.active && Spare.enables == enables,
                   "spare " + (Spare.spare != null) + ", enabled " + (Spare.enables - enables) + " times");
        Check.That("destroyed-stays-gone", Spare.doomed == null, "the destroyed kept object is back");
        Application.Quit();
    }
}
