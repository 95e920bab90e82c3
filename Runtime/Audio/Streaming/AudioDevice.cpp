/*
 * Opens and closes the process's one OpenAL device with its context. The deviceOpen flag is set
 * only once the context is current, and the other functions go by it. InitializeAudio opens the
 * device before it lets the streaming thread run; CleanupAudio goes the other way, so the thread
 * has stopped before the context goes.
 */
#include "Runtime/Audio/Streaming/AudioDevice.h"

#include "Runtime/Audio/Streaming/AudioStreamThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
struct DeviceState
{
    AudioDeviceOpener opener;
    ALCcontext* context = nullptr;
    bool deviceOpen = false;
};

DeviceState& GetDeviceState()
{
    static DeviceState state;
    return state;
}

ALCdevice* OpenDevice(const AudioDeviceOpener& opener)
{
    if (opener.openDevice != nullptr)
        return opener.openDevice();
    return OpenALAPI::alcOpenDevice(nullptr);
}
} // namespace

void SetAudioDeviceOpener(const AudioDeviceOpener& opener)
{
    GetDeviceState().opener = opener;
}

bool CanCallOpenAL()
{
    // One entry point is tested on behalf of the whole library.
    return OpenALAPI::alGenSources != nullptr;
}

bool OpenAudioDevice()
{
    DeviceState& state = GetDeviceState();
    // A second call answers false although sound works; IsAudioAvailable tells whether there is a
    // device.
    if (state.deviceOpen || !CanCallOpenAL())
        return false;
    state.context = nullptr;
    ALCdevice* device = OpenDevice(state.opener);
    if (device == nullptr)
    {
        PrintToConsole("Failed OpenAL device initialization\n");
        return false;
    }
    ALCcontext* context = OpenALAPI::alcCreateContext(device, state.opener.contextAttributes);
    if (context == nullptr)
    {
        PrintToConsole("Failed OpenAL context initialization\n");
        OpenALAPI::alcCloseDevice(device);
        return false;
    }
    if (!OpenALAPI::alcMakeContextCurrent(context))
    {
        PrintToConsole("Failed openal making context active initialization\n");
        // Undone in reverse order, because OpenAL does not close a device that still has a
        // context.
        OpenALAPI::alcDestroyContext(context);
        OpenALAPI::alcCloseDevice(device);
        return false;
    }
    OpenALAPI::alcProcessContext(context);
    state.context = context;
    state.deviceOpen = true;
    return true;
}

bool CloseAudioDevice()
{
    DeviceState& state = GetDeviceState();
    if (!state.deviceOpen || !CanCallOpenAL())
        return true;
    // A context must not be current when it is destroyed.
    if (!OpenALAPI::alcMakeContextCurrent(nullptr))
        return false;
    // The device is not stored, so it has to be asked for while the context still exists.
    ALCdevice* device = OpenALAPI::alcGetContextsDevice(state.context);
    OpenALAPI::alcDestroyContext(state.context);
    state.context = nullptr;
    if (OpenALAPI::alcGetError(device) != 0)
        return false;
    OpenALAPI::alcCloseDevice(device);
    state.deviceOpen = false;
    return true;
}

void InitializeAudio()
{
    OpenAudioDevice();
    SetAudioStreamThreadStopped(false);
}

void CleanupAudio()
{
    SetAudioStreamThreadStopped(true);
    if (!CloseAudioDevice())
        ErrorString("OpenAL cleanup failed");
}

bool IsAudioAvailable()
{
    return GetDeviceState().deviceOpen;
}

ALCcontext* GetAudioContext()
{
    return GetDeviceState().context;
}

Mutex& GetAudioMutex()
{
    static Mutex mutex;
    return mutex;
}
