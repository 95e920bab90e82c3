using KorvaEngine;

// Counts its collision messages for five seconds.
public class CollisionCounter : MonoBehaviour
{
    int enters;
    int exits;
    int frames;

    void OnCollisionEnter(Collision collision)
    {
        ++enters;
    }

    void OnCollisionExit(Collision collision)
    {
        ++exits;
    }

    void Update()
    {
        if (++frames != 300)
            return;
        Check.That(name + "-enters-once", enters == 1 && exits == 0,
                   enters + " enters and " + exits + " exits, resting at " + transform.position.y);
    }
}
