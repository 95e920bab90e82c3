using KorvaEngine;
using System.Collections;

// Counts the floor's shadow pixels in each quarter at a few quality levels;
// the filtered quarter shows the same picture in green, and nothing else
// there or elsewhere changes colour.
public class QuarterCameras : MonoBehaviour
{
    // Quarters: 0 lower left, 1 lower right (filtered), 2 upper left, 3 upper right.
    static readonly Rect[] quarters = {
        new Rect(0, 0, 0.5f, 0.5f), new Rect(0.5f, 0, 0.5f, 0.5f),
        new Rect(0, 0.5f, 0.5f, 0.5f), new Rect(0.5f, 0.5f, 0.5f, 0.5f),
    };
    static readonly int[] qualityLevels = { 2, 3, 5 };

    Camera[] cameras = new Camera[4];

    static bool IsGreyShadow(Color c)
    {
        return System.Math.Abs(c.r - c.g) < 0.04f && System.Math.Abs(c.g - c.b) < 0.04f && c.r < 0.45f && c.r > 0.02f;
    }

    // The same pixel through the filter.
    static bool IsGreenShadow(Color c)
    {
        return c.r < 0.03f && c.b < 0.03f && c.g < 0.45f && c.g > 0.02f;
    }

    static bool IsBlue(Color c) { return c.b > 0.9f && c.r < 0.1f && c.g < 0.1f; }
    static bool HasRedOrBlue(Color c) { return c.r > 0.03f || c.b > 0.03f; }

    void Start()
    {
        for (int i = 0; i < 4; ++i)
        {
            cameras[i] = GameObject.Find("Camera " + i).GetComponent(typeof(Camera)) as Camera;
            cameras[i].clearFlags = 2;
            cameras[i].backgroundColor = new Color(0, 0, 1, 1);
            cameras[i].rect = quarters[i];
            cameras[i].depth = i;
        }
        StartCoroutine(Play());
    }

    IEnumerator Play()
    {
        foreach (int level in qualityLevels)
        {
            QualitySettings.currentLevel = level;
            yield return null;
            yield return null;
            yield return new WaitForEndOfFrame();
            ScreenPixels screen = ScreenPixels.Read();
            int w = screen.width / 2;
            int h = screen.height / 2;
            int[] shadows = new int[4];
            int[] blue = new int[4];
            for (int q = 0; q < 4; ++q)
            {
                int x0 = (q % 2) * w;
                int y0 = (q / 2) * h;
                shadows[q] = screen.Count(x0, y0, x0 + w, y0 + h, q == 1 ? (ScreenPixels.Test)IsGreenShadow : IsGreyShadow);
                blue[q] = screen.Count(x0, y0, x0 + w, y0 + h, IsBlue);
            }
            string seen = "shadow pixels " + shadows[0] + ", " + shadows[1] + ", " + shadows[2] + ", " + shadows[3] +
                          "; blue background pixels " + blue[0] + ", " + blue[1] + ", " + blue[2] + ", " + blue[3];
            bool alike = shadows[0] > 100;
            for (int q = 1; q < 4; ++q)
                alike &= System.Math.Abs(shadows[q] - shadows[0]) <= shadows[0] / 10 + 5;
            Check.That("shadows-in-every-quarter-" + level, alike, seen);
            // The filtered picture is the lower left one's green, pixel for pixel.
            int differ = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (System.Math.Abs(screen.At(x, y).g - screen.At(w + x, y).g) > 0.02f)
                        ++differ;
            Check.That("filtered-picture-" + level, differ == 0,
                       differ + " pixels of the filtered quarter differ in green from the lower left one's");
            int leaked = screen.Count(w, 0, 2 * w, h, HasRedOrBlue);
            Check.That("filter-in-its-quarter-" + level,
                       leaked == 0 && blue[0] > 100 && blue[2] > 100 && blue[3] > 100,
                       seen + "; pixels with red or blue in the filtered quarter " + leaked);
        }
        Application.Quit();
    }
}
