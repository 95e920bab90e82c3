#pragma once

#include <cstdint>
#include <vector>

// The engine's audio device, opened as OpenAL's loopback device: nothing is
// mixed until Render asks for it, so a test hears exactly what the engine
// played and when, with no sound card and no timing. Loads the audio library
// wrapper once per process (OpenAL's null back end for anything else).
class LoopbackAudio
{
public:
    // A device mixing 16-bit samples of `channels` (1 or 2) at rate.
    explicit LoopbackAudio(int rate = 44100, int channels = 2);
    // Closes the device and puts the default way of opening it back.
    ~LoopbackAudio();
    LoopbackAudio(const LoopbackAudio&) = delete;
    LoopbackAudio& operator=(const LoopbackAudio&) = delete;

    bool IsOpen() const { return m_Open; }
    int GetRate() const { return m_Rate; }
    int GetChannels() const { return m_Channels; }
    // Mixes the next frames: channels interleaved samples per frame.
    std::vector<int16_t> Render(int frames);

private:
    int m_Rate;
    int m_Channels;
    bool m_Open = false;
};

// Loads the audio library wrapper if it is not yet; false when it cannot.
bool LoadTestOpenAL();

// The root mean square of the left channel of stereo samples, 0 to 1.
double LeftLoudness(const std::vector<int16_t>& stereo);
