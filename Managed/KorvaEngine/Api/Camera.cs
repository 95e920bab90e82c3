namespace KorvaEngine
{
    // Rendering into the six faces of a cube map: faceMask bit i selects
    // face i (+X, -X, +Y, -Y, +Z, -Z); all six by default.
    public partial class Camera
    {
        const int kAllFaces = 63;

        public bool RenderToCubemap(Cubemap cubemap)
        {
            return Internal_RenderToCubemapTexture(cubemap, kAllFaces);
        }

        public bool RenderToCubemap(Cubemap cubemap, int faceMask)
        {
            return Internal_RenderToCubemapTexture(cubemap, faceMask);
        }

        public bool RenderToCubemap(RenderTexture cubemap)
        {
            return Internal_RenderToCubemapRT(cubemap, kAllFaces);
        }

        public bool RenderToCubemap(RenderTexture cubemap, int faceMask)
        {
            return Internal_RenderToCubemapRT(cubemap, faceMask);
        }
    }

    // A half line: an origin and a unit direction.
    public partial struct Ray
    {
        public Ray(Vector3 origin, Vector3 direction)
        {
            m_Origin = origin;
            float length = direction.magnitude;
            m_Direction = length > 0 ? direction / length : direction;
        }

        public Vector3 origin { get { return m_Origin; } set { m_Origin = value; } }
        public Vector3 direction { get { return m_Direction; } set { m_Direction = value; } }

        public Vector3 GetPoint(float distance)
        {
            return m_Origin + m_Direction * distance;
        }

        public override string ToString()
        {
            return string.Format("Origin: {0}, Dir: {1}", m_Origin, m_Direction);
        }
    }

    // The points p with Dot(normal, p) + distance = 0; in front where it is
    // positive.
    public partial struct Plane
    {
        public Plane(Vector3 normal, float distance)
        {
            m_Normal = normal;
            m_Distance = distance;
        }

        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }
        public float distance { get { return m_Distance; } set { m_Distance = value; } }

        public float GetDistanceToPoint(Vector3 point)
        {
            return m_Normal.x * point.x + m_Normal.y * point.y + m_Normal.z * point.z + m_Distance;
        }
    }

    // The six planes of a view frustum, and boxes tested against planes.
    public sealed partial class GeometryUtility
    {
        public static Plane[] CalculateFrustumPlanes(Camera camera)
        {
            return CalculateFrustumPlanes(camera.projectionMatrix * camera.worldToCameraMatrix);
        }

        // Left, right, bottom, top, near and far, normalised, facing inwards.
        public static Plane[] CalculateFrustumPlanes(Matrix4x4 worldToProjectionMatrix)
        {
            Plane[] planes = new Plane[6];
            Internal_ExtractPlanes(planes, worldToProjectionMatrix);
            return planes;
        }
    }
}
