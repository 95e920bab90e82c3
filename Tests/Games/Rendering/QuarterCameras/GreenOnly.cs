using KorvaEngine;

// An image filter that keeps the green of the camera's picture.
public class GreenOnly : MonoBehaviour
{
    Material green;

    void Start()
    {
        green = ImageFilter.Combining("QuarterCameras/Green", "constantColor (0, 1, 0, 1) combine texture * constant");
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        ImageFilter.Draw(green, source, destination);
    }
}
