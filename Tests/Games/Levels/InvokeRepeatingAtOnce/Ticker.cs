using KorvaEngine;

// Counts the calls of two repeating invocations started without delay.
public class Ticker : MonoBehaviour
{
    int m_Fast;
    int m_Slow;
    int m_SlowAtHalfSecond = -1;
    float m_Started;

    void Start()
    {
        m_Started = Time.time;
        InvokeRepeating("Fast", 0, 0.1f);
        InvokeRepeating("Slow", 0, 1);
    }

    void Fast()
    {
        ++m_Fast;
    }

    void Slow()
    {
        ++m_Slow;
    }

    void Update()
    {
        float elapsed = Time.time - m_Started;
        if (m_SlowAtHalfSecond < 0 && elapsed >= 0.5f)
            m_SlowAtHalfSecond = m_Slow;
        if (elapsed < 1.05f)
            return;
        // Calls at 0, 0.1, ... 1.0 s: eleven, give or take the one at the edge.
        Check.That("fast-every-tenth", m_Fast >= 10 && m_Fast <= 12, m_Fast + " calls in " + elapsed + " s");
        Check.That("slow-once-at-first", m_SlowAtHalfSecond == 1, m_SlowAtHalfSecond + " calls in the first half second");
        Application.Quit();
    }
}
