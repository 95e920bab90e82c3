using KorvaEngine;
using System.Collections;

// Reads the middle of each cube with the level's fog black, red and off.
public class FogOnPixelLitObjects : MonoBehaviour
{
    static readonly int[] distances = { 10, 25, 50, 100 };
    Camera view;

    void Start()
    {
        view = GameObject.Find("Main Camera").GetComponent(typeof(Camera)) as Camera;
        view.clearFlags = 2;
        view.backgroundColor = new Color(0, 0, 1, 1);
        StartCoroutine(Play());
    }

    int[] Middle(ScreenPixels screen, string name)
    {
        Vector3 p = view.WorldToScreenPoint(GameObject.Find(name).transform.position);
        return new int[] { screen.Red((int)p.x, (int)p.y), screen.Green((int)p.x, (int)p.y), screen.Blue((int)p.x, (int)p.y) };
    }

    static string Describe(int[] c)
    {
        return "(" + c[0] + ", " + c[1] + ", " + c[2] + ")";
    }

    IEnumerator Play()
    {
        Color[] fogs = { new Color(0, 0, 0, 1), new Color(1, 0, 0, 1) };
        string[] names = { "black-fog", "red-fog" };
        RenderSettings.fogDensity = 0.02f;
        for (int f = 0; f < fogs.Length; ++f)
        {
            RenderSettings.fog = true;
            RenderSettings.fogColor = fogs[f];
            yield return null;
            yield return new WaitForEndOfFrame();
            ScreenPixels screen = ScreenPixels.Read();
            bool alike = true;
            string seen = "";
            foreach (int d in distances)
            {
                int[] diffuse = Middle(screen, "Diffuse " + d);
                int[] pixelLit = Middle(screen, "PixelLit " + d);
                for (int c = 0; c < 3; ++c)
                    alike &= System.Math.Abs(diffuse[c] - pixelLit[c]) <= 3;
                seen += " at " + d + " m diffuse " + Describe(diffuse) + ", pixel-lit " + Describe(pixelLit) + ";";
            }
            // At 100 m exp2 fog of density 0.02 leaves 2 % of the cube.
            int[] far = Middle(screen, "PixelLit 100");
            bool fogged = far[0] >= fogs[f].r * 255 - 8 && far[0] <= fogs[f].r * 255 + 8 && far[1] < 8;
            Check.That(names[f], alike && fogged, seen);
        }

        RenderSettings.fog = false;
        yield return null;
        yield return new WaitForEndOfFrame();
        ScreenPixels clear = ScreenPixels.Read();
        int[] near = Middle(clear, "PixelLit 10");
        int[] farthest = Middle(clear, "PixelLit 100");
        Check.That("fog-off", near[0] > 60 && System.Math.Abs(near[0] - farthest[0]) <= 3,
                   "pixel-lit cubes at 10 m " + Describe(near) + " and 100 m " + Describe(farthest));
        Application.Quit();
    }
}
