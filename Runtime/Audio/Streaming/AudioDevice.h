#pragma once

#include "PlatformDependent/RuntimeLibraries/OpenALFunctions.h"

class Mutex;

// The OpenAL device and context the player's sound plays on, one for the
// process. The wiring table opens it once the graphics device exists and
// closes it at shut-down. Opening fails quietly (a console line): the game
// then runs without sound. Main thread only, except GetAudioMutex.

// How the device is opened. The default opens the system's default device
// with no context attributes; a test installs one that opens a loopback
// device (rendered on demand) with the attributes such a context needs.
struct AudioDeviceOpener
{
    ALCdevice* (*openDevice)() = nullptr;
    // Zero-terminated; null for none. Must outlive the installation.
    const ALCint* contextAttributes = nullptr;
};
// Takes effect at the next OpenAudioDevice; {} goes back to the default.
void SetAudioDeviceOpener(const AudioDeviceOpener& opener);

// False when the device is already open or cannot be opened, or the audio
// library is not loaded.
bool OpenAudioDevice();
// True when nothing was open or the device closed; false (the device stays
// open) when the library reports an error while the context goes.
bool CloseAudioDevice();
// Start-up: opens the device (remembering whether sound is available) and
// lets the streaming thread run once a stream needs it.
void InitializeAudio();
// Shut-down: stops the streaming thread and closes the device; a failure is
// logged.
void CleanupAudio();

// The device is open.
bool IsAudioAvailable();
// The audio library's entry points are bound: OpenAL may be called (without
// a device every call is harmless). Nothing of the sound code calls OpenAL
// while this is false.
bool CanCallOpenAL();
ALCcontext* GetAudioContext();

// Guards what the streaming thread shares with the main thread: the stream
// decoders, their buffer queues and the set of streaming channels.
Mutex& GetAudioMutex();
