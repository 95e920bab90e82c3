using KorvaEngine;
using System.Collections;

// Reads the floor along a line through each light's foot, in metres from
// it, against the floor with no light on.
public class LightsOnPixelLitFloor : MonoBehaviour
{
    Camera view;
    Light spot;
    Light lamp;

    void Start()
    {
        view = GameObject.Find("Main Camera").GetComponent(typeof(Camera)) as Camera;
        view.orthographic = true;
        view.orthographicSize = 5;
        view.clearFlags = 2;
        view.backgroundColor = new Color(0, 0, 1, 1);
        spot = GameObject.Find("Spot").GetComponent(typeof(Light)) as Light;
        lamp = GameObject.Find("Lamp").GetComponent(typeof(Light)) as Light;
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
        Application.Quit();
    }
}
