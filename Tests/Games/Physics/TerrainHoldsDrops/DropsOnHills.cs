using KorvaEngine;

// Hills 2 to 4 m high over a 64 m square; 24 bodies dropped from high up,
// and a resting ball whose ground rises a metre at frame 200. At frame 500
// each body is checked against the terrain's height where it lies.
public class DropsOnHills : MonoBehaviour
{
    static readonly float[] kHeights = { 50, 80, 100, 120 };

    TerrainData data;
    Rigidbody[] dropped;
    Rigidbody resting;
    int frames;

    float[,] Hills(float lift)
    {
        float[,] heights = new float[33, 33];
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 33; ++x)
                heights[y, x] = 0.15f + 0.05f * (float)System.Math.Sin(x * 0.4f) * (float)System.Math.Cos(y * 0.3f) + lift;
        return heights;
    }

    Rigidbody Make(string name, Vector3 position, bool crate)
    {
        GameObject body = new GameObject(name);
        body.transform.position = position;
        if (crate)
            body.AddComponent(typeof(BoxCollider));
        else
            body.AddComponent(typeof(SphereCollider));
        return (Rigidbody)body.AddComponent(typeof(Rigidbody));
    }

    float Ground(Vector3 p)
    {
        return transform.position.y + data.GetInterpolatedHeight((p.x - transform.position.x) / 64,
                                                                 (p.z - transform.position.z) / 64);
    }

    void Awake()
    {
        data = new TerrainData();
        data.heightmapResolution = 33;
        data.size = new Vector3(64, 20, 64);
        data.SetHeights(0, 0, Hills(0));
        ((TerrainCollider)GetComponent(typeof(TerrainCollider))).terrainData = data;
        dropped = new Rigidbody[24];
        for (int i = 0; i < dropped.Length; ++i)
            dropped[i] = Make("Dropped", new Vector3(-25 + (i % 6) * 9, kHeights[i / 6], -20 + (i / 6) * 10), i % 2 == 1);
        resting = Make("Resting", new Vector3(20, 0, 20), false);
        resting.transform.position = new Vector3(20, Ground(new Vector3(20, 0, 20)) + 0.6f, 20);
    }

    void Update()
    {
        ++frames;
        if (frames == 200)
            data.SetHeights(0, 0, Hills(0.05f));
        if (frames != 500)
            return;
        string under = "";
        for (int i = 0; i < dropped.Length; ++i)
        {
            Vector3 p = dropped[i].transform.position;
            if (p.y - 0.5f < Ground(p) - 0.1f)
                under += " body " + i + " from " + kHeights[i / 6] + " m at " + p.y + " over ground at " + Ground(p) + ";";
        }
        Check.That("drops-stay-on-top", under == "", under);
        Vector3 r = resting.transform.position;
        Check.That("raised-ground-lifts-ball", r.y - 0.5f > Ground(r) - 0.1f,
                   "the ball is at " + r.y + ", the raised ground at " + Ground(r));
        Application.Quit();
    }
}
