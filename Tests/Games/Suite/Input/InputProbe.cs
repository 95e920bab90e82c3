using KorvaEngine;
using System.Collections.Generic;

// Notes every input event the GUI gets, with its frame, and checks that the
// schedule's input arrived in the frame after the one it names.
public class InputProbe : MonoBehaviour
{
    readonly List<string> m_Seen = new List<string>();

    void OnGUI()
    {
        Event e = Event.current;
        switch (e.type)
        {
        case EventType.MouseDown:
        case EventType.MouseUp:
            m_Seen.Add(Time.frameCount + " " + e.type + " " + e.mousePosition);
            break;
        case EventType.MouseDrag:
        case EventType.ScrollWheel:
            m_Seen.Add(Time.frameCount + " " + e.type + " " + e.delta);
            break;
        case EventType.KeyDown:
            m_Seen.Add(Time.frameCount + " " + (e.character != 0 ? e.character.ToString() : e.keyCode.ToString()));
            break;
        }
    }

    void Expect(string name, string seen)
    {
        Check.That(name, m_Seen.Contains(seen), "no \"" + seen + "\" among " + string.Join(", ", m_Seen.ToArray()));
    }

    void Update()
    {
        if (Time.frameCount < 12)
            return;
        Expect("click", "4 MouseDown (40.0, 50.0)");
        Expect("release", "5 MouseUp (40.0, 50.0)");
        Expect("typed", "6 i");
        Expect("key", "7 Backspace");
        Expect("wheel", "8 ScrollWheel (0.0, 6.0)");
        Expect("drag", "10 MouseDrag (10.0, 15.0)");
        Application.Quit();
    }
}
