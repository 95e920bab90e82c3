using KorvaEngine;

// Low hills over a 128 m square, 3 to 4 m high.
public class RollingHills : MonoBehaviour
{
    public static TerrainData data;

    void Awake()
    {
        data = new TerrainData();
        data.heightmapResolution = 65;
        data.size = new Vector3(128, 10, 128);
        float[,] heights = new float[65, 65];
        for (int y = 0; y < 65; ++y)
            for (int x = 0; x < 65; ++x)
                heights[y, x] = 0.3f + 0.1f * (float)System.Math.Sin(x * 0.25f) * (float)System.Math.Cos(y * 0.2f);
        data.SetHeights(0, 0, heights);
        ((TerrainCollider)GetComponent(typeof(TerrainCollider))).terrainData = data;
    }

    public static float Ground(Vector3 p)
    {
        return data.GetInterpolatedHeight((p.x + 64) / 128, (p.z + 64) / 128);
    }
}

// Drives along x at full throttle for twelve seconds; says how low the car
// came over the hills and where it ended.
public class Driver : MonoBehaviour
{
    static readonly string[] kWheels = { "WheelFL", "WheelFR", "WheelRL", "WheelRR" };

    WheelCollider[] wheels = new WheelCollider[4];
    int frames;
    float lowest = float.MaxValue;

    void Start()
    {
        rigidbody.mass = 1000;
        for (int i = 0; i < kWheels.Length; ++i)
        {
            WheelCollider wheel = (WheelCollider)GameObject.Find(kWheels[i]).GetComponent(typeof(WheelCollider));
            wheel.radius = 0.4f;
            wheel.suspensionDistance = 0.25f;
            wheel.mass = 20;
            JointSpring spring = new JointSpring();
            spring.spring = 35000;
            spring.damper = 4500;
            spring.targetPosition = 0.5f;
            wheel.suspensionSpring = spring;
            wheels[i] = wheel;
        }
        Vector3 start = transform.position;
        start.y = RollingHills.Ground(start) + 1.2f;
        transform.position = start;
    }

    void FixedUpdate()
    {
        foreach (WheelCollider wheel in wheels)
            wheel.motorTorque = 600;
    }

    void Update()
    {
        ++frames;
        if (transform.position.x < 62)
            lowest = System.Math.Min(lowest, transform.position.y - RollingHills.Ground(transform.position));
        if (frames != 720)
            return;
        Check.That("car-stays-on-hills", lowest > 0.2f, "the car came within " + lowest + " m of the ground");
        Vector3 p = transform.position;
        Check.That("car-drives-off-the-edge", p.x > 64 && p.y < 0, "the car is at " + p);
        Application.Quit();
    }
}
