using KorvaEngine;

// The window's pixels as the frame's cameras left them: read them at the
// end of a frame (a coroutine's WaitForEndOfFrame), when the screen is the
// active target. x from the left, y from the bottom.
public class ScreenPixels
{
    readonly Color[] pixels;
    public readonly int width;
    public readonly int height;

    ScreenPixels(Color[] pixels, int width, int height)
    {
        this.pixels = pixels;
        this.width = width;
        this.height = height;
    }

    public static ScreenPixels Read()
    {
        int w = Screen.width;
        int h = Screen.height;
        Texture2D grab = new Texture2D(w, h, TextureFormat.RGB24, false);
        grab.ReadPixels(new Rect(0, 0, w, h), 0, 0, false);
        ScreenPixels result = new ScreenPixels(grab.GetPixels(), w, h);
        Object.Destroy(grab);
        return result;
    }

    public Color At(int x, int y)
    {
        return pixels[y * width + x];
    }

    // The pixel at a GUI position: x from the left, y from the top.
    public Color AtGUI(int x, int y)
    {
        return At(x, height - 1 - y);
    }

    // 0 to 255, as a screenshot shows it.
    public int Red(int x, int y) { return Byte(At(x, y).r); }
    public int Green(int x, int y) { return Byte(At(x, y).g); }
    public int Blue(int x, int y) { return Byte(At(x, y).b); }

    public static int Byte(float value)
    {
        return (int)(value * 255.0f + 0.5f);
    }

    public delegate bool Test(Color c);

    // The pixels of the rectangle [x0, x1) x [y0, y1) that pass the test.
    public int Count(int x0, int y0, int x1, int y1, Test test)
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (test(pixels[y * width + x]))
                    ++count;
        return count;
    }
}
