/*
 * Hands binding tables to the runtime as internal calls and keeps their names in one process-wide
 * list, in registration order. Also holds the string, exception and stub bodies that bindings
 * share.
 */
#include "Runtime/Export/ScriptBindingFrame.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ManagedStrings.h"

#include <string>

namespace
{
std::vector<std::string_view>& GetNames()
{
    static std::vector<std::string_view> names;
    return names;
}
} // namespace

void RegisterScriptBindings(std::span<const ScriptBinding> bindings)
{
    std::vector<std::string_view>& names = GetNames();
    names.reserve(names.size() + bindings.size());
    for (const ScriptBinding& binding : bindings)
    {
        MonoAPI::mono_add_internal_call(binding.scriptingName, binding.function);
        // Stores a view, not a copy, so the table's name strings must outlive the list.
        names.push_back(binding.scriptingName);
    }
}

const std::vector<std::string_view>& GetRegisteredScriptBindingNames()
{
    return GetNames();
}

MonoString* ToScriptingString(std::string_view text)
{
    return NewManagedStringFromChars(text.data(), text.size());
}

void RaiseBindingNotImplemented(const char* scriptingName)
{
    RaiseManagedException("System", "NotImplementedException",
                          std::string(scriptingName) + " is not implemented in this player");
}

void DoNothingBinding()
{
}

// Pointer-sized, so the same zero also serves as a null object result.
intptr_t ReturnZeroBinding()
{
    return 0;
}
