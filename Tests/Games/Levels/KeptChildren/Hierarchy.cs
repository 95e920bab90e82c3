using KorvaEngine;

public class Player : MonoBehaviour
{
    public static Player kept;
    public Weapon weapon;

    void Awake()
    {
        kept = this;
        DontDestroyOnLoad(gameObject);
        rigidbody.useGravity = false;
        rigidbody.velocity = new Vector3(0, 0, 1);
    }

    void Start()
    {
        Application.LoadLevel(1);
    }
}

public class Weapon : MonoBehaviour
{
    public int swings;

    void Update()
    {
        ++swings;
    }
}

// A child kept on its own; its parent is not.
public class Lid : MonoBehaviour
{
    public static Lid kept;

    void Awake()
    {
        kept = this;
        DontDestroyOnLoad(gameObject);
    }
}

public class Next : MonoBehaviour
{
    int m_SwingsAtStart;
    int m_Frames;

    void Start()
    {
        Player player = Player.kept;
        Check.That("player-kept", player != null && GameObject.Find("Player") != null, "no player");
        Check.That("children-kept",
                   player.transform.childCount == 1 && player.weapon != null &&
                       player.weapon.transform.parent == player.transform &&
                       player.weapon.transform.Find("Marker") != null,
                   "children " + player.transform.childCount + ", weapon " + (player.weapon != null));
        Check.That("crate-gone", GameObject.Find("Crate") == null, "the crate is still there");
        Check.That("lone-child", Lid.kept != null && Lid.kept.transform.parent == null,
                   Lid.kept == null ? "the lid went with its parent" : "the lid kept a parent that was not kept");
        Check.That("body-keeps-moving", player.rigidbody.velocity.z > 0.99f, "velocity " + player.rigidbody.velocity);
        m_SwingsAtStart = player.weapon.swings;
    }

    void Update()
    {
        if (++m_Frames < 10)
            return;
        Check.That("child-script-runs", Player.kept.weapon.swings >= m_SwingsAtStart + 9,
                   "swings " + m_SwingsAtStart + " then " + Player.kept.weapon.swings);
        Destroy(Player.kept.gameObject);
        Application.Quit();
    }
}
