using System;
using System.Runtime.InteropServices;

namespace KorvaEngine
{
    // The managed wrapper of an engine object. The engine reads the two fields
    // right behind the object header: the object's instance id and a cached
    // pointer to the engine object (zero until resolved, and again whenever the
    // engine drops the link).
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        int m_InstanceID;
        IntPtr m_CachedPtr;

        public int GetInstanceID()
        {
            return m_InstanceID;
        }

        public override int GetHashCode()
        {
            return m_InstanceID;
        }

        public override bool Equals(object other)
        {
            Object otherObject = other as Object;
            return otherObject != null && otherObject.m_InstanceID == m_InstanceID;
        }
    }

    public class Component : Object
    {
    }

    public class Behaviour : Component
    {
    }

    // Base of every script component.
    public class MonoBehaviour : Behaviour
    {
    }

    // Base of script assets that are not components.
    public class ScriptableObject : Object
    {
    }

    public sealed class GameObject : Object
    {
    }

    public class Transform : Component
    {
    }

    public class Collider : Component
    {
    }

    public sealed class Camera : Behaviour
    {
    }

    public class Texture : Object
    {
    }

    public sealed class RenderTexture : Texture
    {
    }

    public sealed class Mesh : Object
    {
    }

    public sealed class Terrain : MonoBehaviour
    {
        public static void CullAllTerrains(int cullingMask)
        {
        }

        public static void CullAllTerrainsShadowCaster(int cullingMask)
        {
        }
    }
}
