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
        Texture2D magenta = new Texture2D(4, 4, TextureFormat.ARGB32, false);
        Color[] pixels = new Color[16];
        for (int i = 0; i < pixels.Length; ++i)
            pixels[i] = new Color(1, 0, 1, 1);
        magenta.SetPixels(pixels);
        magenta.Apply();
        m_Style = new GUIStyle();
        m_Style.normal.background = m_Style.onNormal.background = magenta;

        yield return new WaitForEndOfFrame();
        yield return new WaitForEndOfFrame();
        Texture2D shot = new Texture2D(Screen.width, Screen.height, TextureFormat.RGB24, false);
        shot.ReadPixels(new Rect(0, 0, Screen.width, Screen.height), 0, 0);
        Color[] window = shot.GetPixels(100, Screen.height - 200, 200, 100);
        int drawn = 0;
        foreach (Color pixel in window)
        {
            if (pixel.r > 0.9f && pixel.g < 0.1f && pixel.b > 0.9f)
                ++drawn;
        }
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
