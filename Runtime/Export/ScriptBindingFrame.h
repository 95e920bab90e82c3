#pragma once

#include "Runtime/Export/ScriptBindingTypes.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/ScriptExceptions.h"
#include "Runtime/Objects/BaseObject.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// What every native function that scripts call shares: registration with the
// runtime, resolution of wrapper arguments and the bodies several bindings
// use. A binding runs on the main thread inside a call from a script; when it
// raises, the exception is pending and the binding returns a default at once
// (Runtime/Mono/ScriptExceptions.h).

// One entry of a binding table: the name scripts reach it by
// ("KorvaEngine.Class::Member") and the native function.
struct ScriptBinding
{
    const char* scriptingName;
    const void* function;
};

template <class Function> const void* ToBindingFunction(Function* function)
{
    return reinterpret_cast<const void*>(function);
}

// Adds each binding as an internal call, in order. Called by the tables'
// registration functions after the runtime started and before any managed
// code runs; the registrations last until the process ends.
void RegisterScriptBindings(std::span<const ScriptBinding> bindings);
// Every scripting name registered so far, in registration order.
const std::vector<std::string_view>& GetRegisteredScriptBindingNames();

// The engine object behind a wrapper the binding cannot do without. A null
// wrapper, a wrapper whose object is gone and a wrapper of another engine
// class raise NullReferenceException and give null.
template <class T> T* GetWrappedObjectChecked(MonoObject* wrapper)
{
    T* object = ObjectCast<T>(ResolveManagedWrapper(wrapper));
    if (object == nullptr)
        RaiseNullReferenceException();
    return object;
}

// The same for an argument that may be null: null instead of raising.
template <class T> T* GetWrappedObjectOrNull(MonoObject* wrapper)
{
    // Null arguments are common (a camera, a material left out) and cost
    // no lookup.
    return wrapper != nullptr ? ObjectCast<T>(ResolveManagedWrapper(wrapper)) : nullptr;
}

// A new managed string of the UTF-8 text; text that is not valid UTF-8 gives
// the empty string.
MonoString* ToScriptingString(std::string_view text);

// Raises System.NotImplementedException naming the binding.
void RaiseBindingNotImplemented(const char* scriptingName);

// The body of a binding that exists in the script API but has none in this
// player yet. Its result is a zero of the register kind the binding returns
// in; the pending exception keeps the caller from using it.
template <class Result> Result NotImplementedBinding(const char* scriptingName)
{
    RaiseBindingNotImplemented(scriptingName);
    return Result();
}

// Shared bodies: one that does nothing, one that answers 0 (null for an
// object result).
void DoNothingBinding();
intptr_t ReturnZeroBinding();
