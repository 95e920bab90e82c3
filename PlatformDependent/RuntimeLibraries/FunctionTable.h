#pragma once

#include <cstddef>

class DynamicLibrary;

// A table of entry points bound by name: entry i is named names[i] and its
// address is stored through slots[i].
struct FunctionTable
{
    const char* const* names;
    void** const* slots;
    size_t count;
};

// Binds every entry of the table from the library, in table order. Each
// missing name is handed to reportMissing (all are tried, not only the
// first). Returns true when every name was found; otherwise every slot is
// left empty, so no partial table is ever used.
using MissingFunctionReporter = void (*)(const char* name);
bool BindFunctionTable(const FunctionTable& table, const DynamicLibrary& library,
                       MissingFunctionReporter reportMissing);
// Empties every slot.
void ClearFunctionTable(const FunctionTable& table);
