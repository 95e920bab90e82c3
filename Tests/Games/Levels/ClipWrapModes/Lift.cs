using KorvaEngine;

// Watches the first clip end, then plays the second and watches it loop.
public class Lift : MonoBehaviour
{
    float m_BobStarted = -1;

    void Update()
    {
        if (m_BobStarted < 0 && Time.time >= 1.25f)
        {
            Check.That("first-clip-once", !animation.IsPlaying("Rise") && System.Math.Abs(transform.position.x - 1) < 0.01f,
                       "Rise playing " + animation.IsPlaying("Rise") + " at x " + transform.position.x);
            animation.Play("Bob");
            m_BobStarted = Time.time;
        }
        // Two and a half times round the half-second clip: half way up.
        else if (m_BobStarted >= 0 && Time.time - m_BobStarted >= 1.25f)
        {
            float y = transform.position.y;
            Check.That("second-clip-loops", animation.IsPlaying("Bob") && System.Math.Abs(y - 0.5f) < 0.1f,
                       "Bob playing " + animation.IsPlaying("Bob") + " at y " + y + " after " +
                           (Time.time - m_BobStarted) + " s");
            Application.Quit();
        }
    }
}
