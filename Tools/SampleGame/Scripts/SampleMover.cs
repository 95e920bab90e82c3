using KorvaEngine;

// The orbiting cube's script: it circles its game object about the
// target, turns it, speeds up while Space is held (saying so in the log when
// the boost starts and ends) and quits on Escape. The speeds and the target
// are stored with the scene. It also says in the log when the first picture
// has drawn its opaque objects.
//
// With the environment variable KORVA_SAMPLE_FRAMES set to a number, the
// script takes a screenshot after that many frames and quits: a way to run
// the sample without a person and look at what it drew. Game time then runs
// at 30 frames a second of game time, whatever the wall clock does.
public class SampleMover : MonoBehaviour
{
    const float kDegreesToRadians = 0.017453292f;

    public float orbitSpeed = 45.0f;
    public float spinSpeed = 90.0f;
    public Transform target;

    int framesLeft = -1;
    bool drawn;

    void Start()
    {
        string orbit = target != null ? target.gameObject.name : "nothing";
        Debug.Log("SampleMover: started on " + gameObject.name + ", orbiting " + orbit + " at " + orbitSpeed +
                  " degrees a second");
        string frames = System.Environment.GetEnvironmentVariable("KORVA_SAMPLE_FRAMES");
        int count;
        if (frames != null && int.TryParse(frames, out count) && count > 0)
        {
            framesLeft = count;
            // Game time moves by a 30th of a second each frame, so the
            // screenshot shows the level at a known time whatever the
            // machine's speed.
            Time.captureFramerate = 30;
        }
    }

    void Update()
    {
        if (Input.GetKeyDown(KeyCode.Space))
            Debug.Log("SampleMover: boost on at frame " + Time.frameCount);
        if (Input.GetKeyUp(KeyCode.Space))
            Debug.Log("SampleMover: boost off at frame " + Time.frameCount);
        float boost = Input.GetKey(KeyCode.Space) ? 3.0f : 1.0f;
        float step = Time.deltaTime * boost;
        // On a network client the server moves the cube: its pose arrives
        // through its network view.
        if (Network.isClient)
            step = 0.0f;
        if (target != null)
            Orbit(orbitSpeed * step * kDegreesToRadians);
        transform.Rotate(Vector3.up, spinSpeed * step);
        if (Time.frameCount % 30 == 0)
            Debug.Log("SampleMover: frame " + Time.frameCount + " at " + transform.position);

        if (Input.GetKeyDown(KeyCode.Escape))
            Application.Quit();
        if (framesLeft > 0 && --framesLeft == 0)
        {
            Application.CaptureScreenshot("sample-screenshot.png");
            Application.Quit();
        }
    }

    // Every camera calls this once it has drawn the render queues before the
    // given one.
    void OnRenderObject(int queue)
    {
        if (drawn)
            return;
        drawn = true;
        Debug.Log("SampleMover: first picture drawn up to render queue " + queue + " at frame " + Time.frameCount);
    }

    // Turns the offset from the target about the world's up axis.
    void Orbit(float radians)
    {
        Vector3 offset = transform.position - target.position;
        float c = (float)System.Math.Cos(radians);
        float s = (float)System.Math.Sin(radians);
        Vector3 turned = new Vector3(offset.x * c + offset.z * s, offset.y, offset.z * c - offset.x * s);
        transform.position = target.position + turned;
    }

    void OnApplicationQuit()
    {
        Debug.Log("SampleMover: OnApplicationQuit");
    }
}
