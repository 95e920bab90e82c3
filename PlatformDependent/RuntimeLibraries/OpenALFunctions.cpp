/*
 * Expands the one list of entry points into null function pointers, their names and the addresses
 * of those pointers, so that name i and slot i belong to the same function.
 */
#include "PlatformDependent/RuntimeLibraries/OpenALFunctions.h"

namespace OpenALAPI
{
#define KORVA_DEFINE_OPENAL_FUNCTION(name, returnType, parameters) returnType(*name) parameters = nullptr;
KORVA_OPENAL_FUNCTIONS(KORVA_DEFINE_OPENAL_FUNCTION)
#undef KORVA_DEFINE_OPENAL_FUNCTION
} // namespace OpenALAPI

namespace
{
#define KORVA_OPENAL_FUNCTION_NAME(name, returnType, parameters) #name,
const char* const kOpenALFunctionNames[] = {KORVA_OPENAL_FUNCTIONS(KORVA_OPENAL_FUNCTION_NAME)};
#undef KORVA_OPENAL_FUNCTION_NAME

// A slot is the address of the pointer, not its value, so a write through slot i changes what
// callers of OpenALAPI invoke.
#define KORVA_OPENAL_FUNCTION_SLOT(name, returnType, parameters) reinterpret_cast<void**>(&OpenALAPI::name),
void** const kOpenALFunctionSlots[] = {KORVA_OPENAL_FUNCTIONS(KORVA_OPENAL_FUNCTION_SLOT)};
#undef KORVA_OPENAL_FUNCTION_SLOT

static_assert(sizeof(kOpenALFunctionNames) / sizeof(kOpenALFunctionNames[0]) ==
              sizeof(kOpenALFunctionSlots) / sizeof(kOpenALFunctionSlots[0]));
} // namespace

const FunctionTable& GetOpenALFunctionTable()
{
    static const FunctionTable table = {kOpenALFunctionNames, kOpenALFunctionSlots,
                                        sizeof(kOpenALFunctionNames) / sizeof(kOpenALFunctionNames[0])};
    return table;
}
