using KorvaEngine;

// A 10 x 10 floor of two triangles at the collider's height; lifted a metre
// at the start. Reports where a ray meets it, and after two seconds where a
// ball dropped onto it lies.
public class Reshaper : MonoBehaviour
{
    Rigidbody ball;
    int frames;

    string Named(string check)
    {
        return (transform.localScale.x == 1 ? "unscaled-" : "scaled-") + check;
    }

    float RayHeight()
    {
        RaycastHit hit;
        Vector3 above = transform.position + new Vector3(1, 10, 1);
        if (Physics.Raycast(above, Vector3.down, out hit, 100))
            return hit.point.y;
        return float.NaN;
    }

    void Start()
    {
        Mesh mesh = new Mesh();
        mesh.vertices = new Vector3[] { new Vector3(-5, 0, -5), new Vector3(-5, 0, 5), new Vector3(5, 0, 5),
                                        new Vector3(5, 0, -5) };
        mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
        MeshCollider floor = (MeshCollider)GetComponent(typeof(MeshCollider));
        floor.sharedMesh = mesh;
        Vector3[] points = mesh.vertices;
        for (int i = 0; i < points.Length; ++i)
            points[i].y = 1;
        mesh.vertices = points;
        floor.sharedMesh = mesh;
        float height = RayHeight();
        Check.That(Named("ray-meets-new-surface"), System.Math.Abs(height - 1) < 0.01f,
                   "the ray met the floor at " + height);
        GameObject dropped = new GameObject("Ball");
        dropped.transform.position = transform.position + new Vector3(0, 3, 0);
        dropped.AddComponent(typeof(SphereCollider));
        ball = (Rigidbody)dropped.AddComponent(typeof(Rigidbody));
    }

    void Update()
    {
        if (++frames != 120)
            return;
        float y = ball.transform.position.y;
        Check.That(Named("ball-rests-on-new-surface"), System.Math.Abs(y - 1.5f) < 0.02f, "the ball lies at " + y);
        if (transform.localScale.x != 1)
            Application.Quit();
    }
}
