using KorvaEngine;

public static class Shared
{
    public static Material paint;
    public static Texture2D pattern;
    public static Mesh wedge;
}

public class Boot : MonoBehaviour
{
    void Start()
    {
        Shared.paint = new Material(renderer.sharedMaterial);
        Shared.paint.name = "Team Paint";
        Shared.paint.color = new Color(0.2f, 0.4f, 0.6f, 1);
        Shared.pattern = new Texture2D(4, 4);
        Shared.pattern.name = "Team Pattern";
        Shared.wedge = new Mesh();
        Shared.wedge.vertices = new Vector3[] { Vector3.zero, new Vector3(1, 0, 0), new Vector3(0, 1, 0) };
        Shared.wedge.triangles = new int[] { 0, 1, 2 };
        Application.LoadLevel(1);
    }
}

public class Next : MonoBehaviour
{
    void Start()
    {
        Check.That("static-material-kept", Shared.paint != null && Shared.paint.name == "Team Paint" &&
                   Shared.paint.color.b == 0.6f, Shared.paint == null ? "the material is gone" : Shared.paint.name);
        Check.That("static-texture-kept", Shared.pattern != null && Shared.pattern.width == 4,
                   Shared.pattern == null ? "the texture is gone" : Shared.pattern.width + " wide");
        Check.That("static-mesh-kept", Shared.wedge != null && Shared.wedge.vertexCount == 3,
                   Shared.wedge == null ? "the mesh is gone" : Shared.wedge.vertexCount + " vertices");
        if (Shared.paint != null)
            renderer.material = Shared.paint;
        Application.Quit();
    }
}
