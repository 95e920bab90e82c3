using KorvaEngine;

// The window stands at (100, 100), 300 by 220. Inside the skin's padding (8
// at the sides, 22 for the title) the rows are: the Name label (20 pixels),
// its field (22), the Server label, its field, the Fullscreen toggle (20),
// 4 pixels apart; the volume bar lies at (10, 190) of the window, 280 by 14,
// its thumb a tenth of its length.
public class SettingsWindow : MonoBehaviour
{
    Rect m_Window = new Rect(100, 100, 300, 220);
    string m_Name = "";
    string m_Server = "";
    bool m_Fullscreen;
    float m_Volume = 0.5f;

    void OnGUI()
    {
        m_Window = GUILayout.Window(0, m_Window, DoSettings, "Settings");
    }

    void DoSettings(int id)
    {
        GUILayout.Label("Name");
        m_Name = GUILayout.TextField(m_Name, 8);
        GUILayout.Label("Server");
        m_Server = GUILayout.TextField(m_Server);
        m_Fullscreen = GUILayout.Toggle(m_Fullscreen, "Fullscreen");
        m_Volume = GUI.HorizontalScrollbar(new Rect(10, 190, 280, 14), m_Volume, 0.1f, 0, 1.1f);
        GUI.DragWindow(new Rect(0, 0, 10000, 20));
    }

    void Update()
    {
        if (Time.frameCount != 20)
            return;
        Check.That("name-capped", m_Name == "Annabell", "the name field holds \"" + m_Name + "\"");
        Check.That("tab-to-server", m_Server == "eu.example", "the server field holds \"" + m_Server + "\"");
        Check.That("fullscreen", m_Fullscreen, "the click on Fullscreen did not switch it on");
        // The thumb dragged 50 of the 254.5 pixels it travels for a range of 1.
        Check.Near("volume", m_Volume, 0.5f + 50 / 254.5f, 0.01f);
        Application.Quit();
    }
}
