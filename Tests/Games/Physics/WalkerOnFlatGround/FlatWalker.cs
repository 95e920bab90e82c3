using KorvaEngine;

// Walks along x at 2 m/s for 150 frames, then back for 30, jumping only
// while grounded as a script's walker would; says whether it was grounded
// in every frame, how far its feet wandered up and down, and whether the
// reversed input turned it round at once.
public class FlatWalker : MonoBehaviour
{
    public bool useMove;

    const float kSpeed = 2;
    const int kSettle = 10;
    const int kForward = 150;
    const int kBack = 30;

    CharacterController controller;
    float verticalSpeed;
    int frames;
    int grounded;
    int lateTurns;
    float lowest = float.MaxValue;
    float highest = float.MinValue;
    float lastX;

    string Name(string check)
    {
        return (useMove ? "move-" : "simple-move-") + check;
    }

    void Start()
    {
        controller = (CharacterController)GetComponent(typeof(CharacterController));
        controller.slopeLimit = 45;
        controller.stepOffset = 0.3f;
    }

    bool Walk(float speed)
    {
        if (!useMove)
            return controller.SimpleMove(new Vector3(speed, 0, 0));
        verticalSpeed += Physics.gravity.y * Time.deltaTime;
        int flags = controller.Move(new Vector3(speed, verticalSpeed, 0) * Time.deltaTime);
        bool below = (flags & 4) != 0;
        if (below)
            verticalSpeed = 0;
        return below;
    }

    void Update()
    {
        ++frames;
        if (frames <= kSettle)
        {
            Walk(0);
            lastX = transform.position.x;
            return;
        }
        int walked = frames - kSettle;
        float speed = walked <= kForward ? kSpeed : -kSpeed;
        bool ground = Walk(speed);
        if (ground && controller.isGrounded)
            ++grounded;
        float y = transform.position.y;
        lowest = System.Math.Min(lowest, y);
        highest = System.Math.Max(highest, y);
        float x = transform.position.x;
        if (walked > kForward && x >= lastX)
            ++lateTurns;
        lastX = x;
        if (walked == kForward + kBack)
        {
            int total = kForward + kBack;
            Check.That(Name("grounded"), grounded == total, "grounded in " + grounded + " of " + total + " frames");
            Check.That(Name("steady-feet"), highest - lowest < 0.001f,
                       "the feet went between " + lowest + " and " + highest);
            Check.That(Name("turns-at-once"), lateTurns == 0,
                       lateTurns + " frames after the input reversed still went the old way");
        }
    }
}
