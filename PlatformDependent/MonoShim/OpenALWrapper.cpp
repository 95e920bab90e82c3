// The audio library wrapper the player loads as "korva/wrap_oal.dll". Its
// entry points are those of the system's OpenAL library, which this library
// links so the loader finds them through it.

#include <AL/al.h>

// Keeps the link to the audio library even where the linker would drop an
// unused one.
extern "C" __attribute__((visibility("default"))) const ALchar* korva_wrap_oal_version()
{
    return alGetString(AL_VERSION);
}
