using System;
using System.Diagnostics;
using System.Text;

namespace KorvaEngine
{
    // Stack traces of script code in the form the engine's log reads:
    // "Class:Method (Arguments) (at File:Line)" per frame.
    public sealed class StackTraceUtility
    {
        static string s_ProjectFolder = "";

        public static void SetProjectFolder(string folder)
        {
            s_ProjectFolder = folder != null ? folder.Replace('\\', '/') : "";
        }

        public static string ExtractStackTrace()
        {
            // Leave out this method itself.
            return ExtractFormattedStackTrace(new StackTrace(1, true));
        }

        public static string ExtractStringFromException(object exception)
        {
            Exception managed = exception as Exception;
            if (managed == null)
                return "";
            StringBuilder text = new StringBuilder();
            text.Append(managed.GetType().Name);
            if (!String.IsNullOrEmpty(managed.Message))
                text.Append(": ").Append(managed.Message);
            text.Append('\n');
            text.Append(ExtractFormattedStackTrace(new StackTrace(managed, true)));
            return text.ToString();
        }

        static string ExtractFormattedStackTrace(StackTrace trace)
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < trace.FrameCount; ++i)
            {
                StackFrame frame = trace.GetFrame(i);
                System.Reflection.MethodBase method = frame.GetMethod();
                if (method == null || method.DeclaringType == null)
                    continue;
                text.Append(method.DeclaringType.FullName).Append(':').Append(method.Name).Append(" (");
                System.Reflection.ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; ++p)
                {
                    if (p > 0)
                        text.Append(", ");
                    text.Append(parameters[p].ParameterType.Name);
                }
                text.Append(')');
                string file = frame.GetFileName();
                if (file != null)
                {
                    file = file.Replace('\\', '/');
                    if (s_ProjectFolder.Length > 0 && file.StartsWith(s_ProjectFolder + "/"))
                        file = file.Substring(s_ProjectFolder.Length + 1);
                    text.Append(" (at ").Append(file).Append(':').Append(frame.GetFileLineNumber()).Append(')');
                }
                text.Append('\n');
            }
            return text.ToString();
        }
    }
}
