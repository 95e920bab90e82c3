using KorvaEngine;

// Keeps the green of the picture.
public class GreenOnly : MonoBehaviour
{
    Material material;

    void Awake()
    {
        material = ImageFilter.Combining("FilteredFeed/Green", "constantColor (0, 1, 0, 1) combine texture * constant");
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        ImageFilter.Draw(material, source, destination);
    }
}

// Passes the picture on as it is: a second link of the chain.
public class Brighter : MonoBehaviour
{
    Material material;

    void Awake()
    {
        material = ImageFilter.Combining("FilteredFeed/Copy", "combine texture");
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        ImageFilter.Draw(material, source, destination);
    }
}
