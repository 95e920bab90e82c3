using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.Serialization;
using KorvaEngine.Testing;

// Every internal call that KorvaEngine.dll declares has a registered native
// function, and every function without a body raises NotImplementedException
// naming itself, whatever its signature: no binding pretends to succeed.
namespace KorvaEngine.Tests
{
    public sealed class BindingDeclarations
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string[] RegisteredBindingNames();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern string[] BindingsWithoutBody();

        const BindingFlags kEveryMember = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance |
                                          BindingFlags.Static | BindingFlags.DeclaredOnly;

        static string ScriptingName(MethodBase method)
        {
            return method.DeclaringType.FullName.Replace('+', '.') + "::" + method.Name;
        }

        static Dictionary<string, MethodBase> DeclaredInternalCalls()
        {
            Dictionary<string, MethodBase> calls = new Dictionary<string, MethodBase>();
            foreach (Type type in typeof(KorvaEngine.Object).Assembly.GetTypes())
            {
                List<MethodBase> members = new List<MethodBase>(type.GetMethods(kEveryMember));
                members.AddRange(type.GetConstructors(kEveryMember));
                foreach (MethodBase member in members)
                {
                    if ((member.GetMethodImplementationFlags() & MethodImplAttributes.InternalCall) != 0)
                        calls.Add(ScriptingName(member), member);
                }
            }
            return calls;
        }

        static string FirstFew(List<string> names)
        {
            return names.Count + ": " + string.Join(", ", names.GetRange(0, Math.Min(names.Count, 5)).ToArray());
        }

        [Test]
        void DeclaredAndRegisteredNamesAreTheSame()
        {
            Dictionary<string, MethodBase> declared = DeclaredInternalCalls();
            HashSet<string> registered = new HashSet<string>(RegisteredBindingNames());
            List<string> unregistered = new List<string>();
            foreach (string name in declared.Keys)
            {
                if (!registered.Contains(name))
                    unregistered.Add(name);
            }
            List<string> undeclared = new List<string>();
            foreach (string name in registered)
            {
                if (!declared.ContainsKey(name))
                    undeclared.Add(name);
            }
            Assert.AreEqual(0, unregistered.Count, "declared but not registered " + FirstFew(unregistered));
            Assert.AreEqual(0, undeclared.Count, "registered but not declared " + FirstFew(undeclared));
        }

        static object DefaultOf(Type type)
        {
            if (type.IsByRef)
                type = type.GetElementType();
            return type.IsValueType ? Activator.CreateInstance(type) : null;
        }

        [Test]
        void BindingsWithoutABodyRaiseNotImplementedNamingThemselves()
        {
            Dictionary<string, MethodBase> declared = DeclaredInternalCalls();
            // Every row of the table has a body today; a row added without
            // one must still raise.
            string[] withoutBody = BindingsWithoutBody();
            foreach (string name in withoutBody)
            {
                MethodBase method = declared[name];
                ParameterInfo[] parameters = method.GetParameters();
                object[] arguments = new object[parameters.Length];
                for (int i = 0; i < parameters.Length; ++i)
                    arguments[i] = DefaultOf(parameters[i].ParameterType);
                object target = method.IsStatic ? null : FormatterServices.GetUninitializedObject(method.DeclaringType);
                Exception raised = null;
                try
                {
                    method.Invoke(target, arguments);
                }
                catch (TargetInvocationException wrapped)
                {
                    raised = wrapped.InnerException;
                }
                Assert.IsTrue(raised is NotImplementedException, name + " raised " + (raised == null ? "nothing" : raised.GetType().Name));
                Assert.AreEqual(name + " is not implemented in this player", raised.Message, name);
            }
        }
    }
}
