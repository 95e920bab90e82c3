#pragma once

#include <cstddef>
#include <initializer_list>

struct CommonScriptingClasses;
struct MonoClass;

// Records passed by value between the engine and scripts must be laid out
// alike on both sides (x86-64 System V, as the runtime uses). The managed
// layout is only known once the engine assembly is loaded, so it is checked
// then, field by field; the native side checks its sizes at compile time.

struct ManagedFieldOffset
{
    const char* name;
    size_t offset; // in the native record
};

// True when the managed value type's value is nativeSize bytes and each
// named field lies at the native offset. A mismatch is logged with the class
// and field; a null class is reported as missing.
bool CheckManagedValueLayout(MonoClass* klass, const char* className, size_t nativeSize,
                             std::initializer_list<ManagedFieldOffset> fields);

// Checks the engine's math records (vectors, quaternion, rectangle, matrix,
// colour) against the cached managed classes; true when all match.
bool CheckEngineValueLayouts(const CommonScriptingClasses& classes);
