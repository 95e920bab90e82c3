#include "Runtime/Mono/ScriptingRuntime.h"

#include "PlatformDependent/CrashReporter/CrashReporter.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedWWW.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/RuntimeScriptComponentHost.h"
#include "Runtime/Mono/RuntimeScriptPassHost.h"
#include "Runtime/Mono/ScriptBindingRegistry.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cstdlib>

using namespace MonoAPI;

namespace
{
constexpr const char* kEngineAssemblyName = "KorvaEngine.dll";
constexpr const char* kDomainLoaderName = "KorvaDomainLoad.exe";
constexpr const char* kDomainLoaderNamespace = "KorvaEngine";
constexpr const char* kDomainLoaderClass = "KorvaDomainLoad";
// The runtime's own symbol format (MONO_DEBUG_FORMAT_MONO).
constexpr int kDebugFormatMono = 1;

// Copies made with the runtime's allocator: the runtime keeps pointers into
// its folder list.
char* s_RuntimeFolder = nullptr;
char* s_AssemblyFolder = nullptr;
std::string s_EngineAssemblyPath;
std::string s_DomainLoaderPath;
MonoImage* s_DomainLoaderImage = nullptr;
MonoDomain* s_ScriptDomain = nullptr;

void FreeFolderCopies()
{
    if (s_RuntimeFolder != nullptr)
        g_free(s_RuntimeFolder);
    if (s_AssemblyFolder != nullptr)
        g_free(s_AssemblyFolder);
    s_RuntimeFolder = nullptr;
    s_AssemblyFolder = nullptr;
}

// Called by the domain loader from inside the domain it just created.
void RegisterScriptDomain()
{
    s_ScriptDomain = mono_domain_get();
}

bool IsManagedCode(void* address)
{
    if (address == nullptr)
        return false;
    MonoDomain* current = mono_domain_get();
    MonoDomain* root = mono_get_root_domain();
    return mono_jit_info_table_find(current, address) != nullptr ||
           (root != nullptr && root != current && mono_jit_info_table_find(root, address) != nullptr);
}

MonoClass* FindDomainLoaderClass()
{
    if (s_DomainLoaderImage == nullptr)
        return nullptr;
    return mono_class_from_name(s_DomainLoaderImage, kDomainLoaderNamespace, kDomainLoaderClass);
}
} // namespace

bool InitializeScriptingRuntime(std::string_view runtimeFolder, std::string_view assemblyFolder, int argumentCount,
                                char** arguments)
{
    const std::string runtime(runtimeFolder);
    const std::string assemblies(assemblyFolder);
    // The configuration lives beside the runtime folder, not inside it.
    const std::string configFolder = AppendPathName(DeleteLastPathComponent(runtime), "etc");
    mono_set_dirs(runtime.c_str(), configFolder.c_str());

    FreeFolderCopies();
    s_RuntimeFolder = g_strdup(runtime.c_str());
    s_AssemblyFolder = g_strdup(assemblies.c_str());
    const char* searchPaths[] = {s_RuntimeFolder, s_AssemblyFolder, nullptr};
    if (mono_set_assembly_paths != nullptr)
        mono_set_assembly_paths(searchPaths);

    s_EngineAssemblyPath = AppendPathName(assemblies, kEngineAssemblyName);
    s_DomainLoaderPath = AppendPathName(runtime, kDomainLoaderName);

    // The engine calls into the runtime from native code without marking
    // where a thread may block, which the runtime's cooperative thread states
    // need: with them, a start-up could abort at random on a thread found
    // already blocking. Threads are suspended by signal instead, the mode such
    // embedding needs. A value set from outside wins.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
    mono_set_defaults(0, mono_parse_default_optimizations(nullptr));
    // Script stack traces carry file and line where an assembly brings its
    // symbols.
    mono_debug_init(kDebugFormatMono);

    // The runtime takes the fault signals for its own use (a null access in
    // managed code becomes an exception); the crash reporter gets the faults
    // outside managed code through OnNativeCrash instead.
    CrashReporter* reporter = GetCrashReporter();
    const bool reporterWasInstalled = reporter != nullptr && reporter->IsInstalled();
    if (reporterWasInstalled)
        reporter->Uninstall();
    // A runtime that did not start leaves every fault to the reporter again.
    const auto failed = [reporter, reporterWasInstalled]
    {
        if (reporterWasInstalled)
            reporter->Install();
        return false;
    };

    if (mono_jit_init(s_DomainLoaderPath.c_str()) == nullptr)
        return failed();

    mono_add_internal_call("KorvaEngine.KorvaDomainLoad::RegisterDomainAndLoadAssemblies",
                           reinterpret_cast<const void*>(&RegisterScriptDomain));
    RegisterAllScriptBindings();

    if (!OpenDomainLoader(argumentCount, arguments))
        return failed();

    SetNativeSigsegvHandlerWin(&OnNativeCrash);
    mono_set_unhandled_exception_handler(&OnUnhandledException);
    // An abort is no business of the runtime's: it stays a report.
    if (reporterWasInstalled)
        reporter->Install(CrashReporter::Signals::kAbortOnly);
    return true;
}

