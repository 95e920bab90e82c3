/*
 * Loads two shared libraries at run time and calls them through function pointers looked up by
 * name. StartPlayerLibraries brings up audio first and the Mono runtime second, and stops at the
 * first failure. The pointers and handles stay in s_Audio and s_Runtime, because
 * StopPlayerLibraries and the callback RegisterScriptDomain take no arguments and read them from
 * there. The script domain arrives indirectly: the runtime calls RegisterScriptDomain back while
 * StartScriptingRuntime is running the loader, and that call fills s_ScriptDomain.
 */
#include "Benchmarks/Player/RawLibraryStart.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
// The runtime's and the audio library's handles, opaque here.
using Handle = void*;

// dlsym gives an untyped address, so the declared type of `function` must match the library's real
// signature. A failed lookup leaves the pointer null.
template <class Function> bool Find(void* library, Function& function, const char* name)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr)
        std::fprintf(stderr, "korva-raw-cube-window: no %s\n", name);
    return function != nullptr;
}

void* Open(const std::string& path)
{
    // RTLD_NOW makes an unresolved symbol fail here instead of at its first call. RTLD_GLOBAL
    // offers the library's symbols to libraries loaded after it.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr)
        std::fprintf(stderr, "korva-raw-cube-window: %s\n", dlerror());
    return library;
}

// The audio library's device and context, and its calls that close them.
struct Audio
{
    // The device is opened only after all five lookups in StartOpenAL succeed, so a non-null
    // device means the three pointers below are set. StopPlayerLibraries relies on this and does
    // not test them.
    Handle device = nullptr;
    Handle context = nullptr;
    char (*makeContextCurrent)(Handle) = nullptr;
    void (*destroyContext)(Handle) = nullptr;
    char (*closeDevice)(Handle) = nullptr;
};
Audio s_Audio;

bool StartOpenAL(const std::string& korvaFolder)
{
    void* library = Open(korvaFolder + "/wrap_oal.dll");
    Handle (*openDevice)(const char*) = nullptr;
    Handle (*createContext)(Handle, const int*) = nullptr;
    Audio& audio = s_Audio;
    // The handle is tested before any lookup, and the chain stops at the first missing name, so
    // one failure prints one message.
    if (library == nullptr || !Find(library, openDevice, "alcOpenDevice") ||
        !Find(library, createContext, "alcCreateContext") ||
        !Find(library, audio.makeContextCurrent, "alcMakeContextCurrent") ||
        !Find(library, audio.destroyContext, "alcDestroyContext") ||
        !Find(library, audio.closeDevice, "alcCloseDevice"))
        return false;
    audio.device = openDevice(nullptr);
    audio.context = audio.device != nullptr ? createContext(audio.device, nullptr) : nullptr;
    // On failure the handles already made stay in s_Audio, where StopPlayerLibraries can still
    // release them.
    if (audio.context == nullptr || audio.makeContextCurrent(audio.context) == 0)
    {
        std::fprintf(stderr, "korva-raw-cube-window: no OpenAL device\n");
        return false;
    }
    return true;
}

// The runtime's calls the start makes, found in the game's wrapper.
struct Runtime
{
    void (*setDirs)(const char*, const char*);
    void (*setDefaults)(int, uint32_t);
    uint32_t (*parseDefaultOptimizations)(const char*);
    void (*debugInit)(int);
    Handle (*jitInit)(const char*);
    void (*addInternalCall)(const char*, const void*);
    Handle (*domainGet)();
    Handle (*domainAssemblyOpen)(Handle, const char*);
    Handle (*assemblyGetImage)(Handle);
    int (*jitExec)(Handle, Handle, int, char**);
    Handle (*classFromName)(Handle, const char*, const char*);
    Handle (*classGetMethodFromName)(Handle, const char*, int);
    Handle (*stringNewWrapper)(const char*);
    Handle (*runtimeInvoke)(Handle, void*, void**, Handle*);
    void (*threadPushAppdomainRef)(Handle);
    int (*domainSet)(Handle, int);
    void (*gcCollect)(int);
    int (*gcMaxGeneration)();
};

bool FindRuntime(void* library, Runtime& runtime)
{
    return Find(library, runtime.setDirs, "mono_set_dirs") && Find(library, runtime.setDefaults, "mono_set_defaults") &&
           Find(library, runtime.parseDefaultOptimizations, "mono_parse_default_optimizations") &&
           Find(library, runtime.debugInit, "mono_debug_init") && Find(library, runtime.jitInit, "mono_jit_init") &&
           Find(library, runtime.addInternalCall, "mono_add_internal_call") &&
           Find(library, runtime.domainGet, "mono_domain_get") &&
           Find(library, runtime.domainAssemblyOpen, "mono_domain_assembly_open") &&
           Find(library, runtime.assemblyGetImage, "mono_assembly_get_image") &&
           Find(library, runtime.jitExec, "mono_jit_exec") &&
           Find(library, runtime.classFromName, "mono_class_from_name") &&
           Find(library, runtime.classGetMethodFromName, "mono_class_get_method_from_name") &&
           Find(library, runtime.stringNewWrapper, "mono_string_new_wrapper") &&
           Find(library, runtime.runtimeInvoke, "mono_runtime_invoke") &&
           Find(library, runtime.threadPushAppdomainRef, "mono_thread_push_appdomain_ref") &&
           Find(library, runtime.domainSet, "mono_domain_set") && Find(library, runtime.gcCollect, "mono_gc_collect") &&
           Find(library, runtime.gcMaxGeneration, "mono_gc_max_generation");
}

