/*
 * Keeps one function pointer per binding table in a single array that registration fills, start-up
 * walks by index and shutdown empties.
 */
#include "Runtime/Mono/ScriptBindingRegistry.h"

#include <array>

namespace
{
// Reached from static initialisers of other files, so built on first use.
std::array<ScriptBindingRegistrationFunction, kScriptBindingTableCount>& GetRegistrations()
{
    static std::array<ScriptBindingRegistrationFunction, kScriptBindingTableCount> registrations{};
    return registrations;
}
} // namespace

ScriptBindingRegistration::ScriptBindingRegistration(ScriptBindingTable table,
                                                     ScriptBindingRegistrationFunction function)
{
    // A later registration for the same table replaces the earlier one; a table value out of range
    // is ignored.
    if (table >= 0 && table < kScriptBindingTableCount)
        GetRegistrations()[table] = function;
}

void RegisterAllScriptBindings()
{
    for (ScriptBindingRegistrationFunction function : GetRegistrations())
    {
        if (function != nullptr)
            function();
    }
}

void ClearScriptBindingRegistrations()
{
    // Static initialisers do not run again, so a later RegisterAllScriptBindings calls nothing
    // unless something registers anew.
    GetRegistrations().fill(nullptr);
}
