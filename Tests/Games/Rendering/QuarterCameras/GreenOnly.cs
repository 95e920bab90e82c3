using KorvaEngine;

// An image filter that keeps the green of the camera's picture.
public class GreenOnly : MonoBehaviour
{
    Material green;

    void Start()
    {
        green = new Material("Shader \"QuarterCameras/Green\" { Properties { _MainTex (\"\", RECT) = \"white\" {} } " +
                             "SubShader { Pass { ZTest Always Cull Off ZWrite Off Fog { Mode Off } " +
                             "SetTexture [_MainTex] { constantColor (0, 1, 0, 1) combine texture * constant } } } }");
    }

    void OnRenderImage(RenderTexture source, RenderTexture destination)
    {
        RenderTexture.active = destination;
        green.mainTexture = source;
        GL.PushMatrix();
        GL.LoadOrtho();
        green.SetPass(0);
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
