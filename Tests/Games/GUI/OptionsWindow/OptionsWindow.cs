using KorvaEngine;

// The window starts at (100, 100), 300 by 200. Inside the skin's padding (8
// at the sides, 22 for the title) its rows are 20, 20 and 30 pixels high, 4
// apart: Apply spans 8 to 292 across and 70 to 100 down the window.
public class OptionsWindow : MonoBehaviour
{
    Rect m_Window = new Rect(100, 100, 300, 200);
    bool m_Sound;
    string m_Name = "Player";
    bool m_Applied;

    void OnGUI()
    {
        m_Window = GUI.Window(0, m_Window, DoOptions, "Options");
    }

    void DoOptions(int id)
    {
        m_Sound = GUILayout.Toggle(m_Sound, "Sound", GUILayout.Height(20));
        m_Name = GUILayout.TextField(m_Name, GUILayout.Height(20));
        if (GUILayout.Button("Apply", GUILayout.Height(30)))
            m_Applied = true;
        GUI.DragWindow(new Rect(0, 0, 10000, 20));
    }

    void Update()
    {
        if (Time.frameCount != 12)
            return;
        Check.That("dragged-by-title", m_Window.x == 140 && m_Window.y == 130,
                   "the window stands at " + m_Window.x + ", " + m_Window.y + " after a drag by (40, 30) from (100, 100)");
        Check.That("apply-inside-padding", m_Applied, "the click on Apply in the moved window did not press it");
        Application.Quit();
    }
}
