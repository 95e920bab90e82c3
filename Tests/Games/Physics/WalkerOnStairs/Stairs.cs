using KorvaEngine;

// Lays one flight of eight steps, 0.6 deep, in front of each walker, and a
// landing after it.
public class StairBuilder : MonoBehaviour
{
    static readonly string[] kNames = { "climbs-0.25-at-2", "climbs-0.25-at-6", "climbs-0.2-at-2", "stops-at-0.35" };
    static readonly float[] kRises = { 0.25f, 0.25f, 0.2f, 0.35f };
    static readonly float[] kSpeeds = { 2, 6, 2, 2 };

    void Awake()
    {
        for (int lane = 0; lane < kNames.Length; ++lane)
        {
            float z = lane * 5;
            for (int step = 0; step < 9; ++step)
            {
                bool landing = step == 8;
                float top = kRises[lane] * System.Math.Min(step + 1, 8);
                float depth = landing ? 4 : 0.6f;
                GameObject block = new GameObject("Step");
                block.AddComponent(typeof(BoxCollider));
                block.transform.position = new Vector3(2 + 0.6f * step + depth * 0.5f, top * 0.5f, z);
                block.transform.localScale = new Vector3(depth, top, 3);
            }
            GameObject walker = new GameObject(kNames[lane]);
            walker.transform.position = new Vector3(0, 1.08f, z);
            walker.AddComponent(typeof(CharacterController));
            StairWalker script = (StairWalker)walker.AddComponent(typeof(StairWalker));
            script.speed = kSpeeds[lane];
            script.landing = kRises[lane] * 8;
            script.climbs = kRises[lane] <= 0.3f;
        }
    }
}

// Walks along x for four seconds, as far as the landing, and says where it
// stands.
public class StairWalker : MonoBehaviour
{
    public float speed;
    public float landing;
    public bool climbs;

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
        // It stops on the landing.
        controller.SimpleMove(new Vector3(transform.position.x < 8.5f ? speed : 0, 0, 0));
        if (++frames != 240)
            return;
        // The capsule's foot: the skin below the bottom of a 2 m capsule.
        Vector3 p = transform.position;
        float feet = p.y - 1.08f;
        if (climbs)
            Check.That(name, feet > landing - 0.01f && p.x > 6.8f, "stands at x " + p.x + " with its feet at " + feet +
                       ", the landing is at " + landing);
        else
            Check.That(name, feet < 0.01f && p.x < 2 && p.x > 1.5f,
                       "stands at x " + p.x + " with its feet at " + feet);
    }
}
