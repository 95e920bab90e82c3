#pragma once

#include "PlatformDependent/RuntimeLibraries/FunctionTable.h"
#include "PlatformDependent/RuntimeLibraries/OpenALFunctionList.h"

// The scalar types of OpenAL 1.1 and its device and context handles.
using ALboolean = char;
using ALchar = char;
using ALint = int;
using ALuint = unsigned int;
using ALsizei = int;
using ALenum = int;
using ALfloat = float;
using ALdouble = double;
using ALvoid = void;
using ALCboolean = char;
using ALCchar = char;
using ALCint = int;
using ALCsizei = int;
using ALCenum = int;
struct ALCdevice;
struct ALCcontext;

// The audio library's entry points, bound by name by LoadOpenAL; each is null
// while no library is loaded.
namespace OpenALAPI
{
#define KORVA_DECLARE_OPENAL_FUNCTION(name, returnType, parameters) extern returnType(*name) parameters;
KORVA_OPENAL_FUNCTIONS(KORVA_DECLARE_OPENAL_FUNCTION)
#undef KORVA_DECLARE_OPENAL_FUNCTION
} // namespace OpenALAPI

// The names and slots of OpenALAPI, in binding order.
const FunctionTable& GetOpenALFunctionTable();
