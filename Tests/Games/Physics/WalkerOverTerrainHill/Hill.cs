using KorvaEngine;

// A ridge across the terrain along z, 3 m high at x = 0, made of a cosine
// bump 16 m wide, and the walkers that cross it.
public class Hill : MonoBehaviour
{
    public static TerrainData data;

    void Awake()
    {
        data = new TerrainData();
        data.heightmapResolution = 65;
        data.size = new Vector3(64, 10, 64);
        float[,] heights = new float[65, 65];
        for (int z = 0; z < 65; ++z)
            for (int x = 0; x < 65; ++x)
            {
                float fromTop = x - 32;
                float h = System.Math.Abs(fromTop) < 8 ? 1.5f + 1.5f * (float)System.Math.Cos(fromTop / 8 * 3.14159265) : 0;
                heights[z, x] = h / 10;
            }
        data.SetHeights(0, 0, heights);
        ((TerrainCollider)GetComponent(typeof(TerrainCollider))).terrainData = data;
        Walker("crosses-at-4", 4, -4);
        Walker("crosses-at-8", 8, 4);
    }

    static void Walker(string name, float speed, float z)
    {
        GameObject walker = new GameObject(name);
        walker.transform.position = new Vector3(-10, 1.08f, z);
        walker.AddComponent(typeof(CharacterController));
        ((HillWalker)walker.AddComponent(typeof(HillWalker))).speed = speed;
    }

    public static float Ground(Vector3 p)
    {
        return data.GetInterpolatedHeight((p.x + 32) / 64, (p.z + 32) / 64);
    }
}

// Walks along +x from its second second to x = 14; counts the frames of its
// walk it is not grounded and the farthest its feet got from the ground
// under it.
public class HillWalker : MonoBehaviour
{
    public float speed;

    CharacterController controller;
    int frames;
    int airborne;
    float farthest;

    void Start()
    {
        controller = (CharacterController)GetComponent(typeof(CharacterController));
        controller.slopeLimit = 45;
        controller.stepOffset = 0.3f;
    }

    void Update()
    {
        ++frames;
        bool going = frames > 60 && transform.position.x < 14;
        controller.SimpleMove(new Vector3(going ? speed : 0, 0, 0));
        if (going)
        {
            airborne += controller.isGrounded ? 0 : 1;
            // The capsule's round bottom touches a slope beside the point under its centre.
            float feet = transform.position.y - 1.08f;
            farthest = System.Math.Max(farthest, System.Math.Abs(feet - Hill.Ground(transform.position)));
        }
        if (frames != 420)
            return;
        Check.That(name, airborne == 0 && farthest < 0.2f && transform.position.x > 10,
                   airborne + " frames in the air, feet up to " + farthest + " m off the ground, ends at " +
                   transform.position);
    }
}
