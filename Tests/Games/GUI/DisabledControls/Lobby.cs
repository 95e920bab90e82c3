using KorvaEngine;
using System.Collections;

// The player clicks into the field and types "ab" while the lobby is open;
// from frame 6 on it is locked, and the schedule types "cd" into the field
// that still holds the keyboard and clicks Start.
public class Lobby : MonoBehaviour
{
    string m_Name = "";
    bool m_Started;
    bool m_Locked;

    // The button's face while the lobby is open, then once it is locked.
    IEnumerator Start()
    {
        yield return new WaitForEndOfFrame();
        Color open = ButtonPixel();
        while (!m_Locked)
            yield return null;
        yield return new WaitForEndOfFrame();
        Color locked = ButtonPixel();
        float change = System.Math.Abs(locked.r - open.r) + System.Math.Abs(locked.g - open.g) +
                       System.Math.Abs(locked.b - open.b);
        Check.That("greyed", change > 0.05f, "the locked button's face is " + locked + ", as when it was open");
    }

    // The Start button's face, where its text does not reach.
    static Color ButtonPixel()
    {
        return ScreenPixels.Read().AtGUI(24, 64);
    }

    void OnGUI()
    {
        GUI.enabled = !m_Locked;
        m_Name = GUI.TextField(new Rect(20, 20, 160, 24), m_Name);
        if (GUI.Button(new Rect(20, 60, 160, 30), "Start"))
            m_Started = true;
    }

    void Update()
    {
        if (Time.frameCount == 6)
        {
            Check.That("typed-while-open", m_Name == "ab", "the field holds \"" + m_Name + "\"");
            m_Locked = true;
        }
        if (Time.frameCount == 12)
        {
            Check.That("field-locked", m_Name == "ab", "the locked field took typing: \"" + m_Name + "\"");
            Check.That("button-locked", !m_Started, "the locked Start button was pressed");
            Application.Quit();
        }
    }
}
