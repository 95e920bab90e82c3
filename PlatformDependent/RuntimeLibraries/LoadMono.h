#pragma once

#include <string_view>

// Starts the scripting runtime once its library is bound: the scripting host
// hands its start function to the loader, which sits below it.
using ScriptingRuntimeStart = bool (*)(std::string_view runtimeFolder, std::string_view assemblyFolder,
                                       int argumentCount, char** arguments);

// Loads the scripting runtime library from libraryPath (the data folder's
// "korva/mono-1-vc.dll"), binds every entry point of MonoAPI by name,
// redirects the runtime's output into the player log and starts the runtime
// through `start` on the folder "Data/lib" under firstBaseFolder (assemblies
// and domain loader) and under secondBaseFolder (engine assembly), handing it
// the process command line. Each failure is reported with its own line; on
// false the library is closed and the table left empty. Main thread, once per
// process.
bool LoadMono(std::string_view firstBaseFolder, std::string_view secondBaseFolder, std::string_view libraryPath,
              std::string_view logPath, ScriptingRuntimeStart start);
// Ends the output redirection, empties the table and closes the library. Safe
// without a load and when called twice.
void UnloadMono();
bool IsMonoLoaded();
