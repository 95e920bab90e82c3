using KorvaEngine;

// The usual singleton: the first copy is kept through every load, and the
// copy each load of the level brings destroys itself as it wakes.
public class GameState : MonoBehaviour
{
    public static GameState kept;
    public static string heard = "";

    void Awake()
    {
        if (kept != null)
        {
            DestroyImmediate(gameObject);
            return;
        }
        kept = this;
        DontDestroyOnLoad(gameObject);
    }

    void OnLevelWasLoaded(int level)
    {
        heard += this == kept ? " kept" : " duplicate";
    }
}
