using KorvaEngine;

public class Manager : MonoBehaviour
{
    public static Manager kept;
    public GameObject enemy;
    public Material paint;
    public Material own;

    void Awake()
    {
        kept = this;
        DontDestroyOnLoad(gameObject);
        own = renderer.material;
        own.color = Color.green;
    }

    void Start()
    {
        Application.LoadLevel(1);
    }
}

public class Enemy : MonoBehaviour
{
    public static int updatesAfterLoad;

    void Update()
    {
        if (Application.loadedLevel == 1)
            ++updatesAfterLoad;
    }
}

public class Next : MonoBehaviour
{
    int m_Frames;

    void Update()
    {
        if (++m_Frames < 5)
            return;
        Manager manager = Manager.kept;
        Check.That("enemy-gone", manager.enemy == null && GameObject.Find("Enemy") == null && Enemy.updatesAfterLoad == 0,
                   "field " + (manager.enemy != null) + ", found " + (GameObject.Find("Enemy") != null) + ", updates " +
                       Enemy.updatesAfterLoad);
        Check.That("own-material-kept", manager.renderer.material == manager.own && manager.own.color.g == 1 && manager.own.color.r == 0,
                   "material " + (manager.own != null));
        Check.That("referenced-material-kept", manager.paint != null && manager.paint.color.r == 1 && manager.paint.color.g == 0,
                   "paint " + (manager.paint != null));
        Application.Quit();
    }
}
