using KorvaEngine;

// An image filter as game scripts write them: it draws the camera's picture
// into the destination through a material that warms its colours.
public class ShadowedLevelTint : MonoBehaviour
{
    Material tint;

    void Start()
    {
        tint = new Material("Shader \"ShadowedLevel/Tint\" { Properties { _MainTex (\"\", RECT) = \"white\" {} } " +
                            "SubShader { Pass { ZTest Always Cull Off ZWrite Off Fog { Mode Off } " +
                            "SetTexture [_MainTex] { constantColor (1, 0.9, 0.8, 1) combine texture * constant } } } }");
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        RenderTexture.active = destination;
        tint.mainTexture = source;
        GL.PushMatrix();
        GL.LoadOrtho();
        tint.SetPass(0);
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
