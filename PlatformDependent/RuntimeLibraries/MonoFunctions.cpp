#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"

namespace MonoAPI
{
#define KORVA_DEFINE_MONO_FUNCTION(name, returnType, parameters) returnType(*name) parameters = nullptr;
KORVA_MONO_FUNCTIONS(KORVA_DEFINE_MONO_FUNCTION)
#undef KORVA_DEFINE_MONO_FUNCTION
} // namespace MonoAPI

namespace
{
#define KORVA_MONO_FUNCTION_NAME(name, returnType, parameters) #name,
const char* const kMonoFunctionNames[] = {KORVA_MONO_FUNCTIONS(KORVA_MONO_FUNCTION_NAME)};
#undef KORVA_MONO_FUNCTION_NAME

// Function pointers and data pointers have the same size and representation
// on every platform the engine runs on; dlsym relies on it as well.
#define KORVA_MONO_FUNCTION_SLOT(name, returnType, parameters) reinterpret_cast<void**>(&MonoAPI::name),
void** const kMonoFunctionSlots[] = {KORVA_MONO_FUNCTIONS(KORVA_MONO_FUNCTION_SLOT)};
#undef KORVA_MONO_FUNCTION_SLOT

static_assert(sizeof(kMonoFunctionNames) / sizeof(kMonoFunctionNames[0]) ==
              sizeof(kMonoFunctionSlots) / sizeof(kMonoFunctionSlots[0]));
} // namespace

const FunctionTable& GetMonoFunctionTable()
{
    static const FunctionTable table = {kMonoFunctionNames, kMonoFunctionSlots,
                                        sizeof(kMonoFunctionNames) / sizeof(kMonoFunctionNames[0])};
    return table;
}
