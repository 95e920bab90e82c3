using KorvaEngine;
using System.Collections;

// Draws the tinted copies in one frame, reads every cube's middle at its
// end and again a few frames later, and the materials' colours; once with
// the sun casting no shadows and once with hard ones.
public class TintedCopies : MonoBehaviour
{
    static readonly string[] originals = { "Left", "Right", "Lit", "LitTwin" };
    static readonly Color magenta = new Color(1, 0, 1, 1);
    static readonly Color blue = new Color(0, 0, 1, 1);

    Camera view;
    Material diffuse;
    Material pixelLit;
    Mesh cube;

    void Start()
    {
        view = GameObject.Find("Main Camera").GetComponent(typeof(Camera)) as Camera;
        view.clearFlags = 2;
        view.backgroundColor = new Color(0, 0, 0, 1);
        diffuse = GameObject.Find("Left").renderer.sharedMaterial;
        GameObject.Find("Right").renderer.sharedMaterial = diffuse;
        pixelLit = GameObject.Find("Lit").renderer.sharedMaterial;
        GameObject.Find("LitTwin").renderer.sharedMaterial = pixelLit;
        cube = (GameObject.Find("Left").GetComponent(typeof(MeshFilter)) as MeshFilter).sharedMesh;
        StartCoroutine(Play());
    }

    static Vector3 Above(string original)
    {
        return GameObject.Find(original).transform.position + new Vector3(0, 2, 0);
    }

    // Queued for this frame's cameras: above each cube a copy of its
    // material's, magenta or blue.
    void DrawCopies()
    {
        for (int i = 0; i < originals.Length; ++i)
        {
            MaterialPropertyBlock block = new MaterialPropertyBlock();
            block.AddColor("_Color", i % 2 == 0 ? magenta : blue);
            Graphics.DrawMesh(cube, Above(originals[i]), Quaternion.identity, i < 2 ? diffuse : pixelLit, 0, null, 0,
                              block);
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

    static bool IsTint(Color c, Color tint)
    {
        return System.Math.Abs(c.r - tint.r * c.b) < 0.15f && c.g < 0.1f && c.b > 0.4f;
    }

    static bool KeepsGreen(Material material)
    {
        Color kept = material.color;
        return System.Math.Abs(kept.r - 0.2f) < 0.01f && System.Math.Abs(kept.g - 0.8f) < 0.01f &&
               System.Math.Abs(kept.b - 0.2f) < 0.01f;
    }

    string CheckOriginals(ScreenPixels screen, ref bool green)
    {
        string seen = "";
        foreach (string original in originals)
        {
            Color c = At(screen, GameObject.Find(original).transform.position);
            green &= IsGreen(c);
            seen += " " + original + " " + c + ";";
        }
        return seen;
    }

    IEnumerator Play()
    {
        Light sun = GameObject.Find("Sun").GetComponent(typeof(Light)) as Light;
        string[] rounds = { "", "-shadowed" };
        for (int round = 0; round < rounds.Length; ++round)
        {
            sun.shadows = round;
            yield return null;
            DrawCopies();
            yield return new WaitForEndOfFrame();
            ScreenPixels drawn = ScreenPixels.Read();
            bool tinted = true;
            string seen = "";
            for (int i = 0; i < originals.Length; ++i)
            {
                Color c = At(drawn, Above(originals[i]));
                tinted &= IsTint(c, i % 2 == 0 ? magenta : blue);
                seen += " copy above " + originals[i] + " " + c + ";";
            }
            Check.That("copies-tinted" + rounds[round], tinted, seen);
            bool green = true;
            seen = CheckOriginals(drawn, ref green);
            Check.That("cubes-green-meanwhile" + rounds[round], green, seen);

            yield return null;
            yield return null;
            yield return new WaitForEndOfFrame();
            ScreenPixels later = ScreenPixels.Read();
            green = true;
            seen = CheckOriginals(later, ref green);
            Color copyPlace = At(later, Above("Left"));
            Check.That("cubes-green-later" + rounds[round],
                       green && copyPlace.r + copyPlace.g + copyPlace.b < 0.05f,
                       "two frames later" + seen + " the copy's place " + copyPlace);
            Check.That("materials-keep-green" + rounds[round], KeepsGreen(diffuse) && KeepsGreen(pixelLit),
                       "the materials read " + diffuse.color + " and " + pixelLit.color);
        }
        Application.Quit();
    }
}
