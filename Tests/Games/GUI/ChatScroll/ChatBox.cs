using KorvaEngine;

// Thirty messages, 20 pixels high and 4 apart, in a view 150 high at
// (20, 20). The schedule turns the wheel one notch towards the user (60
// pixels) over the view, then clicks 15 pixels below the view's top.
public class ChatBox : MonoBehaviour
{
    Vector2 m_Scroll;
    string m_Clicked = "";

    void OnGUI()
    {
        GUILayout.BeginArea(new Rect(20, 20, 300, 200));
        m_Scroll = GUILayout.BeginScrollView(m_Scroll, GUILayout.Height(150));
        for (int i = 0; i < 30; ++i)
        {
            if (GUILayout.Button("message " + i, GUILayout.Height(20)))
                m_Clicked = "message " + i;
        }
        GUILayout.EndScrollView();
        GUILayout.EndArea();
    }

    void Update()
    {
        if (Time.frameCount == 8)
            Check.That("still-scrolled", m_Scroll.y == 60, "the view stands at " + m_Scroll.y + ", not 60, three frames after the wheel");
        if (Time.frameCount == 12)
        {
            // 15 pixels into a view scrolled by 60: 75 pixels down the list.
            Check.That("click-picks-scrolled", m_Clicked == "message 3", "the click pressed \"" + m_Clicked + "\"");
            Application.Quit();
        }
    }
}
