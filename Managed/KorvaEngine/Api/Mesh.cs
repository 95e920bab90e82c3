namespace KorvaEngine
{
    public partial class Mesh
    {
        // Empty: no vertices, no sub-meshes.
        public Mesh()
        {
            Internal_Create(this);
        }
    }

    public partial struct Vector2
    {
        public Vector2(float x, float y)
        {
            this.x = x;
            this.y = y;
        }

        public override string ToString()
        {
            return string.Format("({0:F1}, {1:F1})", x, y);
        }
    }

    public partial struct Vector4
    {
        public Vector4(float x, float y, float z, float w)
        {
            this.x = x;
            this.y = y;
            this.z = z;
            this.w = w;
        }

        public override string ToString()
        {
            return string.Format("({0:F1}, {1:F1}, {2:F1}, {3:F1})", x, y, z, w);
        }
    }

    public partial struct Matrix4x4
    {
        public static Matrix4x4 identity
        {
            get
            {
                Matrix4x4 m = new Matrix4x4();
                m.m00 = m.m11 = m.m22 = m.m33 = 1;
                return m;
            }
        }
    }

    // An axis-aligned box: its centre and half its size.
    public partial struct Bounds
    {
        public Bounds(Vector3 center, Vector3 size)
        {
            m_Center = center;
            m_Extents = size * 0.5f;
        }

        public Vector3 center
        {
            get { return m_Center; }
            set { m_Center = value; }
        }

        public Vector3 extents
        {
            get { return m_Extents; }
            set { m_Extents = value; }
        }

        public Vector3 size
        {
            get { return m_Extents * 2; }
            set { m_Extents = value * 0.5f; }
        }

        public Vector3 min { get { return m_Center - m_Extents; } }
        public Vector3 max { get { return m_Center + m_Extents; } }

        public override string ToString()
        {
            return string.Format("Center: {0}, Extents: {1}", m_Center, m_Extents);
        }
    }
}
