using KorvaEngine;
using System.Collections;

// Forgot to set its player: every GUI pass ends in a NullReferenceException.
// Lowest in depth, it is drawn last, and the windows with it.
public class BrokenHud : MonoBehaviour
{
    public GameObject player;

    void OnGUI()
    {
        GUI.depth = 1;
        GUI.Label(new Rect(10, 10, 200, 20), "Health: " + player.name);
    }
}

// A plain magenta window of 200 by 100 pixels at (100, 100).
public class InventoryWindow : MonoBehaviour
{
    GUIStyle m_Style;

    IEnumerator Start()
    {
        m_Style = new GUIStyle();
        m_Style.normal.background = m_Style.onNormal.background = SolidTexture.Of(new Color(1, 0, 1, 1));

        yield return new WaitForEndOfFrame();
        yield return new WaitForEndOfFrame();
        // The window's rectangle, its rows counted from the bottom.
        int drawn = ScreenPixels.Read().Count(100, Screen.height - 200, 300, Screen.height - 100,
                                              pixel => pixel.r > 0.9f && pixel.g < 0.1f && pixel.b > 0.9f);
        Check.That("window-drawn", drawn == 200 * 100, drawn + " of the window's 20000 pixels drawn");
        Application.Quit();
    }

    void OnGUI()
    {
        GUI.depth = 2;
        if (m_Style != null)
            GUI.Window(0, new Rect(100, 100, 200, 100), delegate(int id) { }, new GUIContent(""), m_Style);
    }
}
