using KorvaEngine;
using System.Collections;

// Changes the texture between frames and reads it after each.
public class FeedRemade : MonoBehaviour
{
    Camera main;
    Camera feedCamera;
    RenderTexture feed;

    void Start()
    {
        RenderSettings.ambientLight = new Color(1, 1, 1, 1);
        main = GameObject.Find("Main Camera").GetComponent(typeof(Camera)) as Camera;
        main.clearFlags = 2;
        main.backgroundColor = new Color(0, 0, 1, 1);
        main.depth = 1;
        feedCamera = GameObject.Find("Feed Camera").GetComponent(typeof(Camera)) as Camera;
        feedCamera.clearFlags = 2;
        feedCamera.backgroundColor = new Color(0, 1, 0, 1);
        feedCamera.depth = 0;
        feed = new RenderTexture(64, 64, 16);
        feed.isPowerOfTwo = true;
        feedCamera.targetTexture = feed;
        StartCoroutine(Play());
    }

    static bool IsRed(Color c) { return c.r > c.g + 0.3f && c.r > c.b + 0.3f; }
    static bool IsGreen(Color c) { return c.g > 0.9f && c.r < 0.1f && c.b < 0.1f; }

    // The texture's middle and a corner, and how many of the middle row's
    // pixels show the crate.
    string Look(int size, out bool right)
    {
        Texture2D read = new Texture2D(size, size, TextureFormat.RGB24, false);
        RenderTexture.active = feed;
        read.ReadPixels(new Rect(0, 0, size, size), 0, 0, false);
        RenderTexture.active = null;
        Color middle = read.GetPixel(size / 2, size / 2);
        Color corner = read.GetPixel(1, 1);
        int crate = 0;
        for (int x = 0; x < size; ++x)
            if (IsRed(read.GetPixel(x, size / 2)))
                ++crate;
        Object.Destroy(read);
        // A unit crate 5.5 m away fills about a sixth of a 60 degree view.
        int expected = (int)(size * 0.157f);
        right = IsRed(middle) && IsGreen(corner) && System.Math.Abs(crate - expected) <= 1 + size / 128 &&
                feed.width == size && feed.height == size && System.Math.Abs(feedCamera.aspect - 1) < 0.001f;
        return "size " + feed.width + "x" + feed.height + ", middle " + middle + ", corner " + corner + ", crate " +
               crate + " pixels wide where " + expected + " were to be, the camera's aspect " + feedCamera.aspect;
    }

    IEnumerator Play()
    {
        bool right;
        yield return null;
        yield return new WaitForEndOfFrame();
        string seen = Look(64, out right);
        Check.That("first", right, seen);

        // Released and made larger: the next render makes it again.
        feed.Release();
        feed.width = 256;
        feed.height = 256;
        yield return null;
        yield return new WaitForEndOfFrame();
        seen = Look(256, out right);
        Check.That("larger", right, seen);

        // A rectangle texture of another size.
        feed.Release();
        feed.isPowerOfTwo = false;
        feed.width = 200;
        feed.height = 200;
        yield return null;
        yield return new WaitForEndOfFrame();
        seen = Look(200, out right);
        Check.That("rectangle", right, seen);

        // Destroyed while the camera draws into it.
        Object.Destroy(feed);
        for (int i = 0; i < 3; ++i)
            yield return null;
        yield return new WaitForEndOfFrame();
        ScreenPixels screen = ScreenPixels.Read();
        Color middle = screen.At(screen.width / 2, screen.height / 2);
        Color corner = screen.At(2, 2);
        Check.That("destroyed", middle.g > middle.r + 0.3f && corner.b > 0.9f && corner.r < 0.1f,
                   "the window's middle " + middle + ", corner " + corner);

        // Back on the window, the feed camera takes the window's shape.
        feedCamera.targetTexture = null;
        float windowAspect = (float)Screen.width / Screen.height;
        Check.That("back-on-the-window", System.Math.Abs(feedCamera.aspect - windowAspect) < 0.01f,
                   "the camera's aspect " + feedCamera.aspect + " in a window of " + windowAspect);
        Application.Quit();
    }
}
