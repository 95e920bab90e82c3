#pragma once

// The assembly the script-field fuzzer's script assets name.
constexpr const char* kFuzzScriptAssembly = "ScriptFieldFuzzScripts.dll";
