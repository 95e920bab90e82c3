using KorvaEngine;
using System.Collections;

// A purple panel at (20, 20), 200 by 100, a Map button at (20, 140), 100 by
// 30, and a name field at (20, 180), 200 by 24. Level 1 loads at frame 8.
public class KeptHud : MonoBehaviour
{
    GUIStyle m_Panel;
    int m_Maps;
    string m_Name = "";

    IEnumerator Start()
    {
        DontDestroyOnLoad(gameObject);
        m_Panel = new GUIStyle();
        m_Panel.normal.background = SolidTexture.Of(new Color(0.6f, 0, 0.8f, 1));
        while (Time.frameCount < 8)
            yield return null;
        Application.LoadLevel(1);
        while (Time.frameCount < 14)
            yield return null;
        yield return new WaitForEndOfFrame();
        Color panel = ScreenPixels.Read().AtGUI(40, 40);
        Check.That("panel-kept", System.Math.Abs(panel.r - 0.6f) < 0.1f && panel.g < 0.1f && System.Math.Abs(panel.b - 0.8f) < 0.1f,
                   "after the load the panel is " + panel);
        while (Time.frameCount < 20)
            yield return null;
        Check.That("map-after-load", m_Maps == 1, "Map was pressed " + m_Maps + " times");
        Check.That("name-kept", m_Name == "Ann", "the name field holds \"" + m_Name + "\"");
        Application.Quit();
    }

    void OnGUI()
    {
        if (m_Panel == null)
            return;
        GUI.Box(new Rect(20, 20, 200, 100), new GUIContent(""), m_Panel);
        if (GUI.Button(new Rect(20, 140, 100, 30), "Map"))
            ++m_Maps;
        m_Name = GUI.TextField(new Rect(20, 180, 200, 24), m_Name);
    }
}
