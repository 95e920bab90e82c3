using System.Collections;
using KorvaEngine;

// Keeps its object through a restart of the level and checks, a few frames
// later, that everything it had running still runs where it was.
public class Keeper : MonoBehaviour
{
    const int kLoadFrame = 30;
    const int kCheckFrame = 60;

    static Keeper s_Kept;

    AudioSource m_Music;
    AudioSource m_Radio;
    string m_Frames = "";
    int m_FirstFrame = -1;
    int m_Waits;
    int m_WaitsAtLoad;
    float m_SlideAtLoad;
    float m_TimeAtLoad;

    void Awake()
    {
        // The restarted level brings its own copy, which gives way.
        if (s_Kept != null)
        {
            Destroy(gameObject);
            return;
        }
        s_Kept = this;
        DontDestroyOnLoad(gameObject);
        m_Music = audio;
        m_Radio = transform.GetChild(0).audio;
        StartCoroutine(EveryFrame());
        StartCoroutine(EveryTenthOfASecond());
    }

    IEnumerator EveryFrame()
    {
        m_FirstFrame = Time.frameCount;
        while (true)
        {
            m_Frames += " " + Time.frameCount;
            yield return null;
        }
    }

    IEnumerator EveryTenthOfASecond()
    {
        while (true)
        {
            ++m_Waits;
            yield return new WaitForSeconds(0.1f);
        }
    }

    void Update()
    {
        if (s_Kept != this)
            return;
        if (Time.frameCount == 10)
        {
            // Slowed down and not looping, a two-second tone plays for
            // twenty seconds: its time only grows while the game runs.
            m_Music.loop = false;
            m_Music.pitch = 0.1f;
            m_Radio.playOnAwake = false;
            m_Radio.Stop();
            m_Radio.loop = false;
            m_Radio.pitch = 0.1f;
            m_Radio.Play();
            animation.Play("Slide");
        }
        else if (Time.frameCount == kLoadFrame)
        {
            m_Music.time = 1.0f;
            m_Radio.time = 1.0f;
            m_SlideAtLoad = transform.position.x;
            m_TimeAtLoad = Time.time;
            m_WaitsAtLoad = m_Waits;
            Application.LoadLevel(0);
        }
        else if (Time.frameCount == kCheckFrame)
        {
            CheckSource("music-keeps-playing", m_Music);
            CheckSource("radio-keeps-playing", m_Radio);
            CheckFrames();
            // One wait ends every six frames at 60 frames a second.
            Check.That("waits-go-on", m_Waits - m_WaitsAtLoad >= 4 && m_Waits - m_WaitsAtLoad <= 6,
                       (m_Waits - m_WaitsAtLoad) + " waits ended in the 30 frames after the load");
            Check.Near("slide-goes-on", transform.position.x - m_SlideAtLoad, Time.time - m_TimeAtLoad, 0.05f);
            Application.Quit();
        }
    }

    void CheckSource(string name, AudioSource source)
    {
        Check.That(name, source.isPlaying && source.time >= 1.0f && source.time < 1.9f,
                   "playing " + source.isPlaying + " at " + source.time + " s");
    }

    void CheckFrames()
    {
        // Coroutines step after Update: this frame's step is still to come.
        string expected = "";
        for (int frame = m_FirstFrame; frame < kCheckFrame; ++frame)
            expected += " " + frame;
        Check.That("coroutine-every-frame", m_Frames == expected, "stepped in frames" + m_Frames);
    }
}
