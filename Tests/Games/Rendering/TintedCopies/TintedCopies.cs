using KorvaEngine;
using System.Collections;

// Draws the tinted copies in one frame, reads every cube's middle at its
// end and again a few frames later, and the material's colour.
public class TintedCopies : MonoBehaviour
{
    static readonly Vector3[] copyPlaces = { new Vector3(-1.5f, 2, 0), new Vector3(1.5f, 2, 0) };
    static readonly Color[] tints = { new Color(1, 0, 1, 1), new Color(0, 0, 1, 1) };

    Camera view;
    Material shared;
    Mesh cube;

    void Start()
    {
        view = GameObject.Find("Main Camera").GetComponent(typeof(Camera)) as Camera;
        view.clearFlags = 2;
        view.backgroundColor = new Color(0, 0, 0, 1);
        GameObject left = GameObject.Find("Left");
        shared = left.renderer.sharedMaterial;
        GameObject.Find("Right").renderer.sharedMaterial = shared;
        cube = (left.GetComponent(typeof(MeshFilter)) as MeshFilter).sharedMesh;
        StartCoroutine(Play());
    }

    // Queued for this frame's cameras.
    void DrawCopies()
    {
        for (int i = 0; i < copyPlaces.Length; ++i)
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.AddColor("_Color", tints[i]);
            Graphics.DrawMesh(cube, copyPlaces[i], Quaternion.identity, shared, 0, null, 0, block);
        }
    }

    Color At(ScreenPixels screen, Vector3 place)
    {
        Vector3 p = view.WorldToScreenPoint(place);
        return screen.At((int)p.x, (int)p.y);
    }

    static bool IsGreen(Color c)
    {
        return c.g > c.r + 0.2f && c.g > c.b + 0.2f;
    }

    IEnumerator Play()
    {
        yield return null;
        DrawCopies();
        yield return new WaitForEndOfFrame();
        ScreenPixels drawn = ScreenPixels.Read();
        Color magenta = At(drawn, copyPlaces[0]);
        Color blue = At(drawn, copyPlaces[1]);
        Check.That("copies-tinted",
                   magenta.r > magenta.g + 0.2f && magenta.b > magenta.g + 0.2f && blue.b > blue.r + 0.2f &&
                       blue.b > blue.g + 0.2f,
                   "the copies are " + magenta + " and " + blue);
        Color left = At(drawn, new Vector3(-1.5f, 0, 0));
        Color right = At(drawn, new Vector3(1.5f, 0, 0));
        Check.That("cubes-green-meanwhile", IsGreen(left) && IsGreen(right),
                   "beside the copies the cubes are " + left + " and " + right);

        yield return null;
        yield return null;
        yield return new WaitForEndOfFrame();
        ScreenPixels later = ScreenPixels.Read();
        left = At(later, new Vector3(-1.5f, 0, 0));
        right = At(later, new Vector3(1.5f, 0, 0));
        Color copyPlace = At(later, copyPlaces[0]);
        Check.That("cubes-green-later", IsGreen(left) && IsGreen(right) && copyPlace.r + copyPlace.g + copyPlace.b < 0.05f,
                   "two frames later the cubes are " + left + " and " + right + ", the copy's place " + copyPlace);
        Color kept = shared.color;
        Check.That("material-colour-kept",
                   System.Math.Abs(kept.r - 0.2f) < 0.01f && System.Math.Abs(kept.g - 0.8f) < 0.01f &&
                       System.Math.Abs(kept.b - 0.2f) < 0.01f,
                   "the material reads " + kept);
        Application.Quit();
    }
}
