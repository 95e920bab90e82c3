using KorvaEngine;
using System.Collections;

// Looks up at the empty sky: its picture is its dark red background.
public class MonitorCamera : MonoBehaviour
{
    void Awake()
    {
        MonitorHud.picture = new RenderTexture(128, 128, 16);
        camera.targetTexture = MonitorHud.picture;
        camera.backgroundColor = new Color(0.6f, 0, 0, 1);
    }
}

// A yellow panel at (20, 20) and the monitor's picture at (250, 50): the GUI
// draws in the window, never into the picture the camera left bound.
public class MonitorHud : MonoBehaviour
{
    public static RenderTexture picture;
    GUIStyle m_Panel;

    IEnumerator Start()
    {
        m_Panel = new GUIStyle();
        m_Panel.normal.background = SolidTexture.Of(new Color(1, 1, 0, 1));

        yield return new WaitForEndOfFrame();
        yield return new WaitForEndOfFrame();
        RenderTexture.active = picture;
        Texture2D inside = new Texture2D(128, 128, TextureFormat.RGB24, false);
        inside.ReadPixels(new Rect(0, 0, 128, 128), 0, 0);
        RenderTexture.active = null;
        // The picture's rows count from the bottom: this is near its top-left.
        Color corner = inside.GetPixel(10, 117);
        Check.That("picture-clean", corner.r > 0.5f && corner.g < 0.1f,
                   "the monitor's picture shows " + corner + " where the GUI's panel lies in the window");
        ScreenPixels screen = ScreenPixels.Read();
        Color panel = screen.AtGUI(30, 30);
        Check.That("panel-in-window", panel.r > 0.9f && panel.g > 0.9f && panel.b < 0.1f,
                   "window pixel (30, 30) is " + panel);
        Color shown = screen.AtGUI(300, 100);
        Check.That("picture-shown", shown.r > 0.5f && shown.g < 0.1f, "the box's picture shows " + shown);
        Application.Quit();
    }

    void OnGUI()
    {
        if (m_Panel == null)
            return;
        GUI.Box(new Rect(20, 20, 100, 100), new GUIContent(""), m_Panel);
        GUI.Box(new Rect(250, 50, 128, 128), new GUIContent(picture), GUI.skin.box);
    }
}
