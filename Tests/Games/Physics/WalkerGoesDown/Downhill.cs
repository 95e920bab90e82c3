using KorvaEngine;

// Lays a flight of eight 0.25 m steps down from a 2 m landing, and puts the
// walkers on their landings.
public class Builder : MonoBehaviour
{
    void Awake()
    {
        // The landing: x from -6 to 0, 2 m high; step i reaches 0.25 * (7 - i).
        GameObject landing = new GameObject("Landing");
        landing.AddComponent(typeof(BoxCollider));
        landing.transform.position = new Vector3(-3, 1, -5);
        landing.transform.localScale = new Vector3(6, 2, 3);
        for (int i = 0; i < 7; ++i)
        {
            float top = 0.25f * (7 - i);
            GameObject step = new GameObject("Step");
            step.AddComponent(typeof(BoxCollider));
            step.transform.position = new Vector3(0.3f + 0.6f * i, top * 0.5f, -5);
            step.transform.localScale = new Vector3(0.6f, top, 3);
        }
        Walker("stairs", new Vector3(-2, 3.08f, -5), false);
        Walker("ramp", new Vector3(-2, 3.08f, 5), false);
        Walker("ramp-move", new Vector3(-2, 3.08f, 5.8f), true);
    }

    static void Walker(string name, Vector3 position, bool move)
    {
        GameObject walker = new GameObject(name);
        walker.transform.position = position;
        walker.AddComponent(typeof(CharacterController));
        ((DownhillWalker)walker.AddComponent(typeof(DownhillWalker))).withMove = move;
    }
}

// Walks along +x at 3 m/s for four seconds; counts the frames it was not
// grounded after its first second.
public class DownhillWalker : MonoBehaviour
{
    public bool withMove;

    CharacterController controller;
    float fallSpeed;
    int frames;
    int airborne;
    string where = "";

    void Start()
    {
        controller = (CharacterController)GetComponent(typeof(CharacterController));
        controller.slopeLimit = 45;
        controller.stepOffset = 0.3f;
    }

    void Update()
    {
        ++frames;
        Vector3 speed = new Vector3(frames > 60 ? 3 : 0, 0, 0);
        if (withMove)
        {
            fallSpeed = controller.isGrounded ? -1 : fallSpeed + Physics.gravity.y * Time.deltaTime;
            controller.Move((speed + new Vector3(0, fallSpeed, 0)) * Time.deltaTime);
        }
        else
        {
            controller.SimpleMove(speed);
        }
        if (frames > 60 && !controller.isGrounded)
        {
            ++airborne;
            if (where.Length < 200)
                where += " " + transform.position;
        }
        if (frames != 300)
            return;
        float feet = transform.position.y - 1.08f;
        Check.That(name + "-grounded-going-down", airborne == 0 && transform.position.x > 8 && System.Math.Abs(feet) < 0.02f,
                   airborne + " frames in the air, at" + where + "; ends at " + transform.position);
    }
}
