#pragma once

#include "PlatformDependent/RuntimeLibraries/FunctionTable.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctionList.h"

#include <cstddef>
#include <cstdint>

// Handle types of the scripting runtime; the engine never looks inside them.
struct MonoDomain;
struct MonoAssembly;
struct MonoImage;
struct MonoClass;
struct MonoClassField;
struct MonoMethod;
struct MonoMethodSignature;
struct MonoProperty;
struct MonoType;
struct MonoVTable;
struct MonoObject;
struct MonoString;
struct MonoArray;
struct MonoException;
struct MonoThread;
struct MonoCustomAttrInfo;
struct MonoJitInfo;

using MonoBool = int32_t;

// What a native fault handed to the crash callback looks like on this
// platform: the signal, its siginfo_t, its ucontext_t and the address of the
// faulting instruction.
struct MonoNativeCrashInfo
{
    int signalNumber;
    void* signalInfo;
    void* context;
    void* instructionAddress;
};

// Answers of the native crash callback: run the runtime's own handling
// (which turns a fault in managed code into a null-reference exception),
// nothing further to do, or pass the fault on to the next handler.
enum MonoNativeCrashAnswer : int
{
    kNativeCrashContinueExecution = -1,
    kNativeCrashContinueSearch = 0,
    kNativeCrashHandled = 1,
};

using MonoNativeCrashHandler = int (*)(MonoNativeCrashInfo* info);
using MonoUnhandledExceptionHandler = void (*)(MonoObject* exception);
using MonoFindPluginCallback = const char* (*)(const char* name);
using MonoForEachFunc = void (*)(void* data, void* userData);

// The runtime's entry points, bound by name from the library that LoadMono
// opened; each is null while no library is loaded. Callers on any thread may
// call through them once LoadMono returned true.
namespace MonoAPI
{
#define KORVA_DECLARE_MONO_FUNCTION(name, returnType, parameters) extern returnType(*name) parameters;
KORVA_MONO_FUNCTIONS(KORVA_DECLARE_MONO_FUNCTION)
#undef KORVA_DECLARE_MONO_FUNCTION
} // namespace MonoAPI

// The names and slots of MonoAPI, in binding order.
const FunctionTable& GetMonoFunctionTable();
