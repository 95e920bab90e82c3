using KorvaEngine;
using System.Collections;

// The built-in skin copied, with green buttons 40 pixels high: in the area
// at (100, 100) the title row takes 20 pixels, then Play, Options and Quit
// follow 4 pixels apart.
public class SkinnedMenu : MonoBehaviour
{
    GUISkin m_Skin;
    string m_Pressed = "";

    IEnumerator Start()
    {
        m_Skin = (GUISkin)Instantiate(GUI.skin);
        GUIStyle button = new GUIStyle();
        button.normal.background = button.hover.background = button.active.background = SolidTexture.Of(new Color(0, 0.8f, 0, 1));
        button.normal.textColor = new Color(1, 1, 1, 1);
        button.alignment = TextAnchor.MiddleCenter;
        button.fixedHeight = 40;
        m_Skin.button = button;

        yield return new WaitForEndOfFrame();
        yield return new WaitForEndOfFrame();
        ScreenPixels screen = ScreenPixels.Read();
        // Left of the text, in the middle of Options and of the version's
        // button.
        Color options = screen.AtGUI(105, 190);
        Check.That("skinned-button", options.r < 0.1f && options.g > 0.7f && options.b < 0.1f,
                   "Options is " + options + ", not the skin's green");
        Color version = screen.AtGUI(405, 110);
        Check.That("other-script-builtin", !(version.r < 0.1f && version.g > 0.7f && version.b < 0.1f),
                   "the other script's button took this script's skin: " + version);
    }

    void OnGUI()
    {
        if (m_Skin != null)
            GUI.skin = m_Skin;
        GUILayout.BeginArea(new Rect(100, 100, 200, 300));
        GUILayout.Label("MY GAME", GUILayout.Height(16));
        if (GUILayout.Button("Play"))
            m_Pressed += "Play ";
        if (GUILayout.Button("Options"))
            m_Pressed += "Options ";
        if (GUILayout.Button("Quit"))
            m_Pressed += "Quit ";
        GUILayout.EndArea();
    }

    void Update()
    {
        if (Time.frameCount != 12)
            return;
        Check.That("click-options", m_Pressed == "Options ", "the click at (150, 190) pressed \"" + m_Pressed + "\"");
        Application.Quit();
    }
}

// Another script's GUI, drawn with whatever skin its pass starts with.
public class VersionLabel : MonoBehaviour
{
    void OnGUI()
    {
        GUI.Button(new Rect(400, 100, 100, 20), "v1.0");
    }
}
