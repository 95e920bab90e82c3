using KorvaEngine;

// Carried only by prefabs; counts the starts of its copies.
public class Sprout : MonoBehaviour
{
    public static int started;

    void Start()
    {
        ++started;
    }
}
