// A stand-in for a runtime library: one empty export per name of a binding
// list. The build renames chosen entries (-D<name>=absent_<name>) to make a
// library that lacks exactly those names.

#include "PlatformDependent/RuntimeLibraries/MonoFunctionList.h"
#include "PlatformDependent/RuntimeLibraries/OpenALFunctionList.h"

#define KORVA_FAKE_ENTRY(name, returnType, parameters)                                                                 \
    extern "C" __attribute__((visibility("default"))) void name()                                                      \
    {                                                                                                                  \
    }

#if defined(KORVA_FAKE_MONO_LIBRARY)
KORVA_MONO_FUNCTIONS(KORVA_FAKE_ENTRY)
#else
KORVA_OPENAL_FUNCTIONS(KORVA_FAKE_ENTRY)
#endif
