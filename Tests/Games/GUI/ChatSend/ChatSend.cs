using KorvaEngine;
using System.Collections.Generic;

// Twelve old lines of 20 pixels, 4 apart, in a view 200 high: the view
// scrolls, its bar shows, and the field below it must still be the one
// FocusControl named in every event.
public class ChatSend : MonoBehaviour
{
    readonly List<string> m_Lines = new List<string>();
    string m_Typed = "";
    Vector2 m_Scroll;
    bool m_Newest;

    void Start()
    {
        for (int i = 0; i < 12; ++i)
            m_Lines.Add("old line " + i);
    }

    void OnGUI()
    {
        Event e = Event.current;
        if (e.type == EventType.KeyDown && e.keyCode == KeyCode.Return && m_Typed.Length > 0)
        {
            m_Lines.Add(m_Typed);
            m_Typed = "";
            m_Newest = true;
            e.Use();
        }
        // As far down as it goes once the layout event has measured the
        // lines: the view keeps the newest line in sight.
        if (m_Newest && e.type == EventType.Layout)
            m_Scroll.y = 100000;
        GUILayout.BeginArea(new Rect(10, 10, 300, 260));
        m_Scroll = GUILayout.BeginScrollView(m_Scroll, GUILayout.Height(200));
        foreach (string line in m_Lines)
            GUILayout.Label(line, GUILayout.Height(20));
        GUILayout.EndScrollView();
        GUI.SetNextControlName("chat");
        m_Typed = GUILayout.TextField(m_Typed);
        GUILayout.EndArea();
        if (Time.frameCount == 2)
            GUI.FocusControl("chat");
    }

    void Update()
    {
        if (Time.frameCount != 16)
            return;
        string last = m_Lines[m_Lines.Count - 1];
        Check.That("lines-sent", m_Lines.Count == 14 && last == "second",
                   m_Lines.Count + " lines, the last \"" + last + "\"");
        // 14 lines: 14 * 20 + 13 * 4 = 332 pixels, 200 of them shown.
        Check.That("at-newest", m_Scroll.y == 132, "the view stands at " + m_Scroll.y + ", not at its end, 132");
        Application.Quit();
    }
}
