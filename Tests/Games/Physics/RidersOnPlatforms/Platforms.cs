using KorvaEngine;

// Moves its kinematic body along `travel` and back every six seconds.
public class Mover : MonoBehaviour
{
    public Vector3 travel;

    Vector3 start;

    void Start()
    {
        rigidbody.isKinematic = true;
        start = transform.position;
    }

    void FixedUpdate()
    {
        float turn = Time.time / 6 * 2 * 3.14159265f;
        rigidbody.MovePosition(start + travel * (0.5f - 0.5f * (float)System.Math.Cos(turn)));
    }
}

// Stands on the lift; says how deep the lift's top ever got above its feet.
public class Rider : MonoBehaviour
{
    CharacterController controller;
    Transform lift;
    int frames;
    float deepest;

    void Start()
    {
        controller = (CharacterController)GetComponent(typeof(CharacterController));
        controller.slopeLimit = 45;
        controller.stepOffset = 0.3f;
        lift = GameObject.Find("Lift").transform;
    }

    void Update()
    {
        controller.SimpleMove(Vector3.zero);
        float feet = transform.position.y - 1;
        deepest = System.Math.Max(deepest, lift.position.y + 0.25f - feet);
        if (++frames == 720)
            Check.That("rider-rises-with-lift", deepest < 0.05f, "the lift's top got " + deepest + " m above its feet");
    }
}

// Rides the slider; says how far it ever got from where it stood on it.
public class CrateRider : MonoBehaviour
{
    Transform slider;
    float offset;
    float farthest;
    int frames;

    void Start()
    {
        slider = GameObject.Find("Slider").transform;
        offset = transform.position.x - slider.position.x;
    }

    void Update()
    {
        farthest = System.Math.Max(farthest, System.Math.Abs(transform.position.x - slider.position.x - offset));
        if (++frames == 720)
            Check.That("crate-rides-slider", farthest < 0.1f, "the crate slid " + farthest + " m on the platform");
    }
}
