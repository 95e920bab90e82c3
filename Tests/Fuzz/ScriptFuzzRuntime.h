#pragma once

// The scripting runtime of the fuzz targets that run scripts: the data
// folder "Data" beside the program holds the runtime library, the engine
// assembly and the target's script assembly.

// Starts the runtime, makes the scripting manager with `scriptAssembly` (a
// file name in the data folder's assembly folder) and loads it with the
// engine assembly. False when any step fails. Once per process, main thread.
bool StartFuzzScriptRuntime(const char* scriptAssembly);
