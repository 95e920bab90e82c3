using KorvaEngine;

// Walks into the crate at 2 m/s for three seconds, pushing what it meets.
public class CratePusher : MonoBehaviour
{
    CharacterController controller;
    Rigidbody crate;
    int frames;
    float highest;
    float fastest;

    void Start()
    {
        controller = (CharacterController)GetComponent(typeof(CharacterController));
        controller.slopeLimit = 45;
        controller.stepOffset = 0.3f;
        crate = (Rigidbody)GameObject.Find("Crate").GetComponent(typeof(Rigidbody));
    }

    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        if (hit.collider.attachedRigidbody != null)
            hit.push = true;
    }

    void Update()
    {
        controller.SimpleMove(new Vector3(2, 0, 0));
        highest = System.Math.Max(highest, crate.transform.position.y);
        fastest = System.Math.Max(fastest, crate.velocity.magnitude);
        if (++frames != 180)
            return;
        Check.That("crate-stays-down", highest < 0.6f, "the crate rose to " + highest);
        Check.That("crate-keeps-pace", fastest < 3 && crate.transform.position.x > 4.5f,
                   "the crate went as fast as " + fastest + " m/s and is at " + crate.transform.position);
        Application.Quit();
    }
}
