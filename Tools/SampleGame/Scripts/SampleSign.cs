using KorvaEngine;

// The red sign on its hinge: M turns the hinge's motor on and off, which
// swings the sign round its top edge. When the game ends it says whether
// the motor runs and how fast the sign turns.
public class SampleSign : MonoBehaviour
{
    public float speed = 120.0f;
    public float force = 40.0f;

    HingeJoint hinge;

    void Start()
    {
        hinge = (HingeJoint)GetComponent(typeof(HingeJoint));
        JointMotor motor = hinge.motor;
        motor.targetVelocity = speed;
        motor.force = force;
        hinge.motor = motor;
    }

    void Update()
    {
        if (!Input.GetKeyDown(KeyCode.M))
            return;
        hinge.useMotor = !hinge.useMotor;
        Debug.Log("SampleSign: motor " + (hinge.useMotor ? "on" : "off"));
    }

    void OnApplicationQuit()
    {
        Debug.Log(string.Format(System.Globalization.CultureInfo.InvariantCulture,
                                "SampleSign: motor {0}, turning at {1:F0} degrees a second",
                                hinge.useMotor ? "on" : "off", hinge.velocity));
    }
}
