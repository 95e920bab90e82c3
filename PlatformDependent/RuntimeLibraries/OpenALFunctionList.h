#pragma once

// Every entry point of the audio library wrapper that the engine calls, in
// binding order: X(name, return type, parameter list), as OpenAL 1.1
// declares them.
#define KORVA_OPENAL_FUNCTIONS(X)                                                                                      \
    X(alEnable, void, (ALenum capability))                                                                             \
    X(alDisable, void, (ALenum capability))                                                                            \
    X(alIsEnabled, ALboolean, (ALenum capability))                                                                     \
    X(alGetBooleanv, void, (ALenum param, ALboolean * values))                                                         \
    X(alGetIntegerv, void, (ALenum param, ALint * values))                                                             \
    X(alGetFloatv, void, (ALenum param, ALfloat * values))                                                             \
    X(alGetDoublev, void, (ALenum param, ALdouble * values))                                                           \
    X(alGetString, const ALchar*, (ALenum param))                                                                      \
    X(alGetBoolean, ALboolean, (ALenum param))                                                                         \
    X(alGetInteger, ALint, (ALenum param))                                                                             \
    X(alGetFloat, ALfloat, (ALenum param))                                                                             \
    X(alGetDouble, ALdouble, (ALenum param))                                                                           \
    X(alGetError, ALenum, ())                                                                                          \
    X(alIsExtensionPresent, ALboolean, (const ALchar* extname))                                                        \
    X(alGetProcAddress, void*, (const ALchar* fname))                                                                  \
    X(alGetEnumValue, ALenum, (const ALchar* ename))                                                                   \
    X(alListenerf, void, (ALenum param, ALfloat value))                                                                \
    X(alListeneri, void, (ALenum param, ALint value))                                                                  \
    X(alListenerfv, void, (ALenum param, const ALfloat* values))                                                       \
    X(alGetListeneri, void, (ALenum param, ALint * value))                                                             \
    X(alGetListenerf, void, (ALenum param, ALfloat * value))                                                           \
    X(alGetListenerfv, void, (ALenum param, ALfloat * values))                                                         \
    X(alGenSources, void, (ALsizei n, ALuint * sources))                                                               \
    X(alDeleteSources, void, (ALsizei n, const ALuint* sources))                                                       \
    X(alIsSource, ALboolean, (ALuint source))                                                                          \
    X(alSourcei, void, (ALuint source, ALenum param, ALint value))                                                     \
    X(alSourcef, void, (ALuint source, ALenum param, ALfloat value))                                                   \
    X(alSourcefv, void, (ALuint source, ALenum param, const ALfloat* values))                                          \
    X(alGetSourcei, void, (ALuint source, ALenum param, ALint * value))                                                \
    X(alGetSourcef, void, (ALuint source, ALenum param, ALfloat * value))                                              \
    X(alGetSourcefv, void, (ALuint source, ALenum param, ALfloat * values))                                            \
    X(alSourcePlayv, void, (ALsizei n, const ALuint* sources))                                                         \
    X(alSourceStopv, void, (ALsizei n, const ALuint* sources))                                                         \
    X(alSourceRewindv, void, (ALsizei n, const ALuint* sources))                                                       \
    X(alSourcePausev, void, (ALsizei n, const ALuint* sources))                                                        \
    X(alSourcePlay, void, (ALuint source))                                                                             \
    X(alSourcePause, void, (ALuint source))                                                                            \
    X(alSourceRewind, void, (ALuint source))                                                                           \
    X(alSourceStop, void, (ALuint source))                                                                             \
    X(alGenBuffers, void, (ALsizei n, ALuint * buffers))                                                               \
    X(alDeleteBuffers, void, (ALsizei n, const ALuint* buffers))                                                       \
    X(alIsBuffer, ALboolean, (ALuint buffer))                                                                          \
    X(alGetBufferi, void, (ALuint buffer, ALenum param, ALint * value))                                                \
    X(alGetBufferf, void, (ALuint buffer, ALenum param, ALfloat * value))                                              \
    X(alSourceQueueBuffers, void, (ALuint source, ALsizei nb, const ALuint* buffers))                                  \
    X(alSourceUnqueueBuffers, void, (ALuint source, ALsizei nb, ALuint * buffers))                                     \
    X(alDopplerFactor, void, (ALfloat value))                                                                          \
    X(alDopplerVelocity, void, (ALfloat value))                                                                        \
    X(alDistanceModel, void, (ALenum distanceModel))                                                                   \
    X(alBufferData, void, (ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei freq))              \
    X(alcCreateContext, ALCcontext*, (ALCdevice * device, const ALCint* attrlist))                                     \
    X(alcMakeContextCurrent, ALCboolean, (ALCcontext * context))                                                       \
    X(alcProcessContext, void, (ALCcontext * context))                                                                 \
    X(alcSuspendContext, void, (ALCcontext * context))                                                                 \
    X(alcDestroyContext, void, (ALCcontext * context))                                                                 \
    X(alcGetError, ALCenum, (ALCdevice * device))                                                                      \
    X(alcGetCurrentContext, ALCcontext*, ())                                                                           \
    X(alcOpenDevice, ALCdevice*, (const ALCchar* devicename))                                                          \
    X(alcCloseDevice, ALCboolean, (ALCdevice * device))                                                                \
    X(alcIsExtensionPresent, ALCboolean, (ALCdevice * device, const ALCchar* extname))                                 \
    X(alcGetProcAddress, void*, (ALCdevice * device, const ALCchar* funcname))                                         \
    X(alcGetEnumValue, ALCenum, (ALCdevice * device, const ALCchar* enumname))                                         \
    X(alcGetContextsDevice, ALCdevice*, (ALCcontext * context))                                                        \
    X(alcGetIntegerv, void, (ALCdevice * device, ALCenum param, ALCsizei size, ALCint * values))                       \
    X(alcGetString, const ALCchar*, (ALCdevice * device, ALCenum param))                                               \
    X(alSpeedOfSound, void, (ALfloat value))
