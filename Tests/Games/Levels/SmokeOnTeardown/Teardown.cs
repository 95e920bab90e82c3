using KorvaEngine;

public class Smoke : MonoBehaviour
{
    public static int made;
    void Awake() { ++made; }
}

public class Enemy : MonoBehaviour
{
    public GameObject smoke;
    public static int disables;

    void OnDisable()
    {
        // The prefab is gone too when the game quits.
        if (smoke == null)
            return;
        ++disables;
        Instantiate(smoke, transform.position, Quaternion.identity);
        new GameObject("Score Note");
    }
}

public class Director : MonoBehaviour
{
    static bool s_Restarted;
    int m_Frames;

    void Update()
    {
        if (++m_Frames != 3)
            return;
        if (!s_Restarted)
        {
            s_Restarted = true;
            Application.LoadLevel(0);
            return;
        }
        int smokes = FindObjectsOfType(typeof(Smoke)).Length;
        Check.That("teardown-heard", Enemy.disables == 2 && Smoke.made == 2,
                   Enemy.disables + " disables, " + Smoke.made + " puffs made");
        Check.That("restart-clean",
                   FindObjectsOfType(typeof(Enemy)).Length == 2 && smokes == 0 && GameObject.Find("Score Note") == null,
                   smokes + " puffs and " + (GameObject.Find("Score Note") != null ? "a" : "no") +
                       " note of the old level left");
        Application.Quit();
    }
}
