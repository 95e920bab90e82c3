using KorvaEngine;

public class ScreenSetter : MonoBehaviour
{
    const string kWidth = "Screenmanager Resolution Width";
    const string kHeight = "Screenmanager Resolution Height";

    void Start()
    {
        int width = Screen.width;
        int height = Screen.height;
        string taken = "";
        foreach (int[] size in new int[][] { new int[] { 0, 0 }, new int[] { -640, 480 }, new int[] { 320, -1 } })
        {
            Screen.SetResolution(size[0], size[1], false, 0);
            if (Screen.width != width || Screen.height != height || PlayerPrefs.GetInt(kWidth, width) != width ||
                PlayerPrefs.GetInt(kHeight, height) != height)
                taken += " " + size[0] + "x" + size[1] + " gave " + Screen.width + "x" + Screen.height;
        }
        Check.That("no-size-without-pixels", taken == "", "taken:" + taken);
        Screen.SetResolution(320, 240, false, 0);
        Check.That("good-size-taken",
                   Screen.width == 320 && Screen.height == 240 && PlayerPrefs.GetInt(kWidth, 0) == 320,
                   "set 320x240, reads " + Screen.width + "x" + Screen.height);
        Application.Quit();
    }
}
