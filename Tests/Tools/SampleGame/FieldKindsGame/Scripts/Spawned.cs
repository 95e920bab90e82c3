using KorvaEngine;

// Added to an object by its class's name; counts its starts.
public class Spawned : MonoBehaviour
{
    public static int started;

    void Start()
    {
        ++started;
    }
}
