using KorvaEngine;
using System.Collections;

// Reads the floor along a line through each light's foot, in metres from
// it, against the floor with no light on.
public class LightsOnPixelLitFloor : MonoBehaviour
{
    Camera view;
    Light spot;
    Light lamp;
    Light sun;

    void Start()
    {
        view = GameObject.Find("Main Camera").GetComponent(typeof(Camera)) as Camera;
        view.orthographic = true;
        view.orthographicSize = 5;
        view.clearFlags = 2;
        view.backgroundColor = new Color(0, 0, 1, 1);
        spot = GameObject.Find("Spot").GetComponent(typeof(Light)) as Light;
        lamp = GameObject.Find("Lamp").GetComponent(typeof(Light)) as Light;
        sun = GameObject.Find("Sun").GetComponent(typeof(Light)) as Light;
        StartCoroutine(Play());
    }

    int Floor(ScreenPixels screen, float x)
    {
        Vector3 p = view.WorldToScreenPoint(new Vector3(x, 0, 0));
        return screen.Red((int)p.x, (int)p.y);
    }

    // lit: metres from the light's foot that must be lit; dark: metres that
    // must show the floor as it is without light.
    void ExpectPool(string name, ScreenPixels screen, ScreenPixels unlit, float foot, float[] lit, float[] dark)
    {
        bool ok = true;
        string seen = "";
        foreach (float d in lit)
        {
            int value = Floor(screen, foot + d);
            ok &= value > Floor(unlit, foot + d) + 15;
            seen += " lit at " + d + " m: " + value + ";";
        }
        foreach (float d in dark)
        {
            int value = Floor(screen, foot + d);
            int without = Floor(unlit, foot + d);
            ok &= System.Math.Abs(value - without) <= 2;
            seen += " dark at " + d + " m: " + value + " (unlit " + without + ");";
        }
        Check.That(name, ok, seen);
    }

    IEnumerator Frame()
    {
        yield return null;
        yield return new WaitForEndOfFrame();
    }

    IEnumerator Play()
    {
        spot.enabled = false;
        lamp.enabled = false;
        sun.enabled = false;
        yield return StartCoroutine(Frame());
        ScreenPixels unlit = ScreenPixels.Read();

        // tan(15 degrees) times 6 m: the cone meets the floor 1.6 m out.
        spot.enabled = true;
        yield return StartCoroutine(Frame());
        ExpectPool("spot-disc", ScreenPixels.Read(), unlit, 0, new float[] { 0, 0.8f, -0.8f },
                   new float[] { 1.7f, -1.7f, 2.5f, -2.5f, 4 });

        // Moved a little every frame, it lights where it stands.
        for (int frame = 1; frame <= 20; ++frame)
        {
            spot.transform.position = new Vector3(frame * 0.1f, 6, 0);
            yield return null;
        }
        yield return new WaitForEndOfFrame();
        ExpectPool("spot-follows", ScreenPixels.Read(), unlit, 2, new float[] { 0, 0.8f, -0.8f },
                   new float[] { 1.7f, -1.7f, -2.5f, 2.5f });

        spot.enabled = false;
        lamp.enabled = true;
        yield return StartCoroutine(Frame());
        ExpectPool("point-range", ScreenPixels.Read(), unlit, 0, new float[] { 0, 1, -1 },
                   new float[] { 3.2f, -3.2f, 4.5f });

        // Cookies: a square lit on its right half (towards +x as the floor
        // is seen from above), dark on its border; a cube lit all round.
        Texture2D halfLit = new Texture2D(64, 64, TextureFormat.ARGB32, false);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                halfLit.SetPixel(x, y, new Color(1, 1, 1, x >= 32 && x < 63 && y > 0 && y < 63 ? 1 : 0));
        halfLit.wrapMode = 1;
        halfLit.Apply();
        Cubemap allRound = new Cubemap(16, TextureFormat.ARGB32, false);
        for (int face = 0; face < 6; ++face)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    allRound.SetPixel(face, x, y, new Color(1, 1, 1, 1));
        allRound.Apply();

        lamp.cookie = allRound;
        yield return StartCoroutine(Frame());
        ExpectPool("point-cookie-range", ScreenPixels.Read(), unlit, 0, new float[] { 0, 1, -1 },
                   new float[] { 4.5f, -4.5f });

        lamp.enabled = false;
        spot.enabled = true;
        spot.transform.position = new Vector3(0, 6, 0);
        spot.cookie = halfLit;
        yield return StartCoroutine(Frame());
        ExpectPool("spot-own-cookie", ScreenPixels.Read(), unlit, 0, new float[] { 0.8f }, new float[] { -0.8f, 1.7f, -1.7f });

        // The sun's cookie reaches its spot angle in metres either way from
        // the middle: 4 m here.
        spot.enabled = false;
        sun.enabled = true;
        sun.spotAngle = 4;
        sun.cookie = halfLit;
        yield return StartCoroutine(Frame());
        ExpectPool("sun-cookie", ScreenPixels.Read(), unlit, 0, new float[] { 0.8f, 3 }, new float[] { -0.8f, -3, 4.5f });
        Application.Quit();
    }
}
