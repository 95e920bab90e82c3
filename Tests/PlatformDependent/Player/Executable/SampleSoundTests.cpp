// The sample game heard: OpenAL Soft's wave-file back end writes what the
// player mixed while it ran, and the pedestal's hum is in it.
#include "Tests/PlatformDependent/Player/Executable/PlayerProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr int kRate = 44100;

// The 16-bit stereo samples of a wave file's data chunk; empty when the file
// is no such wave file.
std::vector<int16_t> ReadWaveSamples(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return {};
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (std::memcmp(bytes.data() + at, "data", 4) == 0)
        {
            // A writer that was stopped leaves the size it started with.
            const size_t available = std::min<size_t>(size, bytes.size() - at - 8);
            std::vector<int16_t> samples(available / 2);
            std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

TEST(SampleSoundTest, ThePedestalHumsAt220HertzWhileTheGameRuns)
{
    PlayerProcess player;
    player.LinkWholeSample();
    const std::string wave = player.DataPath("heard.wav");
    const std::string config = player.DataPath("openal.conf");
    {
        std::ofstream out(config);
        out << "[general]\nchannels = stereo\nsample-type = int16\nfrequency = " << kRate << "\n[wave]\nfile = " << wave
            << "\n";
    }
    {
        ScopedEnvironment drivers("ALSOFT_DRIVERS", "wave");
        ScopedEnvironment openalConfig("ALSOFT_CONF", config.c_str());
        ScopedEnvironment frames("KORVA_SAMPLE_FRAMES", "60");
        player.Start();
    }
    ASSERT_EQ(player.Wait(), 0) << player.ReadLog() << player.ReadStandardError();

    const std::vector<int16_t> samples = ReadWaveSamples(wave);
    ASSERT_FALSE(samples.empty()) << "no wave file at " << wave;
    // The left channel: how long the hum is heard, and its pitch from the
    // swings between +500 and -500 (the mixer's dither in the silence swings
    // far less).
    constexpr int kSwing = 500;
    size_t loud = 0;
    size_t swings = 0;
    size_t firstSwing = 0;
    size_t lastSwing = 0;
    int side = 0;
    for (size_t frame = 0; frame < samples.size() / 2; ++frame)
    {
        const int sample = samples[frame * 2];
        if (std::abs(sample) > 200)
            ++loud;
        const int now = sample > kSwing ? 1 : sample < -kSwing ? -1 : side;
        if (now != side && side != 0)
        {
            if (swings == 0)
                firstSwing = frame;
            lastSwing = frame;
            ++swings;
        }
        side = now;
    }
    EXPECT_GT(double(loud) / kRate, 0.25) << "the hum is heard for a while";
    ASSERT_GT(swings, 2u);
    const double pitch = double(swings - 1) / 2.0 / (double(lastSwing - firstSwing) / kRate);
    EXPECT_NEAR(pitch, 220.0, 22.0);
}
} // namespace
