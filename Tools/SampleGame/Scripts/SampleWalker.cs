using KorvaEngine;

// The small walker on the ramp at the right: the arrow keys walk it as a
// character controller, which stands it on the ramp's mesh collider and
// lets it fall where the ramp ends. It says where it starts and, when the
// game ends, where it stands and whether it is on the ground.
public class SampleWalker : MonoBehaviour
{
    public float speed = 1.5f;

    CharacterController controller;
    bool grounded;

    void Start()
    {
        controller = (CharacterController)GetComponent(typeof(CharacterController));
        Debug.Log("SampleWalker: starts at " + Where());
    }

    void Update()
    {
        // Gravity comes with the move: standing still keeps it on the ramp.
        grounded = controller.SimpleMove(SampleArrows.Direction() * speed);
    }

    void OnApplicationQuit()
    {
        Debug.Log("SampleWalker: stands at " + Where() + ", grounded " + grounded);
    }

    // Its position to the centimetre: "x 3.60 y 0.74 z -1.50".
    string Where()
    {
        Vector3 p = transform.position;
        return string.Format(System.Globalization.CultureInfo.InvariantCulture, "x {0:F2} y {1:F2} z {2:F2}", p.x,
                             p.y, p.z);
    }
}
