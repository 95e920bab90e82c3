using KorvaEngine;
using System.Collections;

// Each light alone, on either side of the pillar: the floor behind it and
// before it read without shadows, then with hard and with soft ones.
public class ShadowsFromMovingLights : MonoBehaviour
{
    static readonly string[] kinds = { "hard", "soft" };
    Camera view;

    void Start()
    {
        view = GameObject.Find("Main Camera").GetComponent(typeof(Camera)) as Camera;
        view.orthographic = true;
        view.orthographicSize = 5;
        view.clearFlags = 2;
        view.backgroundColor = new Color(0, 0, 0, 1);
        StartCoroutine(Play());
    }

    int Floor(ScreenPixels screen, float x, float z)
    {
        Vector3 p = view.WorldToScreenPoint(new Vector3(x, 0, z));
        return screen.Red((int)p.x, (int)p.y);
    }

    // The light stands at (side, height, 0); behind the pillar and before
    // it, 1.8 m from the pillar's axis each.
    IEnumerator Read(Light light, float side, int shadows, int[] result)
    {
        light.shadows = shadows;
        Vector3 p = light.transform.position;
        light.transform.position = new Vector3(side, p.y, 0);
        if (light.type == 0)
            light.transform.LookAt(new Vector3(-side * 0.5f, 0, 0));
        yield return null;
        yield return new WaitForEndOfFrame();
        ScreenPixels screen = ScreenPixels.Read();
        result[0] = Floor(screen, -side * 0.6f, 0);
        result[1] = Floor(screen, side * 0.6f, 1.5f);
    }

    IEnumerator Play()
    {
        Light lamp = GameObject.Find("Lamp").GetComponent(typeof(Light)) as Light;
        Light spot = GameObject.Find("Spot").GetComponent(typeof(Light)) as Light;
        spot.spotAngle = 100;
        foreach (Light light in new Light[] { lamp, spot })
        {
            lamp.enabled = light == lamp;
            spot.enabled = light == spot;
            for (int k = 0; k < kinds.Length; ++k)
            {
                bool ok = true;
                string seen = "";
                foreach (float side in new float[] { 3, -3 })
                {
                    int[] plain = new int[2];
                    int[] shadowed = new int[2];
                    yield return StartCoroutine(Read(light, side, 0, plain));
                    yield return StartCoroutine(Read(light, side, k + 1, shadowed));
                    ok &= shadowed[0] < plain[0] - 20 && System.Math.Abs(shadowed[1] - plain[1]) <= 3;
                    seen += " light at x " + side + ": behind " + shadowed[0] + " (" + plain[0] + " without), before " +
                            shadowed[1] + " (" + plain[1] + " without);";
                }
                Check.That((light == lamp ? "point-" : "spot-") + kinds[k], ok, seen);
            }
        }
        Application.Quit();
    }
}
