using System;

namespace KorvaEngine
{
    // Raised when a preference could not be stored.
    public sealed class PlayerPrefsException : Exception
    {
        public PlayerPrefsException(string error) : base(error)
        {
        }
    }

    // Small named values that outlive a run, kept per game.
    public sealed partial class PlayerPrefs
    {
        const string StoreFailed = "Could not store preference value";

        public static void SetInt(string key, int value)
        {
            if (!TrySetInt(key, value))
                throw new PlayerPrefsException(StoreFailed);
        }

        public static void SetFloat(string key, float value)
        {
            if (!TrySetFloat(key, value))
                throw new PlayerPrefsException(StoreFailed);
        }

        public static void SetString(string key, string value)
        {
            if (!TrySetSetString(key, value))
                throw new PlayerPrefsException(StoreFailed);
        }

        public static int GetInt(string key)
        {
            return GetInt(key, 0);
        }

        public static float GetFloat(string key)
        {
            return GetFloat(key, 0);
        }

        public static string GetString(string key)
        {
            return GetString(key, "");
        }
    }
}
