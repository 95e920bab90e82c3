// Native pointers in these classes are written and read by the engine only.
#pragma warning disable 169, 414, 649

using System;
using System.Reflection;

namespace KorvaEngine
{
    public class YieldInstruction
    {
    }

    public sealed class WaitForSeconds : YieldInstruction
    {
        public float m_Seconds;

        public WaitForSeconds(float seconds)
        {
            m_Seconds = seconds;
        }
    }

    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }

    public sealed class WaitForEndOfFrame : YieldInstruction
    {
    }

    // A running coroutine, owned by the engine; the engine may free its
    // record once this object is finalised.
    public sealed partial class Coroutine : YieldInstruction
    {
        IntPtr m_Ptr;

        ~Coroutine()
        {
            ReleaseCoroutine();
        }
    }

    // Calls the engine cannot make directly: script methods whose argument
    // needs a conversion the runtime does for reflection calls.
    public sealed class SetupCoroutine
    {
        const BindingFlags kInstanceFlags =
            BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.InvokeMethod;
        const BindingFlags kStaticFlags =
            BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.InvokeMethod;

        public static object InvokeMember(object behaviour, string name, object variable)
        {
            object[] arguments = variable != null ? new object[] { variable } : null;
            return behaviour.GetType().InvokeMember(name, kInstanceFlags, null, behaviour, arguments, null, null, null);
        }

        public static object InvokeStatic(Type type, string name, object variable)
        {
            object[] arguments = variable != null ? new object[] { variable } : null;
            return type.InvokeMember(name, kStaticFlags, null, null, arguments, null, null, null);
        }
    }
}
