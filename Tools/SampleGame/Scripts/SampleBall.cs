using KorvaEngine;

// The ball on the pedestal: the arrow keys push it over the pedestal's top,
// and it counts what it runs into, saying each new hit in the log with the
// speed it hit at and showing the count on its GUI text, which it reads back
// when the game ends. Each hit knocks:
// the ball's sound plays once more, over any knock still ringing.
public class SampleBall : MonoBehaviour
{
    // A plain force in newtons, as the force mode numbers it.
    const int kForce = 0;

    public float push = 10.0f;
    public GUIText counter;

    int hits;

    void FixedUpdate()
    {
        Vector3 direction = SampleArrows.Direction();
        if (direction.magnitude > 0.0f)
            rigidbody.AddForce(direction * push, kForce);
    }

    // What the GUI text holds at the end, read back through its binding.
    void OnApplicationQuit()
    {
        if (counter != null)
            Debug.Log("SampleBall: the counter reads " + counter.text);
    }

    void OnCollisionEnter(Collision collision)
    {
        ++hits;
        string other = collision.m_Collider != null ? collision.m_Collider.gameObject.name : "something";
        Debug.Log("SampleBall: hit " + hits + ", " + other + ", at " + collision.m_RelativeVelocity.magnitude + " m/s");
        if (counter != null)
            counter.text = "HITS: " + hits;
        if (audio != null)
            audio.PlayOneShot(audio.clip, 1.0f);
    }
}
