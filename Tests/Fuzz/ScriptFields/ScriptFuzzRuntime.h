#pragma once

// The scripting runtime of the script-field fuzzer and its seed writer: the
// data folder "Data" beside the program holds the runtime library, the
// engine assembly and the fuzz scripts' assembly.

// The assembly the fuzz scripts' assets name.
constexpr const char* kFuzzScriptAssembly = "ScriptFieldFuzzScripts.dll";

// Starts the runtime, makes the scripting manager with the fuzz scripts'
// assembly and loads both assemblies. False when any step fails. Once per
// process, main thread.
bool StartFuzzScriptRuntime();
