using KorvaEngine;
using System.Collections;

// Bakes the probe in Start and again once the crate has moved, and reads
// the middle of the faces each time.
public class ProbeBakedAtStart : MonoBehaviour
{
    // Cube faces: +X, -X, +Y, -Y, +Z, -Z.
    const int kRight = 0;
    const int kLeft = 1;
    const int kFront = 4;

    Camera probe;
    Cubemap reflection;
    GameObject crate;

    static bool IsRed(Color c) { return c.r > c.g + 0.3f && c.r > c.b + 0.3f; }
    static bool IsBlue(Color c) { return c.b > c.r + 0.3f && c.b > c.g + 0.3f; }

    Color Middle(int face)
    {
        return reflection.GetPixel(face, 16, 16);
    }

    void Start()
    {
        // Every side of every box as bright as its colour.
        RenderSettings.ambientLight = new Color(1, 1, 1, 1);
        probe = GameObject.Find("Probe").GetComponent(typeof(Camera)) as Camera;
        probe.enabled = false;
        probe.clearFlags = 2;
        probe.backgroundColor = new Color(0, 0, 0, 1);
        crate = GameObject.Find("Crate");
        GameObject copy = Instantiate(crate, new Vector3(-3, 0, 0), Quaternion.identity) as GameObject;
        copy.renderer.material.color = new Color(0.1f, 0.1f, 0.9f, 1);

        reflection = new Cubemap(32, TextureFormat.ARGB32, false);
        bool rendered = probe.RenderToCubemap(reflection);
        Check.That("level-crate-in-start", rendered && IsRed(Middle(kFront)),
                   "rendered " + rendered + ", the front face shows " + Middle(kFront));
        Check.That("copy-in-start", IsBlue(Middle(kLeft)), "the left face shows " + Middle(kLeft));
        StartCoroutine(RenderAgainAfterTheCrateMoves());
    }

    IEnumerator RenderAgainAfterTheCrateMoves()
    {
        yield return null;
        crate.transform.position = new Vector3(3, 0, 0);
        probe.RenderToCubemap(reflection);
        Check.That("moved-crate",
                   IsRed(Middle(kRight)) && !IsRed(Middle(kFront)) && IsBlue(Middle(kLeft)),
                   "right " + Middle(kRight) + ", front " + Middle(kFront) + ", left " + Middle(kLeft));
        Application.Quit();
    }
}
