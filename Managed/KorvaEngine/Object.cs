using System;
using System.Runtime.InteropServices;

namespace KorvaEngine
{
    // The managed wrapper of an engine object. The engine reads the two fields
    // right behind the object header: the object's instance id and a cached
    // pointer to the engine object (zero until resolved, and again whenever the
    // engine drops the link).
    [StructLayout(LayoutKind.Sequential)]
    public partial class Object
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

    public partial class Component : Object
    {
    }

    public partial class Behaviour : Component
    {
    }

    // Base of every script component.
    public partial class MonoBehaviour : Behaviour
    {
    }

    // Base of script assets that are not components.
    public partial class ScriptableObject : Object
    {
    }

    public sealed partial class GameObject : Object
    {
    }

    public partial class Transform : Component
    {
    }

    public partial class Collider : Component
    {
    }

    public sealed partial class Camera : Behaviour
    {
    }

    public partial class Texture : Object
    {
    }

    public sealed partial class RenderTexture : Texture
    {
    }

    public sealed partial class Mesh : Object
    {
    }

    // The look of the scripted GUI: the built-in skin is a script asset of
    // this class, so the engine's own script of that name binds to it.
    public partial class GUISkin : ScriptableObject
    {
    }
}
