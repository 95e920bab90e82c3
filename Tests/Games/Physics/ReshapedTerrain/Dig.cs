using KorvaEngine;

// A flat terrain 2 m high, six bodies on it in two rows; reshaped at frame
// 120, checked at frame 400.
public class Digger : MonoBehaviour
{
    public static TerrainData data;

    Rigidbody[] bodies = new Rigidbody[6];
    int frames;

    public static float Ground(Vector3 p)
    {
        return data.GetInterpolatedHeight((p.x + 32) / 64, (p.z + 32) / 64);
    }

    static float[,] Block(int width, int length, float height)
    {
        float[,] block = new float[length, width];
        for (int y = 0; y < length; ++y)
            for (int x = 0; x < width; ++x)
                block[y, x] = height;
        return block;
    }

    void Awake()
    {
        data = new TerrainData();
        data.heightmapResolution = 33;
        data.size = new Vector3(64, 10, 64);
        data.SetHeights(0, 0, Block(33, 33, 0.2f));
        ((TerrainCollider)GetComponent(typeof(TerrainCollider))).terrainData = data;
        for (int i = 0; i < bodies.Length; ++i)
        {
            GameObject body = new GameObject("Body" + i);
            body.transform.position = new Vector3(-10 + (i % 3) * 2, 2.6f, i < 3 ? -10 : 10);
            if (i % 2 == 0)
                body.AddComponent(typeof(BoxCollider));
            else
                body.AddComponent(typeof(SphereCollider));
            bodies[i] = (Rigidbody)body.AddComponent(typeof(Rigidbody));
        }
    }

    void Update()
    {
        ++frames;
        if (frames == 120)
        {
            data.SetHeights(9, 9, Block(7, 5, 0.05f));
            data.SetHeights(9, 19, Block(7, 5, 0.3f));
            data.SetHeights(20, 20, Block(3, 3, 0.3f));
        }
        if (frames != 400)
            return;
        string off = "";
        foreach (Rigidbody body in bodies)
        {
            Vector3 p = body.transform.position;
            if (System.Math.Abs(p.y - 0.5f - Ground(p)) > 0.05f)
                off += " " + body.name + " at " + p.y + " over ground at " + Ground(p) + ";";
        }
        Check.That("bodies-follow-the-ground", off == "", off);
    }
}

// Stands still; says whether it stands on the raised ground.
public class Stander : MonoBehaviour
{
    CharacterController controller;
    int frames;

    void Start()
    {
        controller = (CharacterController)GetComponent(typeof(CharacterController));
        controller.slopeLimit = 45;
        controller.stepOffset = 0.3f;
    }

    void Update()
    {
        controller.SimpleMove(Vector3.zero);
        if (++frames != 390)
            return;
        float feet = transform.position.y - 1;
        float ground = Digger.Ground(transform.position);
        Check.That("walker-stands-on-raised-ground", feet > ground - 0.01f && feet < ground + 0.1f &&
                   controller.isGrounded, "its feet are at " + feet + ", the ground at " + ground);
    }
}
