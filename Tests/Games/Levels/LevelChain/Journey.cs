using KorvaEngine;

// What the levels saw on the way, kept across loads.
public static class Journey
{
    public static int menuStarts;
    public static string messages = "";

    public static bool IsColored(GameObject gameObject, Color color)
    {
        Color actual = gameObject.renderer.material.color;
        return actual.r == color.r && actual.g == color.g && actual.b == color.b;
    }
}

public class Menu : MonoBehaviour
{
    void OnLevelWasLoaded(int level)
    {
        Journey.messages += " Menu(" + level + ")";
    }

    void Start()
    {
        if (++Journey.menuStarts == 1)
        {
            Application.LoadLevel(1);
            return;
        }
        Check.That("back-to-menu",
                   Application.loadedLevel == 0 && GameObject.Find("Rock") == null && GameObject.Find("Box") == null &&
                       Journey.IsColored(gameObject, Color.red),
                   "level " + Application.loadedLevel + ", rock " + (GameObject.Find("Rock") != null) + ", box " +
                       (GameObject.Find("Box") != null));
        Check.That("level-messages", Journey.messages == " Rock(1) Menu(0)", "heard" + Journey.messages);
        Application.Quit();
    }
}

public class Rock : MonoBehaviour
{
    public int depth;
    public GameObject ledge;

    void OnLevelWasLoaded(int level)
    {
        Journey.messages += " Rock(" + level + ")";
    }

    void Start()
    {
        Check.That("cave-loaded",
                   Application.loadedLevel == 1 && Application.loadedLevelName == "Cave" &&
                       GameObject.Find("Menu") == null && Journey.IsColored(gameObject, Color.green),
                   "level " + Application.loadedLevel + " \"" + Application.loadedLevelName + "\", menu " +
                       (GameObject.Find("Menu") != null));
        Check.That("cave-fields", depth == 7 && ledge != null && ledge.transform.parent == transform,
                   "depth " + depth + ", ledge " + (ledge != null));
        Application.LoadLevelAdditive("Attic");
    }
}

public class Box : MonoBehaviour
{
    void OnLevelWasLoaded(int level)
    {
        Journey.messages += " Box(" + level + ")";
    }

    void Start()
    {
        Check.That("attic-added",
                   Application.loadedLevel == 1 && GameObject.Find("Rock") != null &&
                       Journey.IsColored(gameObject, Color.blue),
                   "level " + Application.loadedLevel + ", rock " + (GameObject.Find("Rock") != null));
        Application.LoadLevel(0);
    }
}
