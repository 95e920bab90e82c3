using System;
using System.Collections.Generic;
using System.Reflection;
using System.Text;

// Runs C# tests inside the player's scripting runtime. A suite is a class;
// each of its methods marked [Test] is one test, run in declaration order on
// a fresh instance. A test passes when it returns and fails with the message
// of the exception it throws.
namespace KorvaEngine.Testing
{
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class TestAttribute : Attribute
    {
    }

    public sealed class AssertionException : Exception
    {
        public AssertionException(string message) : base(message)
        {
        }
    }

    public static class Assert
    {
        public static void IsTrue(bool condition, string what)
        {
            if (!condition)
                throw new AssertionException(what);
        }

        public static void IsFalse(bool condition, string what)
        {
            IsTrue(!condition, what);
        }

        public static void AreEqual(object expected, object actual, string what)
        {
            if (!object.Equals(expected, actual))
                throw new AssertionException(string.Format("{0}: expected <{1}>, got <{2}>", what, Show(expected), Show(actual)));
        }

        public static void AreSame(object expected, object actual, string what)
        {
            if (!object.ReferenceEquals(expected, actual))
                throw new AssertionException(what + ": not the same object");
        }

        public static void IsNull(object value, string what)
        {
            if (!object.ReferenceEquals(value, null))
                throw new AssertionException(string.Format("{0}: expected null, got <{1}>", what, Show(value)));
        }

        // The exception of exactly type T with exactly that message.
        public static T Throws<T>(Action action, string message, string what) where T : Exception
        {
            try
            {
                action();
            }
            catch (Exception exception)
            {
                if (exception.GetType() != typeof(T))
                    throw new AssertionException(string.Format("{0}: expected {1}, got {2}: {3}", what, typeof(T).Name,
                                                               exception.GetType().Name, exception.Message));
                if (message != null && exception.Message != message)
                    throw new AssertionException(string.Format("{0}: expected message <{1}>, got <{2}>", what, message,
                                                               exception.Message));
                return (T)exception;
            }
            throw new AssertionException(string.Format("{0}: expected {1}, nothing was thrown", what, typeof(T).Name));
        }

        static string Show(object value)
        {
            return object.ReferenceEquals(value, null) ? "null" : value.ToString();
        }
    }

    public static class TestRunner
    {
        // Runs the suite of that full class name from any loaded assembly and
        // answers "N passed, M failed", then one line per failed test.
        public static string Run(string suiteName)
        {
            Type suite = FindType(suiteName);
            if (suite == null)
                return "0 passed, 1 failed\nno suite named " + suiteName;

            List<MethodInfo> tests = new List<MethodInfo>();
            foreach (MethodInfo method in suite.GetMethods(BindingFlags.Instance | BindingFlags.Static |
                                                           BindingFlags.Public | BindingFlags.NonPublic))
            {
                if (method.IsDefined(typeof(TestAttribute), false))
                    tests.Add(method);
            }
            tests.Sort((a, b) => a.MetadataToken.CompareTo(b.MetadataToken));

            int passed = 0;
            StringBuilder failures = new StringBuilder();
            foreach (MethodInfo test in tests)
            {
                string failure = RunOne(suite, test);
                if (failure == null)
                    ++passed;
                else
                    failures.AppendFormat("\n{0}.{1}: {2}", suite.Name, test.Name, failure);
            }
            int failed = tests.Count - passed;
            return string.Format("{0} passed, {1} failed", passed, failed) + failures;
        }

        static string RunOne(Type suite, MethodInfo test)
        {
            try
            {
                object instance = test.IsStatic ? null : Activator.CreateInstance(suite);
                test.Invoke(instance, null);
                return null;
            }
            catch (TargetInvocationException wrapped)
            {
                Exception exception = wrapped.InnerException ?? wrapped;
                return exception is AssertionException ? exception.Message
                                                        : exception.GetType().Name + ": " + exception.Message;
            }
            catch (Exception exception)
            {
                return exception.GetType().Name + ": " + exception.Message;
            }
        }

        static Type FindType(string name)
        {
            foreach (Assembly assembly in AppDomain.CurrentDomain.GetAssemblies())
            {
                Type type = assembly.GetType(name, false);
                if (type != null)
                    return type;
            }
            return null;
        }
    }
}
