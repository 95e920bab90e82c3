using KorvaEngine;

// What an image filter's OnRenderImage does: a material made from a texture
// combiner, and the source drawn through it over the whole destination.
public static class ImageFilter
{
    public static Material Combining(string shaderName, string combine)
    {
        return new Material("Shader \"" + shaderName + "\" { Properties { _MainTex (\"\", RECT) = \"white\" {} } " +
                            "SubShader { Pass { ZTest Always Cull Off ZWrite Off Fog { Mode Off } " +
                            "SetTexture [_MainTex] { " + combine + " } } } }");
    }

    public static void Draw(Material material, RenderTexture source, RenderTexture destination)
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
}
