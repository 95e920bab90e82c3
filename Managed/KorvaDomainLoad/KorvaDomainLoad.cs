using System;
using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // Runs in the runtime's root domain. The engine asks it to create the
    // script domain, into which the engine then loads every script assembly,
    // and to unload that domain again before a reload.
    public class KorvaDomainLoad
    {
        static AppDomain s_ScriptDomain;

        public static void Main(string[] arguments)
        {
        }

        // Creates the script domain and, from inside it, tells the engine
        // which domain that is.
        public static void CreateDomainAndLoad(string loaderPath)
        {
            AppDomainSetup setup = new AppDomainSetup();
            setup.ApplicationBase = System.IO.Path.GetDirectoryName(loaderPath);
            s_ScriptDomain = AppDomain.CreateDomain("Korva Script Domain", null, setup);
            s_ScriptDomain.DoCallBack(new CrossAppDomainDelegate(RegisterFromInsideDomain));
        }

        public static void UnloadDomain()
        {
            AppDomain domain = s_ScriptDomain;
            s_ScriptDomain = null;
            if (domain != null)
                AppDomain.Unload(domain);
        }

        static void RegisterFromInsideDomain()
        {
            RegisterDomainAndLoadAssemblies();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern static void RegisterDomainAndLoadAssemblies();
    }
}
