using System;

namespace KorvaEngine
{
    public enum SendMessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1,
    }

    public enum PrimitiveType
    {
        Sphere = 0,
        Capsule = 1,
        Cylinder = 2,
        Cube = 3,
        Plane = 4,
    }

    public sealed partial class GameObject
    {
        // A new active game object with a transform ("New Game Object").
        public GameObject()
        {
            Internal_CreateGameObject(this, null);
        }

        public GameObject(string name)
        {
            Internal_CreateGameObject(this, name);
        }

        public static GameObject CreatePrimitive(PrimitiveType type)
        {
            return CreatePrimitive((int)type);
        }

        public static GameObject FindWithTag(string tag)
        {
            return FindGameObjectWithTag(tag);
        }

        public Component AddComponent(Type componentType)
        {
            return AddComponent(componentType.Name);
        }

        public void SendMessage(string methodName)
        {
            SendMessage(methodName, null, (int)SendMessageOptions.RequireReceiver);
        }

        public void SendMessage(string methodName, object value)
        {
            SendMessage(methodName, value, (int)SendMessageOptions.RequireReceiver);
        }

        public void SendMessage(string methodName, object value, SendMessageOptions options)
        {
            SendMessage(methodName, value, (int)options);
        }

        public void SendMessageUpwards(string methodName)
        {
            SendMessageUpwards(methodName, null, (int)SendMessageOptions.RequireReceiver);
        }

        public void SendMessageUpwards(string methodName, object value)
        {
            SendMessageUpwards(methodName, value, (int)SendMessageOptions.RequireReceiver);
        }

        public void BroadcastMessage(string methodName)
        {
            BroadcastMessage(methodName, null, (int)SendMessageOptions.RequireReceiver);
        }

        public void BroadcastMessage(string methodName, object value)
        {
            BroadcastMessage(methodName, value, (int)SendMessageOptions.RequireReceiver);
        }
    }

    public partial class Component
    {
        public void SendMessage(string methodName)
        {
            SendMessage(methodName, null, (int)SendMessageOptions.RequireReceiver);
        }

        public void SendMessage(string methodName, object value)
        {
            SendMessage(methodName, value, (int)SendMessageOptions.RequireReceiver);
        }

        public void SendMessageUpwards(string methodName)
        {
            SendMessageUpwards(methodName, null, (int)SendMessageOptions.RequireReceiver);
        }

        public void BroadcastMessage(string methodName)
        {
            BroadcastMessage(methodName, null, (int)SendMessageOptions.RequireReceiver);
        }
    }
}
