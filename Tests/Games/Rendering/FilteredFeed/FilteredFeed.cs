using KorvaEngine;
using System.Collections;

// Renders the cameras into the texture by hand each round and reads it.
public class FilteredFeed : MonoBehaviour
{
    const int kSize = 256;
    Camera view;
    Camera backdrop;
    RenderTexture feed;
    RenderTexture square;
    RenderTexture rectangle;
    Texture2D read;

    void Start()
    {
        RenderSettings.ambientLight = new Color(1, 1, 1, 1);
        view = GameObject.Find("Main Camera").GetComponent(typeof(Camera)) as Camera;
        view.clearFlags = 2;
        view.backgroundColor = new Color(1, 0, 1, 1);
        view.enabled = false;
        backdrop = GameObject.Find("Backdrop").GetComponent(typeof(Camera)) as Camera;
        backdrop.clearFlags = 2;
        backdrop.backgroundColor = new Color(0, 0, 1, 1);
        backdrop.cullingMask = 0;
        backdrop.enabled = false;
        square = new RenderTexture(kSize, kSize, 16);
        square.isPowerOfTwo = true;
        rectangle = new RenderTexture(kSize, kSize, 16);
        read = new Texture2D(kSize, kSize, TextureFormat.RGB24, false);
        StartCoroutine(Play());
    }

    Color[] Feed()
    {
        RenderTexture.active = feed;
        read.ReadPixels(new Rect(0, 0, kSize, kSize), 0, 0, false);
        RenderTexture.active = null;
        return read.GetPixels();
    }

    static bool IsBlue(Color c) { return c.b > 0.9f && c.r < 0.1f && c.g < 0.1f; }
    static bool GreenOnly(Color c) { return c.r < 0.03f && c.b < 0.03f; }

    // In the part [0, part) of each side: green alone, mostly the floor's;
    // elsewhere blue.
    static string Judge(Color[] pixels, int part)
    {
        int notGreen = 0;
        int floor = 0;
        int notBlue = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                Color c = pixels[y * kSize + x];
                if (x < part && y < part)
                {
                    if (!GreenOnly(c))
                        ++notGreen;
                    else if (c.g > 0.3f)
                        ++floor;
                }
                else if (!IsBlue(c))
                    ++notBlue;
            }
        if (notGreen == 0 && notBlue == 0 && floor > part * part / 2)
            return "";
        return notGreen + " pixels of the camera's part not green alone, " + floor + " of the floor's green, " +
               notBlue + " pixels outside it not blue";
    }

    // Renders the backdrop, then the camera into the texture: by hand, then
    // by the camera loop; reads the texture after each.
    IEnumerator Round(string name, int part)
    {
        yield return null;
        backdrop.Render();
        view.Render();
        string fault = Judge(Feed(), part);
        Check.That(name + "-by-render", fault == "", fault);

        view.enabled = true;
        backdrop.enabled = true;
        backdrop.depth = 0;
        view.depth = 1;
        yield return null;
        yield return new WaitForEndOfFrame();
        fault = Judge(Feed(), part);
        Check.That(name + "-by-loop", fault == "", fault);
        view.enabled = false;
        backdrop.enabled = false;
    }

    IEnumerator Play()
    {
        RenderTexture[] textures = { square, rectangle };
        string[] kinds = { "", "-rectangle" };
        for (int chain = 1; chain <= 2; ++chain)
        {
            if (chain == 2)
                view.gameObject.AddComponent(typeof(Brighter));
            for (int t = 0; t < textures.Length; ++t)
            {
                feed = textures[t];
                view.targetTexture = feed;
                backdrop.targetTexture = feed;
                view.rect = new Rect(0, 0, 1, 1);
                yield return StartCoroutine(Round("whole-" + chain + kinds[t], kSize));
                view.rect = new Rect(0, 0, 0.5f, 0.5f);
                yield return StartCoroutine(Round("quarter-" + chain + kinds[t], kSize / 2));
            }
        }
        Application.Quit();
    }
}
