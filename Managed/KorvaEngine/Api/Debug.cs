namespace KorvaEngine
{
    // Lines in the player log, each with the script position that wrote it.
    public sealed partial class Debug
    {
        const int kLog = 0;
        const int kWarning = 1;
        const int kError = 2;

        static string Text(object message)
        {
            return message != null ? message.ToString() : "Null";
        }

        public static void Log(object message)
        {
            Internal_Log(kLog, Text(message), null);
        }

        public static void Log(object message, Object context)
        {
            Internal_Log(kLog, Text(message), context);
        }

        public static void LogWarning(object message)
        {
            Internal_Log(kWarning, Text(message), null);
        }

        public static void LogWarning(object message, Object context)
        {
            Internal_Log(kWarning, Text(message), context);
        }

        public static void LogError(object message)
        {
            Internal_Log(kError, Text(message), null);
        }

        public static void LogError(object message, Object context)
        {
            Internal_Log(kError, Text(message), context);
        }
    }
}
