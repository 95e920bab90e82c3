using KorvaEngine;

// A flat terrain, 64 m square at height 0, and the runners.
public class FlatLand : MonoBehaviour
{
    void Awake()
    {
        TerrainData data = new TerrainData();
        data.heightmapResolution = 33;
        data.size = new Vector3(64, 10, 64);
        data.SetHeights(0, 0, new float[33, 33]);
        ((TerrainCollider)GetComponent(typeof(TerrainCollider))).terrainData = data;
        Make("terrain-at-3", new Vector3(-20, 1.08f, -5), 3);
        Make("terrain-at-8", new Vector3(-20, 1.08f, 5), 8);
        Make("floor-at-3", new Vector3(80, 1.08f, -5), 3);
        Make("floor-at-8", new Vector3(80, 1.08f, 5), 8);
        Make("mesh-at-3", new Vector3(180, 1.08f, -5), 3);
        Make("mesh-at-8", new Vector3(180, 1.08f, 5), 8);
    }

    static void Make(string name, Vector3 position, float speed)
    {
        GameObject runner = new GameObject(name);
        runner.transform.position = position;
        runner.AddComponent(typeof(CharacterController));
        ((Runner)runner.AddComponent(typeof(Runner))).speed = speed;
    }
}

// Stands for a second, runs along +x for two seconds, then stands; counts
// the frames it is not grounded after its first second.
public class Runner : MonoBehaviour
{
    public float speed;

    CharacterController controller;
    int frames;
    string airborne = "";

    void Start()
    {
        controller = (CharacterController)GetComponent(typeof(CharacterController));
    }

    void Update()
    {
        ++frames;
        bool running = frames > 60 && frames <= 180;
        controller.SimpleMove(new Vector3(running ? speed : 0, 0, 0));
        if (frames > 60 && !controller.isGrounded && airborne.Length < 300)
            airborne += " " + frames + (running ? " running" : " standing");
        if (frames != 300)
            return;
        Check.That(name, airborne == "" && System.Math.Abs(transform.position.y - 1.08f) < 0.005f,
                   "not grounded at frames" + airborne + "; it stands at " + transform.position.y);
    }
}
