using KorvaEngine;

// Asks the line renderer for 1 << 30 positions (12 GB of them), then looks
// at the line a frame later.
public class HugeLine : MonoBehaviour
{
    LineRenderer m_Line;
    Bounds m_Before;
    int m_Frame;

    void Start()
    {
        m_Line = (LineRenderer)GetComponent(typeof(LineRenderer));
        m_Before = renderer.bounds;
        m_Line.SetVertexCount(1 << 30);
    }

    void Update()
    {
        ++m_Frame;
        if (m_Frame == 2)
        {
            Check.Ok("goes-on");
            Bounds now = renderer.bounds;
            Check.That("line-kept", (now.min - m_Before.min).magnitude < 0.001f &&
                                        (now.max - m_Before.max).magnitude < 0.001f,
                       "bounds " + now.min + " to " + now.max + ", were " + m_Before.min + " to " + m_Before.max);
            m_Line.SetVertexCount(3);
            m_Line.SetPosition(2, new Vector3(0, 3, 0));
        }
        else if (m_Frame == 4)
        {
            Bounds grown = renderer.bounds;
            Check.Near("line-grows", grown.max.y, 3, 0.001f);
            Application.Quit();
        }
    }
}
