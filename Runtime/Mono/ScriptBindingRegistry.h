#pragma once

// The tables of native functions that scripts call. Each table's source
// registers its function from a static initialiser; the runtime start-up
// calls the registered functions in this fixed order, each adding its
// internal calls to the runtime.
enum ScriptBindingTable : int
{
    kBaseClassBindings = 0,
    kAnimationsBindings,
    kGraphicsBindings,
    kGUIBindings,
    kGUIUtilityBindings,
    kGizmosEventBindings,
    kMathBindings,
    kNetworkBindings,
    kPhysicsBindings,
    kTextAssetBindings,
    kTerrainBindings,
    kUtilsBindings,
    kScriptBindingTableCount,
};

using ScriptBindingRegistrationFunction = void (*)();

// From a static initialiser: `static const ScriptBindingRegistration
// s_Registration(kMathBindings, &RegisterMathBindings);`
struct ScriptBindingRegistration
{
    ScriptBindingRegistration(ScriptBindingTable table, ScriptBindingRegistrationFunction function);
};

// Calls every registered table's function in table order; tables that are
// not linked into the program are skipped.
void RegisterAllScriptBindings();
// Forgets the registrations (at runtime shutdown).
void ClearScriptBindingRegistrations();
