using KorvaEngine;

// Brakes every wheel each fixed step; after two seconds of settling, checks
// that the car moves less than a centimetre in eight.
public class BrakedCar : MonoBehaviour
{
    static readonly string[] kWheels = { "WheelFL", "WheelFR", "WheelRL", "WheelRR" };

    WheelCollider[] wheels;
    int frames;
    Vector3 settled;

    void Start()
    {
        rigidbody.mass = 1000;
        wheels = new WheelCollider[kWheels.Length];
        for (int i = 0; i < kWheels.Length; ++i)
        {
            WheelCollider wheel = (WheelCollider)GameObject.Find(kWheels[i]).GetComponent(typeof(WheelCollider));
            wheel.radius = 0.4f;
            wheel.suspensionDistance = 0.2f;
            JointSpring spring = new JointSpring();
            spring.spring = 35000;
            spring.damper = 4500;
            spring.targetPosition = 0.5f;
            wheel.suspensionSpring = spring;
            wheel.mass = 20;
            wheels[i] = wheel;
        }
    }

    void FixedUpdate()
    {
        foreach (WheelCollider wheel in wheels)
            wheel.brakeTorque = 5000;
    }

    void Update()
    {
        ++frames;
        if (frames == 120)
            settled = transform.position;
        if (frames != 600)
            return;
        float moved = (transform.position - settled).magnitude;
        Check.That("car-holds", moved < 0.01f, "the car moved " + moved + " m, at " + rigidbody.velocity.magnitude +
                   " m/s");
        Application.Quit();
    }
}
