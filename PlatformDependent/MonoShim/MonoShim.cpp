// The scripting runtime library the player loads as "korva/mono-1-vc.dll".
// It links the system's runtime, whose names the loader finds through this
// library, and defines every name the player binds that the system runtime
// does not export, each with the meaning the player expects of it.

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/exception.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-gc.h>
#include <mono/metadata/object.h>
#include <mono/metadata/tokentype.h>
#include <mono/utils/mono-logger.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <ucontext.h>
#include <vector>

#define KORVA_SHIM_EXPORT extern "C" __attribute__((visibility("default")))

// Exported by the system runtime without a public declaration.
extern "C" int mono_gc_register_root(char* start, size_t size, void* descriptor, MonoGCRootSource source, void* key,
                                     const char* name);
extern "C" void* monoeg_malloc(size_t size);
extern "C" void monoeg_g_free(void* memory);
extern "C" void monoeg_g_mem_set_vtable(void* vtable);

namespace
{
// ---------------------------------------------------------------------------
// Output of the runtime into the player log.

FILE* g_OutputFile = nullptr;
FILE* g_ErrorFile = nullptr;
std::mutex g_OutputMutex;

void WriteRuntimeText(const char* text, mono_bool isStandardOutput)
{
    std::lock_guard<std::mutex> lock(g_OutputMutex);
    FILE* file = isStandardOutput ? g_OutputFile : g_ErrorFile;
    if (file == nullptr)
        file = isStandardOutput ? stdout : stderr;
    std::fputs(text, file);
    std::fflush(file);
}

void WriteRuntimeLog(const char* domain, const char* level, const char* message, mono_bool fatal, void*)
{
    std::string line = std::string(domain != nullptr ? domain : "mono") + " " + (level != nullptr ? level : "") + ": " +
                       (message != nullptr ? message : "") + "\n";
    WriteRuntimeText(line.c_str(), false);
    if (fatal)
        std::abort();
}

// ---------------------------------------------------------------------------
// Native faults.

int (*g_NativeCrashHandler)(void* info) = nullptr;

struct NativeCrashInfo
{
    int signalNumber;
    void* signalInfo;
    void* context;
    void* instructionAddress;
};

void* GetFaultingInstruction(void* context)
{
    if (context == nullptr)
        return nullptr;
    const ucontext_t* machine = static_cast<const ucontext_t*>(context);
    return reinterpret_cast<void*>(machine->uc_mcontext.gregs[REG_RIP]);
}

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_RuntimeActions[sizeof(kFaultSignals) / sizeof(kFaultSignals[0])];

size_t FaultSignalIndex(int signalNumber)
{
    for (size_t i = 0; i < sizeof(kFaultSignals) / sizeof(kFaultSignals[0]); ++i)
    {
        if (kFaultSignals[i] == signalNumber)
            return i;
    }
    return 0;
}

void ForwardToRuntime(int signalNumber, siginfo_t* info, void* context)
{
    const struct sigaction& runtime = g_RuntimeActions[FaultSignalIndex(signalNumber)];
    if ((runtime.sa_flags & SA_SIGINFO) != 0 && runtime.sa_sigaction != nullptr)
    {
        runtime.sa_sigaction(signalNumber, info, context);
        return;
    }
    if (runtime.sa_handler != SIG_DFL && runtime.sa_handler != SIG_IGN)
    {
        runtime.sa_handler(signalNumber);
        return;
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Answers as the player's callback gives them: -1 let the runtime handle the
// fault (a null access in managed code becomes an exception), 0 pass it on,
// 1 the player has reported it and the process ends with the signal.
void OnFaultSignal(int signalNumber, siginfo_t* info, void* context)
{
    int answer = 0;
    if (g_NativeCrashHandler != nullptr)
    {
        NativeCrashInfo crash = {signalNumber, info, context, GetFaultingInstruction(context)};
        answer = g_NativeCrashHandler(&crash);
    }
    if (answer == 1)
    {
        signal(signalNumber, SIG_DFL);
        raise(signalNumber);
        return;
    }
    ForwardToRuntime(signalNumber, info, context);
}

void InstallFaultHandlers()
{
    for (size_t i = 0; i < sizeof(kFaultSignals) / sizeof(kFaultSignals[0]); ++i)
    {
        struct sigaction current;
        sigaction(kFaultSignals[i], nullptr, &current);
        if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == &OnFaultSignal)
            continue;
        g_RuntimeActions[i] = current;
        struct sigaction action = current;
        action.sa_flags = (current.sa_flags | SA_SIGINFO) & ~SA_RESETHAND;
        action.sa_sigaction = &OnFaultSignal;
        sigaction(kFaultSignals[i], &action, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Unhandled exceptions.

void (*g_UnhandledExceptionHandler)(MonoObject* exception) = nullptr;

void CallUnhandledExceptionHandler(MonoObject* exception, void*)
{
    if (g_UnhandledExceptionHandler != nullptr)
        g_UnhandledExceptionHandler(exception);
}

// ---------------------------------------------------------------------------
// Memory the collector scans but never frees. The system runtime can register
// a root but not withdraw one, so freed blocks are cleared and kept for reuse
// by later requests of the same size class.

constexpr size_t kMinimumBlockSize = 64;

struct BlockHeader
{
    size_t capacity;
    size_t padding;
};

std::mutex g_UncollectableMutex;
std::map<size_t, std::vector<BlockHeader*>> g_FreeBlocks;

size_t RoundUpToSizeClass(size_t size)
{
    size_t capacity = kMinimumBlockSize;
    while (capacity < size)
        capacity *= 2;
    return capacity;
}

// ---------------------------------------------------------------------------
// Domains a thread has entered, innermost last.

thread_local std::vector<MonoDomain*> t_AppDomainRefs;

// ---------------------------------------------------------------------------
// Switches the player binds; this runtime has no sandbox to configure.

const char* (*g_FindPluginCallback)(const char* name) = nullptr;
bool g_SecureEnabled = false;
void* g_SecureCallback = nullptr;
bool g_PInvokeEnabled = true;
} // namespace

// Starts the runtime as the system runtime's own launcher does: with its
// configuration ("mono/config" in the configuration folder given to
// mono_set_dirs) read first, so the class libraries find their native
// helpers, and with the runtime's names visible to those helpers, which
// expect to find them in the process. The player loads this library with
// local names and never calls the configuration reader itself.
KORVA_SHIM_EXPORT MonoDomain* mono_jit_init(const char* file)
{
    using JitInit = MonoDomain* (*)(const char*);
    static const JitInit systemJitInit = reinterpret_cast<JitInit>(dlsym(RTLD_NEXT, "mono_jit_init"));
    if (systemJitInit == nullptr)
        return nullptr;
    Dl_info runtimeLibrary;
    if (dladdr(reinterpret_cast<void*>(systemJitInit), &runtimeLibrary) != 0 && runtimeLibrary.dli_fname != nullptr)
        dlopen(runtimeLibrary.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
    mono_config_parse(nullptr);
    return systemJitInit(file);
}

KORVA_SHIM_EXPORT void korva_mono_redirect_output(const char* outputPath, const char* errorPath)
{
    {
        std::lock_guard<std::mutex> lock(g_OutputMutex);
        // Appending: the player's own output already goes to the same log.
        if (g_OutputFile == nullptr && outputPath != nullptr)
            g_OutputFile = std::fopen(outputPath, "a");
        if (g_ErrorFile == nullptr && errorPath != nullptr)
            g_ErrorFile = std::fopen(errorPath, "a");
    }
    mono_trace_set_print_handler(&WriteRuntimeText);
    mono_trace_set_printerr_handler(&WriteRuntimeText);
    mono_trace_set_log_handler(&WriteRuntimeLog, nullptr);
}

KORVA_SHIM_EXPORT void korva_mono_close_output()
{
    std::lock_guard<std::mutex> lock(g_OutputMutex);
    if (g_OutputFile != nullptr)
        std::fclose(g_OutputFile);
    if (g_ErrorFile != nullptr)
        std::fclose(g_ErrorFile);
    g_OutputFile = nullptr;
    g_ErrorFile = nullptr;
}

KORVA_SHIM_EXPORT void mono_set_find_plugin_callback(const char* (*callback)(const char* name))
{
    g_FindPluginCallback = callback;
}

KORVA_SHIM_EXPORT void mono_set_korva_secure_enabled(mono_bool enabled)
{
    g_SecureEnabled = enabled != 0;
}

KORVA_SHIM_EXPORT void mono_set_korva_secure_callback(void* callback)
{
    g_SecureCallback = callback;
}

KORVA_SHIM_EXPORT void mono_set_korva_pinvoke_enabled(mono_bool enabled)
{
    g_PInvokeEnabled = enabled != 0;
}

KORVA_SHIM_EXPORT void SetNativeSigsegvHandlerWin(int (*handler)(void* info))
{
    g_NativeCrashHandler = handler;
    if (handler != nullptr)
        InstallFaultHandlers();
}

KORVA_SHIM_EXPORT void mono_set_unhandled_exception_handler(void (*handler)(MonoObject* exception))
{
    g_UnhandledExceptionHandler = handler;
    mono_install_unhandled_exception_hook(&CallUnhandledExceptionHandler, nullptr);
}

// The collector of this runtime cannot be switched off; collections simply
// keep running, which only costs time.
KORVA_SHIM_EXPORT void mono_gc_disable()
{
}

// Code access security is gone from this runtime: every assembly already has
// full trust, as after activation.
KORVA_SHIM_EXPORT void mono_activate_security_manager()
{
}

KORVA_SHIM_EXPORT void* GC_malloc_uncollectable(size_t size)
{
    const size_t capacity = RoundUpToSizeClass(size);
    std::lock_guard<std::mutex> lock(g_UncollectableMutex);
    std::vector<BlockHeader*>& freeBlocks = g_FreeBlocks[capacity];
    if (!freeBlocks.empty())
    {
        BlockHeader* header = freeBlocks.back();
        freeBlocks.pop_back();
        return header + 1;
    }
    BlockHeader* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + capacity));
    if (header == nullptr)
        return nullptr;
    header->capacity = capacity;
    char* block = reinterpret_cast<char*>(header + 1);
    mono_gc_register_root(block, capacity, nullptr, MONO_ROOT_SOURCE_EXTERNAL, nullptr, "korva uncollectable");
    return block;
}

KORVA_SHIM_EXPORT void GC_free(void* memory)
{
    if (memory == nullptr)
        return;
    BlockHeader* header = static_cast<BlockHeader*>(memory) - 1;
    std::memset(memory, 0, header->capacity);
    std::lock_guard<std::mutex> lock(g_UncollectableMutex);
    g_FreeBlocks[header->capacity].push_back(header);
}

// Loads every assembly the given one references; false when any is missing.
KORVA_SHIM_EXPORT mono_bool mono_assembly_preload_references(MonoAssembly* assembly)
{
    if (assembly == nullptr)
        return 0;
    MonoImage* image = mono_assembly_get_image(assembly);
    const int referenceCount = mono_image_get_table_rows(image, MONO_TABLE_ASSEMBLYREF);
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    // One name record reused for every reference: the runtime fills all its
    // fields from the image and gives no way to size one ourselves.
    static MonoAssemblyName* name = mono_assembly_name_new("korva");
    bool allLoaded = true;
    for (int i = 0; i < referenceCount; ++i)
    {
        mono_assembly_get_assemblyref(image, i, name);
        MonoImageOpenStatus status = MONO_IMAGE_OK;
        if (mono_assembly_load(name, nullptr, &status) == nullptr || status != MONO_IMAGE_OK)
            allLoaded = false;
    }
    return allLoaded ? 1 : 0;
}

KORVA_SHIM_EXPORT void mono_thread_push_appdomain_ref(MonoDomain* domain)
{
    t_AppDomainRefs.push_back(domain);
}

KORVA_SHIM_EXPORT void mono_thread_pop_appdomain_ref()
{
    if (!t_AppDomainRefs.empty())
        t_AppDomainRefs.pop_back();
}

// A null-terminated list of folders, searched in order.
KORVA_SHIM_EXPORT void mono_set_assembly_paths(const char** paths)
{
    std::string joined;
    for (const char** path = paths; path != nullptr && *path != nullptr; ++path)
    {
        if (!joined.empty())
            joined += ':';
        joined += *path;
    }
    mono_set_assemblies_path(joined.empty() ? nullptr : joined.c_str());
}

KORVA_SHIM_EXPORT void ves_icall_System_AppDomain_InternalUnload(int32_t domainID)
{
    MonoDomain* domain = mono_domain_get_by_id(domainID);
    if (domain != nullptr && domain != mono_get_root_domain())
        mono_domain_unload(domain);
}

// Creates a domain and answers its managed AppDomain object.
KORVA_SHIM_EXPORT MonoObject* ves_icall_System_AppDomain_createDomain(MonoString* friendlyName, MonoObject* /*setup*/)
{
    char* name = friendlyName != nullptr ? mono_string_to_utf8(friendlyName) : nullptr;
    MonoDomain* domain = mono_domain_create_appdomain(name, nullptr);
    mono_free(name);
    if (domain == nullptr)
        return nullptr;
    MonoClass* appDomainClass = mono_class_from_name(mono_get_corlib(), "System", "AppDomain");
    MonoMethod* getCurrent = mono_class_get_method_from_name(appDomainClass, "get_CurrentDomain", 0);
    if (getCurrent == nullptr)
        return nullptr;
    MonoDomain* previous = mono_domain_get();
    mono_domain_set(domain, 0);
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(getCurrent, nullptr, nullptr, &exception);
    mono_domain_set(previous, 0);
    return exception == nullptr ? result : nullptr;
}

// The runtime's own allocator, so text from g_strdup, from the runtime and
// from mono_string_to_utf8 is all released by g_free.
KORVA_SHIM_EXPORT void g_free(void* memory)
{
    monoeg_g_free(memory);
}

KORVA_SHIM_EXPORT char* g_strdup(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(monoeg_malloc(size));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

KORVA_SHIM_EXPORT void g_mem_set_vtable(void* vtable)
{
    monoeg_g_mem_set_vtable(vtable);
}
