#pragma once

#include <string>
#include <string_view>

struct MonoDomain;
struct MonoImage;
struct MonoObject;
struct MonoNativeCrashInfo;

// Starts the scripting runtime once per process: assemblies and the domain
// loader from runtimeFolder (its configuration in the folder "etc" beside
// it), the engine assembly from assemblyFolder, the domain loader run in the
// root domain with the given arguments. False when the runtime or the domain
// loader cannot be started. Needs a loaded runtime library; main thread.
bool InitializeScriptingRuntime(std::string_view runtimeFolder, std::string_view assemblyFolder, int argumentCount,
                                char** arguments);
// Unloads the script domain and cleans the runtime up; the engine takes its
// links to the runtime out first.
// Nothing of the scripting host may be used afterwards.
void ShutdownScriptingRuntime();

// Opens and runs the domain loader in the current domain.
bool OpenDomainLoader(int argumentCount, char** arguments);
// Has the domain loader create a new domain; null on any failure, including
// a loader that never reports the domain back.
MonoDomain* CreateScriptDomain();
// Makes the root domain current and has the domain loader unload the given
// one; nothing for null or the root domain.
void UnloadScriptDomain(MonoDomain* domain);
// The script language libraries, when the data folder has them.
void LoadScriptLanguageAssemblies();

const std::string& GetEngineAssemblyPath();
const std::string& GetDomainLoaderPath();
// Empty before the runtime started.
std::string GetRuntimeFolder();
std::string GetAssemblyFolder();
MonoImage* GetDomainLoaderImage();

// The runtime's callbacks for native faults and for exceptions no managed
// code caught.
int OnNativeCrash(MonoNativeCrashInfo* info);
void OnUnhandledException(MonoObject* exception);