bool OpenDomainLoader(int argumentCount, char** arguments)
{
    MonoDomain* domain = mono_domain_get();
    MonoAssembly* loader = mono_domain_assembly_open(domain, s_DomainLoaderPath.c_str());
    if (loader == nullptr)
    {
        PrintToConsole("Failed to open domain loading assembly\n");
        return false;
    }
    s_DomainLoaderImage = mono_assembly_get_image(loader);
    mono_jit_exec(domain, loader, argumentCount, arguments);
    return true;
}

MonoDomain* CreateScriptDomain()
{
    MonoClass* loaderClass = FindDomainLoaderClass();
    if (loaderClass == nullptr)
    {
        PrintToConsole("Failed to find Domain load class\n");
        return nullptr;
    }
    MonoMethod* create = mono_class_get_method_from_name(loaderClass, "CreateDomainAndLoad", 1);
    if (create == nullptr)
    {
        PrintToConsole("Failed to find CreateDomainAndLoadMethod\n");
        return nullptr;
    }

    s_ScriptDomain = nullptr;
    void* parameters[] = {mono_string_new_wrapper(s_DomainLoaderPath.c_str())};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(create, nullptr, parameters, &exception);
    if (exception != nullptr)
    {
        PrintToConsole("Caught exception during domain creation\n");
        LogManagedException(exception, nullptr);
        return nullptr;
    }
    return s_ScriptDomain;
}

void UnloadScriptDomain(MonoDomain* domain)
{
    if (domain == nullptr || domain == mono_get_root_domain())
        return;
    mono_domain_set(mono_get_root_domain(), 0);
    mono_thread_pop_appdomain_ref();

    MonoClass* loaderClass = FindDomainLoaderClass();
    if (loaderClass == nullptr)
        return;
    MonoMethod* unload = mono_class_get_method_from_name(loaderClass, "UnloadDomain", 0);
    if (unload == nullptr)
        return;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(unload, nullptr, nullptr, &exception);
    if (exception != nullptr)
        PrintToConsole("Exception unloading domain\n");
}

void LoadScriptLanguageAssemblies()
{
    MonoDomain* domain = mono_domain_get();
    const std::string booFromAssemblies = AppendPathName(GetAssemblyFolder(), "Boo.Lang.dll");
    if (mono_domain_assembly_open(domain, booFromAssemblies.c_str()) == nullptr)
    {
        const std::string booFromRuntime = AppendPathName(GetRuntimeFolder(), "Boo.Lang.dll");
        mono_domain_assembly_open(domain, booFromRuntime.c_str());
    }
    const std::string scriptLanguage = AppendPathName(GetAssemblyFolder(), "KorvaScript.Lang.dll");
    mono_domain_assembly_open(domain, scriptLanguage.c_str());
}

void ShutdownScriptingRuntime()
{
    ClearScriptBindingRegistrations();
    UnloadScriptDomain(mono_domain_get());
    if (MonoDomain* root = mono_get_root_domain())
        mono_jit_cleanup(root);
    // The finalisers of the web requests scripts never disposed ran on the
    // runtime's own thread and only queued their releases: no script will
    // make the next request that would perform them.
    ProcessQueuedWWWReleases();
    FreeFolderCopies();
    s_DomainLoaderImage = nullptr;
    s_ScriptDomain = nullptr;
}

const std::string& GetEngineAssemblyPath()
{
    return s_EngineAssemblyPath;
}

const std::string& GetDomainLoaderPath()
{
    return s_DomainLoaderPath;
}

std::string GetRuntimeFolder()
{
    return s_RuntimeFolder != nullptr ? std::string(s_RuntimeFolder) : std::string();
}

std::string GetAssemblyFolder()
{
    return s_AssemblyFolder != nullptr ? std::string(s_AssemblyFolder) : std::string();
}

MonoImage* GetDomainLoaderImage()
{
    return s_DomainLoaderImage;
}

// Runs inside the signal handler: it prints only through the crash
// reporter's plain writes.
int OnNativeCrash(MonoNativeCrashInfo* info)
{
    WriteCrashConsoleText("Receiving unhandled NULL exception\n");
    // Only a fault in managed code is a script's null access that the
    // runtime turns into an exception; one in engine code leaves the engine
    // in an unknown state and is a crash. (The faulting script frame itself
    // is not yet on the runtime's record of the stack, so the address is
    // what tells.)
    if (mono_domain_get() != nullptr && mono_thread_current() != nullptr && info != nullptr &&
        IsManagedCode(info->instructionAddress))
    {
        WriteCrashConsoleText("Trying to recover from null exception\n");
        return kNativeCrashContinueExecution;
    }
    WriteCrashConsoleText("korva: Got exception\n");
    CrashReporter* reporter = GetCrashReporter();
    if (reporter == nullptr || info == nullptr)
        return kNativeCrashHandled;
    WriteCrashConsoleText("korva: Launch crash handler\n");
    const CrashFault fault{info->signalNumber, info->signalInfo, info->context};
    return reporter->ProcessException(fault) ? kNativeCrashHandled : kNativeCrashContinueSearch;
}

void OnUnhandledException(MonoObject* /*exception*/)
{
    PrintToConsole("Receiving unhandled exception\n");
}
