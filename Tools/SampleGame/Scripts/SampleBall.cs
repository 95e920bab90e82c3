using KorvaEngine;

// The ball on the pedestal: the arrow keys push it over the pedestal's top,
// and it counts what it runs into, saying each new hit in the log with the
// speed it hit at and showing the count on its GUI text, which it reads back
// when the game ends. Each hit knocks:
// the ball's sound plays once more, over any knock still ringing. Space
// makes it jump, but only when a ray finds ground just below it. The
// pedestal's hum rises in pitch with the ball's speed.
public class SampleBall : MonoBehaviour
{
    // Pitch gained per metre a second.
    const float kPitchPerSpeed = 0.1f;
    // A plain force in newtons and a change of velocity, as the force mode
    // numbers them.
    const int kForce = 0;
    const int kVelocityChange = 2;
    // How far below the ball's bottom the ground may be for a jump.
    const float kGroundGap = 0.1f;
    // The layer rays pass through by default.
    const int kIgnoreRaycastLayer = 2;

    public float jumpSpeed = 4.0f;

    public float push = 10.0f;
    public GUIText counter;

    int hits;
    AudioSource hum;
    float highestPitch = 1.0f;

    // The ball's own rays start at its centre: on the ignored layer they pass
    // through its collider.
    void Start()
    {
        gameObject.layer = kIgnoreRaycastLayer;
        GameObject pedestal = GameObject.Find("Pedestal");
        hum = pedestal != null ? pedestal.audio : null;
    }

    void FixedUpdate()
    {
        Vector3 direction = SampleArrows.Direction();
        if (direction.magnitude > 0.0f)
            rigidbody.AddForce(direction * push, kForce);
    }

    void Update()
    {
        if (hum != null)
        {
            hum.pitch = 1.0f + rigidbody.velocity.magnitude * kPitchPerSpeed;
            highestPitch = System.Math.Max(highestPitch, hum.pitch);
        }
        if (!Input.GetKeyDown(KeyCode.Space))
            return;
        float radius = 0.5f * transform.lossyScale.y;
        RaycastHit ground;
        if (Physics.Raycast(transform.position, Vector3.down, out ground, radius + kGroundGap))
        {
            rigidbody.AddForce(Vector3.up * jumpSpeed, kVelocityChange);
            Debug.Log("SampleBall: jumps off " + ground.collider.gameObject.name);
        }
        else
        {
            Debug.Log("SampleBall: no ground below, no jump");
        }
    }

    // What the GUI text holds at the end, read back through its binding.
    void OnApplicationQuit()
    {
        if (counter != null)
            Debug.Log("SampleBall: the counter reads " + counter.text);
        Debug.Log("SampleBall: the hum rose to pitch " + highestPitch);
    }

    void OnCollisionEnter(Collision collision)
    {
        ++hits;
        string other = collision.collider != null ? collision.collider.gameObject.name : "something";
        Debug.Log("SampleBall: hit " + hits + ", " + other + ", at " + collision.relativeVelocity.magnitude + " m/s");
        if (counter != null)
            counter.text = "HITS: " + hits;
        if (audio != null)
            audio.PlayOneShot(audio.clip, 1.0f);
    }
}