// Set by the domain loader from inside the script domain it made.
Handle s_ScriptDomain = nullptr;
Runtime s_Runtime{};

// Records the calling thread's current domain, so the result is the script domain only when code
// running inside that domain makes the call.
void RegisterScriptDomain()
{
    s_ScriptDomain = s_Runtime.domainGet();
}

bool StartScriptingRuntime(const std::string& dataFolder, const std::vector<std::string>& gameAssemblies)
{
    void* library = Open(dataFolder + "/korva/mono-1-vc.dll");
    if (library == nullptr || !FindRuntime(library, s_Runtime))
        return false;
    const Runtime& runtime = s_Runtime;
    const std::string libFolder = dataFolder + "/lib";
    const std::string loaderPath = libFolder + "/KorvaDomainLoad.exe";
    // The folders must be set before jitInit, which already needs them to find the runtime's core
    // library.
    runtime.setDirs(libFolder.c_str(), (dataFolder + "/etc").c_str());
    // The last argument, 0, keeps a value that the environment already has.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 0);
    runtime.setDefaults(0, runtime.parseDefaultOptimizations(nullptr));
    // The runtime's own symbol format, as the player reads its assemblies'.
    constexpr int kDebugFormatMono = 1;
    runtime.debugInit(kDebugFormatMono);
    if (runtime.jitInit(loaderPath.c_str()) == nullptr)
        return false;
    // Bound before any loader code runs, since managed code that reaches an unbound internal call
    // gets an exception. The name is the full class name, "::" and the method.
    runtime.addInternalCall("KorvaEngine.KorvaDomainLoad::RegisterDomainAndLoadAssemblies",
                            reinterpret_cast<const void*>(&RegisterScriptDomain));
    Handle loader = runtime.domainAssemblyOpen(runtime.domainGet(), loaderPath.c_str());
    if (loader == nullptr)
        return false;
    // Laid out like the arguments of a C main: a count of 1, the program's path, then a null end
    // mark.
    char* arguments[] = {const_cast<char*>(loaderPath.c_str()), nullptr};
    runtime.jitExec(runtime.domainGet(), loader, 1, arguments);
    Handle loaderClass = runtime.classFromName(runtime.assemblyGetImage(loader), "KorvaEngine", "KorvaDomainLoad");
    // The 1 is the number of parameters, which selects the overload taking just the path.
    Handle create =
        loaderClass != nullptr ? runtime.classGetMethodFromName(loaderClass, "CreateDomainAndLoad", 1) : nullptr;
    if (create == nullptr)
        return false;
    void* parameters[] = {runtime.stringNewWrapper(loaderPath.c_str())};
    Handle exception = nullptr;
    // With somewhere to store it, a managed exception comes back in `exception` instead of going
    // unhandled.
    runtime.runtimeInvoke(create, nullptr, parameters, &exception);
    // A call without an exception does not prove that the callback ran, so the domain is tested as
    // well.
    if (exception != nullptr || s_ScriptDomain == nullptr)
        return false;
    runtime.threadPushAppdomainRef(s_ScriptDomain);
    // The 0 means not forced: the switch is refused if the domain is being unloaded.
    if (runtime.domainSet(s_ScriptDomain, 0) == 0)
        return false;
    if (runtime.domainAssemblyOpen(s_ScriptDomain, (libFolder + "/KorvaEngine.dll").c_str()) == nullptr)
        return false;
    // Loaded in the order given, after the engine's assembly; the first failure ends the start.
    for (const std::string& assembly : gameAssemblies)
    {
        if (runtime.domainAssemblyOpen(s_ScriptDomain, (dataFolder + "/" + assembly).c_str()) == nullptr)
            return false;
    }
    // Collecting the oldest generation is a full collection, so garbage left by loading is dealt
    // with before the start returns.
    runtime.gcCollect(runtime.gcMaxGeneration());
    return true;
}
} // namespace

bool StartPlayerLibraries(const std::string& dataFolder, const std::vector<std::string>& gameAssemblies)
{
    if (!StartOpenAL(dataFolder + "/korva"))
        return false;
    if (!StartScriptingRuntime(dataFolder, gameAssemblies))
    {
        std::fprintf(stderr, "korva-raw-cube-window: the scripting runtime did not start from %s\n",
                     dataFolder.c_str());
        return false;
    }
    return true;
}

void StopPlayerLibraries()
{
    Audio& audio = s_Audio;
    if (audio.context != nullptr)
    {
        // A context must not be current while it is destroyed, and the device is closed only after
        // its context is gone.
        audio.makeContextCurrent(nullptr);
        audio.destroyContext(audio.context);
    }
    if (audio.device != nullptr)
        audio.closeDevice(audio.device);
    // Clearing the handles makes a second stop, or a stop without a start, do nothing.
    audio = Audio();
}
