namespace KorvaEngine
{
    public sealed partial class Application
    {
        public static void LoadLevel(string name)
        {
            LoadLevelName(name, false);
        }

        public static void LoadLevelAdditive(string name)
        {
            LoadLevelName(name, true);
        }

        // Writes a PNG of the frame being drawn once it is finished.
        public static void CaptureScreenshot(string filename)
        {
            Internal_CaptureScreenshot(filename);
        }

        public static void ExternalCall(string functionName, params object[] args)
        {
            System.Text.StringBuilder call = new System.Text.StringBuilder(functionName).Append('(');
            for (int i = 0; args != null && i < args.Length; ++i)
            {
                if (i > 0)
                    call.Append(',');
                call.Append('"').Append(args[i]).Append('"');
            }
            Internal_ExternalCall(call.Append(");").ToString());
        }
    }
}
