using System;
using System.Runtime.InteropServices;

// Records passed by value between the engine and scripts. Their layouts match
// the engine's records field for field.
namespace KorvaEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public partial struct Vector2
    {
        public float x, y;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct Vector3
    {
        public float x, y, z;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct Vector4
    {
        public float x, y, z, w;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct Quaternion
    {
        public float x, y, z, w;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct Rect
    {
        public float x, y, width, height;
    }

    // Column-major, as the engine stores it.
    [StructLayout(LayoutKind.Sequential)]
    public partial struct Matrix4x4
    {
        public float m00, m10, m20, m30;
        public float m01, m11, m21, m31;
        public float m02, m12, m22, m32;
        public float m03, m13, m23, m33;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct Color
    {
        public float r, g, b, a;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct LayerMask
    {
        public int value;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct Resolution
    {
        public int width, height, refreshRate;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct BoneWeight
    {
        public float weight0, weight1, weight2, weight3;
        public int boneIndex0, boneIndex1, boneIndex2, boneIndex3;
    }

    // Energy in seconds; colour channels 0 to 1.
    [StructLayout(LayoutKind.Sequential)]
    public struct Particle
    {
        public Vector3 position;
        public Vector3 velocity;
        public float size;
        public float energy;
        public Color color;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct Bounds
    {
        public Vector3 m_Center;
        public Vector3 m_Extents;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct Ray
    {
        public Vector3 m_Origin;
        public Vector3 m_Direction;
    }

    [StructLayout(LayoutKind.Sequential)]
    public partial struct Plane
    {
        public Vector3 m_Normal;
        public float m_Distance;
    }
}
