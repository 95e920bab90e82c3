/*
 * Fills a table of function pointers from a library, all or nothing: a single missing name leaves
 * every slot null.
 */
#include "PlatformDependent/RuntimeLibraries/FunctionTable.h"

#include "PlatformDependent/RuntimeLibraries/DynamicLibrary.h"

bool BindFunctionTable(const FunctionTable& table, const DynamicLibrary& library, MissingFunctionReporter reportMissing)
{
    bool allFound = true;
    for (size_t i = 0; i < table.count; ++i)
    {
        void* address = library.FindSymbol(table.names[i]);
        *table.slots[i] = address;
        // The loop carries on after a miss so that one call reports every missing name.
        if (address == nullptr)
        {
            reportMissing(table.names[i]);
            allFound = false;
        }
    }
    if (!allFound)
        ClearFunctionTable(table);
    return allFound;
}

void ClearFunctionTable(const FunctionTable& table)
{
    for (size_t i = 0; i < table.count; ++i)
        *table.slots[i] = nullptr;
}
