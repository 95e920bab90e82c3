using KorvaEngine;
using System.Collections;

public class WholeView : MonoBehaviour
{
    void Awake()
    {
        camera.depth = 0;
        camera.backgroundColor = new Color(0, 0, 0.5f, 1);
    }
}

// The minimap: a quarter of the window's width and height in its top-right
// corner, drawn after the whole view.
public class MinimapView : MonoBehaviour
{
    void Awake()
    {
        camera.depth = 1;
        camera.rect = new Rect(0.75f, 0.75f, 0.25f, 0.25f);
        camera.backgroundColor = new Color(0.5f, 0, 0, 1);
    }
}

// A yellow panel at (20, 20) and a QUIT button below it, in window pixels;
// the input schedule clicks the button where it is drawn.
public class InsetCameraMenu : MonoBehaviour
{
    GUIStyle m_Panel;
    bool m_Quit;

    IEnumerator Start()
    {
        m_Panel = new GUIStyle();
        m_Panel.normal.background = SolidTexture.Of(new Color(1, 1, 0, 1));

        yield return new WaitForEndOfFrame();
        yield return new WaitForEndOfFrame();
        ScreenPixels screen = ScreenPixels.Read();
        Color panel = screen.AtGUI(30, 30);
        Check.That("panel-in-window", panel.r > 0.9f && panel.g > 0.9f && panel.b < 0.1f,
                   "window pixel (30, 30) is " + panel + ", not the yellow panel");
        // Where a quarter-size panel would lie inside the minimap.
        Color minimap = screen.AtGUI(Screen.width * 3 / 4 + 8, 8);
        Check.That("minimap-clear", minimap.r > 0.4f && minimap.g < 0.1f,
                   "the minimap's pixel (8, 8) is " + minimap + ", not its background");
    }

    void Update()
    {
        if (Time.frameCount == 12)
        {
            Check.That("click-reaches-button", m_Quit, "the click at (60, 160) did not press QUIT");
            Application.Quit();
        }
    }

    void OnGUI()
    {
        if (m_Panel != null)
            GUI.Box(new Rect(20, 20, 100, 100), new GUIContent(""), m_Panel);
        if (GUI.Button(new Rect(20, 140, 100, 40), "QUIT"))
            m_Quit = true;
    }
}
