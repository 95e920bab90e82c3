using System;

namespace KorvaEngine
{
    // A domain loader that creates no domain and never reports back.
    public class KorvaDomainLoad
    {
        public static void Main(string[] arguments)
        {
        }

        public static void CreateDomainAndLoad(string loaderPath)
        {
        }

        public static void UnloadDomain()
        {
        }
    }
}
