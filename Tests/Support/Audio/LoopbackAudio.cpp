/*
 * Lets a test pull the engine's mixed audio out as samples. The constructor gives the engine an
 * opener for the loopback device and opens it; Render then asks that device for frames through a
 * function looked up by name. The OpenAL library has to load first, and if that or the opening
 * fails, Render returns silence. The opener's attributes are shared, so a second object would
 * overwrite those of the first.
 */
#include "Tests/Support/Audio/LoopbackAudio.h"

#include "PlatformDependent/RuntimeLibraries/LoadOpenAL.h"
#include "Runtime/Audio/Streaming/AudioDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace
{
// From the loopback extension's interface.
constexpr ALCint kFormatChannels = 0x1990;
constexpr ALCint kFormatType = 0x1991;
constexpr ALCint kMono = 0x1500;
constexpr ALCint kStereo = 0x1501;
constexpr ALCint kShort = 0x1402;
constexpr ALCint kFrequency = 0x1007;

using OpenLoopbackDevice = ALCdevice* (*)(const ALCchar* deviceName);
using RenderSamples = void (*)(ALCdevice* device, void* buffer, ALCsizei frames);

// Static, because the opener is given a pointer to it that has to outlive the constructor.
ALCint s_Attributes[7] = {};

ALCdevice* OpenLoopback()
{
    const auto open =
        reinterpret_cast<OpenLoopbackDevice>(OpenALAPI::alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    return open != nullptr ? open(nullptr) : nullptr;
}
} // namespace

bool LoadTestOpenAL()
{
    if (IsOpenALLoaded())
        return true;
    // No sound card here: anything that is not the loopback device plays
    // into nothing.
    setenv("ALSOFT_DRIVERS", "null", 1);
    return LoadOpenAL(KORVA_TEST_OPENAL_FOLDER);
}

LoopbackAudio::LoopbackAudio(int rate, int channels)
    : m_Rate(rate)
    , m_Channels(channels)
{
    if (!LoadTestOpenAL())
        return;
    // Pairs of key and value closed by a zero: three pairs and the end make seven.
    const ALCint attributes[7] = {
        kFormatChannels, channels == 1 ? kMono : kStereo, kFormatType, kShort, kFrequency, rate, 0};
    std::copy(std::begin(attributes), std::end(attributes), s_Attributes);
    SetAudioDeviceOpener({&OpenLoopback, s_Attributes});
    m_Open = OpenAudioDevice();
}

LoopbackAudio::~LoopbackAudio()
{
    CloseAudioDevice();
    SetAudioDeviceOpener({});
}

std::vector<int16_t> LoopbackAudio::Render(int frames)
{
    // Zero-filled, so a device that is not open still yields the full length: 100 stereo frames
    // give 200 zeros.
    std::vector<int16_t> samples(size_t(frames) * size_t(m_Channels));
    if (!m_Open)
        return samples;
    const auto render = reinterpret_cast<RenderSamples>(OpenALAPI::alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = OpenALAPI::alcGetContextsDevice(GetAudioContext());
    if (render != nullptr && device != nullptr)
        render(device, samples.data(), frames);
    return samples;
}

double LeftLoudness(const std::vector<int16_t>& stereo)
{
    if (stereo.size() < 2)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < stereo.size(); i += 2)
        sum += double(stereo[i]) * stereo[i];
    // Half the samples are left ones. If each of them is 16384, the result is 0.5.
    return std::sqrt(sum / double(stereo.size() / 2)) / 32768.0;
}
