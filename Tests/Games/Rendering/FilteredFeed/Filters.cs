using KorvaEngine;

// Draws the source through a material into the destination over a quad.
public class FilterBase : MonoBehaviour
{
    protected Material material;

    protected void Draw(RenderTexture source, RenderTexture destination)
    {
        RenderTexture.active = destination;
        material.mainTexture = source;
        GL.PushMatrix();
        GL.LoadOrtho();
        material.SetPass(0);
        GL.Begin(GL.QUADS);
        GL.TexCoord2(0, 0);
        GL.Vertex3(0, 0, 0);
        GL.TexCoord2(1, 0);
        GL.Vertex3(1, 0, 0);
        GL.TexCoord2(1, 1);
        GL.Vertex3(1, 1, 0);
        GL.TexCoord2(0, 1);
        GL.Vertex3(0, 1, 0);
        GL.End();
        GL.PopMatrix();
    }

    protected static Material Combine(string name, string combine)
    {
        return new Material("Shader \"FilteredFeed/" + name + "\" { Properties { _MainTex (\"\", RECT) = \"white\" {} } " +
                            "SubShader { Pass { ZTest Always Cull Off ZWrite Off Fog { Mode Off } " +
                            "SetTexture [_MainTex] { " + combine + " } } } }");
    }
}

// Keeps the green of the picture.
public class GreenOnly : FilterBase
{
    void Awake()
    {
        material = Combine("Green", "constantColor (0, 1, 0, 1) combine texture * constant");
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Draw(source, destination);
    }
}

// Passes the picture on as it is: a second link of the chain.
public class Brighter : FilterBase
{
    void Awake()
    {
        material = Combine("Copy", "combine texture");
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        Draw(source, destination);
    }
}
