using System;
using System.Collections.Generic;

namespace KorvaEngine
{
    [AttributeUsage(AttributeTargets.Field)]
    public sealed class HideInInspector : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Class)]
    public sealed class SerializePrivateVariables : Attribute
    {
    }

    // Marks a script method that remote procedure calls may reach.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class RPC : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Class, AllowMultiple = true)]
    public sealed class RequireComponent : Attribute
    {
        public Type m_Type0;
        public Type m_Type1;
        public Type m_Type2;

        public RequireComponent(Type requiredComponent)
        {
            m_Type0 = requiredComponent;
        }

        public RequireComponent(Type requiredComponent, Type requiredComponent2)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
        }

        public RequireComponent(Type requiredComponent, Type requiredComponent2, Type requiredComponent3)
        {
            m_Type0 = requiredComponent;
            m_Type1 = requiredComponent2;
            m_Type2 = requiredComponent3;
        }
    }

    // Attribute queries the engine makes about script classes.
    public sealed class AttributeHelperEngine
    {
        // Every component type the class and its bases require, or null.
        public static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> required = null;
            for (Type type = klass; type != null && type != typeof(MonoBehaviour); type = type.BaseType)
            {
                object[] attributes = type.GetCustomAttributes(typeof(RequireComponent), false);
                foreach (RequireComponent attribute in attributes)
                {
                    if (required == null)
                        required = new List<Type>();
                    foreach (Type candidate in new Type[] { attribute.m_Type0, attribute.m_Type1, attribute.m_Type2 })
                    {
                        if (candidate != null && !required.Contains(candidate))
                            required.Add(candidate);
                    }
                }
            }
            return required != null ? required.ToArray() : null;
        }

        // The player runs no editor scripts.
        public static bool CheckIsEditorScript(Type klass)
        {
            return false;
        }
    }
}
