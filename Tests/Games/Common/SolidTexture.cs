using KorvaEngine;

// A small texture of one colour, for a GUI style's background that a game
// finds again in the window's pixels.
public static class SolidTexture
{
    public static Texture2D Of(Color color)
    {
        Texture2D texture = new Texture2D(4, 4, TextureFormat.ARGB32, false);
        Color[] pixels = new Color[16];
        for (int i = 0; i < pixels.Length; ++i)
            pixels[i] = color;
        texture.SetPixels(pixels);
        texture.Apply();
        return texture;
    }
}
