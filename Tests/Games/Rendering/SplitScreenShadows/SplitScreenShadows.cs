using KorvaEngine;
using System.Collections;

// Counts the grey shadow pixels in each camera's part of the window, one
// layout and quality level a few frames each.
public class SplitScreenShadows : MonoBehaviour
{
    struct Layout
    {
        public string name;
        public int qualityLevel;
        public int shadows;
        public bool sideBySide;

        public Layout(string name, int qualityLevel, int shadows, bool sideBySide)
        {
            this.name = name;
            this.qualityLevel = qualityLevel;
            this.shadows = shadows;
            this.sideBySide = sideBySide;
        }
    }

    // Level 2 has one cascade; 3 and 4 two, 5 four, gathered on the screen.
    static readonly Layout[] layouts = {
        new Layout("one-map-side-by-side", 2, 1, true),
        new Layout("cascades-side-by-side", 3, 1, true),
        new Layout("soft-cascades-side-by-side", 3, 2, true),
        new Layout("cascades-above-each-other", 3, 1, false),
        new Layout("four-soft-cascades-above-each-other", 5, 2, false),
    };

    Camera first;
    Camera second;

    // The floor is grey: lit it is light, in the shadow dark.
    static bool IsShadow(Color c)
    {
        return System.Math.Abs(c.r - c.g) < 0.04f && System.Math.Abs(c.g - c.b) < 0.04f && c.r < 0.45f;
    }

    Camera FindCamera(string name)
    {
        Camera camera = GameObject.Find(name).GetComponent(typeof(Camera)) as Camera;
        camera.clearFlags = 2;
        camera.backgroundColor = new Color(0, 0, 1, 1);
        return camera;
    }

    void Start()
    {
        first = FindCamera("First Camera");
        second = FindCamera("Second Camera");
        StartCoroutine(PlayLayouts());
    }

    IEnumerator PlayLayouts()
    {
        Light sun = GameObject.Find("Sun").GetComponent(typeof(Light)) as Light;
        foreach (Layout layout in layouts)
        {
            QualitySettings.currentLevel = layout.qualityLevel;
            sun.shadows = layout.shadows;
            first.rect = layout.sideBySide ? new Rect(0, 0, 0.5f, 1) : new Rect(0, 0, 1, 0.5f);
            second.rect = layout.sideBySide ? new Rect(0.5f, 0, 0.5f, 1) : new Rect(0, 0.5f, 1, 0.5f);
            yield return null;
            yield return new WaitForEndOfFrame();
            ScreenPixels screen = ScreenPixels.Read();
            int w = screen.width;
            int h = screen.height;
            int inFirst = layout.sideBySide ? screen.Count(0, 0, w / 2, h, IsShadow) : screen.Count(0, 0, w, h / 2, IsShadow);
            int inSecond =
                layout.sideBySide ? screen.Count(w / 2, 0, w, h, IsShadow) : screen.Count(0, h / 2, w, h, IsShadow);
            Check.That(layout.name, inFirst > 200 && System.Math.Abs(inFirst - inSecond) <= inFirst / 10,
                       "shadow pixels " + inFirst + " in the first camera, " + inSecond + " in the second");
        }
        Application.Quit();
    }
}
