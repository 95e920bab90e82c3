using KorvaEngine;

// The pyramid: its script builds the mesh when the level starts (four
// sloping sides and a square base, each face with its own vertices so it is
// lit flat) and pulses the renderer's own material between red and blue,
// once every two seconds. It says the colour it set at frames 10 and 30.
public class SamplePyramid : MonoBehaviour
{
    public float halfWidth = 0.8f;
    public float height = 1.4f;

    void Start()
    {
        Vector3 apex = new Vector3(0, height, 0);
        Vector3[] corners = { new Vector3(-halfWidth, 0, -halfWidth), new Vector3(halfWidth, 0, -halfWidth),
                              new Vector3(halfWidth, 0, halfWidth), new Vector3(-halfWidth, 0, halfWidth) };
        Vector3[] vertices = new Vector3[18];
        int[] triangles = new int[18];
        for (int side = 0; side < 4; ++side)
        {
            // Clockwise seen from outside, as the engine's front faces are.
            vertices[side * 3] = corners[side];
            vertices[side * 3 + 1] = apex;
            vertices[side * 3 + 2] = corners[(side + 1) % 4];
        }
        int[] baseCorners = { 0, 1, 2, 0, 2, 3 };
        for (int i = 0; i < 6; ++i)
            vertices[12 + i] = corners[baseCorners[i]];
        for (int i = 0; i < 18; ++i)
            triangles[i] = i;

        Mesh mesh = new Mesh();
        mesh.name = "Pyramid";
        mesh.vertices = vertices;
        mesh.triangles = triangles;
        mesh.RecalculateNormals();
        mesh.RecalculateBounds();
        MeshFilter filter = (MeshFilter)GetComponent(typeof(MeshFilter));
        filter.mesh = mesh;
        Debug.Log("SamplePyramid: built " + mesh.vertexCount + " vertices, " + mesh.triangles.Length / 3 + " triangles");
    }

    void Update()
    {
        float red = 0.5f + 0.5f * (float)System.Math.Sin(Time.time * System.Math.PI);
        renderer.material.color = new Color(red, 0.15f, 1 - red, 1);
        if (Time.frameCount == 10 || Time.frameCount == 30)
            Debug.Log("SamplePyramid: frame " + Time.frameCount + ", colour " + renderer.material.color);
    }
}
