using KorvaEngine;

// Makes a flat terrain of the given size and resolution for the collider on
// its object and puts 25 balls on it, one at each point of a 5 x 5 spread
// over a cell, each in a cell of its own apart from the others: once dropped
// from 2 m, once set down. After five seconds it says whether each lies
// still where it came down.
public class FlatTerrainBalls : MonoBehaviour
{
    public float size = 64;
    public int resolution = 33;

    const int kSpread = 5;
    const float kRadius = 0.5f;

    Rigidbody[] dropped;
    Rigidbody[] setDown;
    Vector3[] droppedAt;
    Vector3[] setDownAt;
    int frames;

    void Awake()
    {
        TerrainData data = new TerrainData();
        data.heightmapResolution = resolution;
        data.size = new Vector3(size, 20, size);
        ((TerrainCollider)GetComponent(typeof(TerrainCollider))).terrainData = data;
        dropped = MakeBalls(2, 0.1f, out droppedAt);
        setDown = MakeBalls(0, 0.55f, out setDownAt);
    }

    // Balls on the terrain from `start` (a fraction of its length) on.
    Rigidbody[] MakeBalls(float drop, float start, out Vector3[] places)
    {
        float cell = size / (resolution - 1);
        // Cells far enough apart that the balls never meet.
        int apart = (int)(3 / cell) + 1;
        Rigidbody[] balls = new Rigidbody[kSpread * kSpread];
        places = new Vector3[balls.Length];
        for (int i = 0; i < balls.Length; ++i)
        {
            int u = i % kSpread;
            int v = i / kSpread;
            float x = (1 + u * apart + (u + 0.5f) / kSpread) * cell;
            float z = start * size + (v * apart + (v + 0.5f) / kSpread) * cell;
            places[i] = transform.position + new Vector3(x, kRadius + drop, z);
            GameObject ball = new GameObject("Ball");
            ball.transform.position = places[i];
            ball.AddComponent(typeof(SphereCollider));
            balls[i] = (Rigidbody)ball.AddComponent(typeof(Rigidbody));
        }
        return balls;
    }

    void Report(string check, Rigidbody[] balls, Vector3[] places)
    {
        string moved = "";
        for (int i = 0; i < balls.Length; ++i)
        {
            Vector3 away = balls[i].transform.position - places[i];
            away.y = 0;
            if (away.magnitude > 0.02f || balls[i].velocity.magnitude > 0.01f)
                moved += " ball " + i + " " + away.magnitude + " m away at " + balls[i].velocity.magnitude + " m/s;";
        }
        Check.That(check, moved == "", moved);
    }

    void Update()
    {
        if (++frames != 300)
            return;
        string cells = size / (resolution - 1) > 1 ? "wide-cells-" : "small-cells-";
        Report(cells + "dropped-balls-rest", dropped, droppedAt);
        Report(cells + "set-down-balls-rest", setDown, setDownAt);
    }
}
