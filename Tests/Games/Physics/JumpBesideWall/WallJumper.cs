using KorvaEngine;

// Walks into the wall and jumps at 5 m/s whenever it stands on the
// ground and touches the wall, ten times; says whether each jump rose in its
// first frame and whether a move ever hit something above.
public class WallJumper : MonoBehaviour
{
    public float speed = 1;

    CharacterController controller;
    float verticalSpeed;
    int jumps;
    int risen;
    int above;
    bool jumped;
    float before;

    void Start()
    {
        controller = (CharacterController)GetComponent(typeof(CharacterController));
        controller.slopeLimit = 45;
        controller.stepOffset = 0.3f;
    }

    void Update()
    {
        if (jumped)
        {
            risen += transform.position.y > before + 0.05f ? 1 : 0;
            jumped = false;
        }
        int touching = 1 | 4;
        if ((controller.collisionFlags & touching) == touching && jumps < 10 && Time.frameCount > 200)
        {
            verticalSpeed = 5;
            ++jumps;
            jumped = true;
            before = transform.position.y;
        }
        verticalSpeed += Physics.gravity.y * Time.deltaTime;
        int flags = controller.Move(new Vector3(speed, verticalSpeed, 0) * Time.deltaTime);
        if ((flags & 4) != 0 && verticalSpeed < 0)
            verticalSpeed = 0;
        if ((flags & 2) != 0)
        {
            ++above;
            if (verticalSpeed > 0)
                verticalSpeed = 0;
        }
        if (Time.frameCount == 950)
        {
            Check.That(name + "-jumps-rise", jumps == 10 && risen == 10,
                       risen + " of " + jumps + " jumps rose in their first frame");
            Check.That(name + "-nothing-above", above == 0, "hit something above in " + above + " frames");
        }
    }
}
