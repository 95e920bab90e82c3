// The sample game heard: OpenAL Soft's wave-file back end writes what the
// player mixed while it ran: the pedestal's hum and the ball's knocks.
#include "Tests/Player/Executable/PlayerProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr int kRate = 44100;
// A tone is heard where its amplitude is above this (of 32 767): the mixer's
// dither in the silence stays far below it.
constexpr double kHeard = 200.0;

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

// The sample runs once, with its mix written to a wave file; the tests read
// what was heard and what the log says.
class SampleSoundTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Player = new PlayerProcess;
        s_Player->LinkWholeSample();
        const std::string wave = s_Player->DataPath("heard.wav");
        const std::string config = s_Player->DataPath("openal.conf");
        {
            std::ofstream out(config);
            out << "[general]\nchannels = stereo\nsample-type = int16\nfrequency = " << kRate
                << "\n[wave]\nfile = " << wave << "\n";
        }
        {
            ScopedEnvironment drivers("ALSOFT_DRIVERS", "wave");
            ScopedEnvironment openalConfig("ALSOFT_CONF", config.c_str());
            ScopedEnvironment frames("KORVA_SAMPLE_FRAMES", "60");
            s_Player->Start();
        }
        s_ExitCode = s_Player->Wait();
        s_Samples = new std::vector<int16_t>(ReadWaveSamples(wave));
    }

    static void TearDownTestSuite()
    {
        delete s_Samples;
        delete s_Player;
    }

    void SetUp() override
    {
        ASSERT_EQ(s_ExitCode, 0) << s_Player->ReadLog() << s_Player->ReadStandardError();
        ASSERT_FALSE(s_Samples->empty()) << "no wave file";
    }

    static PlayerProcess* s_Player;
    static int s_ExitCode;
    static std::vector<int16_t>* s_Samples;
};

PlayerProcess* SampleSoundTest::s_Player = nullptr;
int SampleSoundTest::s_ExitCode = -1;
std::vector<int16_t>* SampleSoundTest::s_Samples = nullptr;

// The amplitude of one pitch in the left channel over a window starting at
// a frame (a Hann window, so that a louder tone at another pitch does not
// leak into it).
double AmplitudeAt(const std::vector<int16_t>& samples, size_t firstFrame, size_t frames, double hz)
{
    const double step = 2.0 * std::numbers::pi * hz / kRate;
    double real = 0.0;
    double imaginary = 0.0;
    double windowSum = 0.0;
    for (size_t i = 0; i < frames; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(frames - 1));
        const double sample = window * samples[(firstFrame + i) * 2];
        real += sample * std::cos(step * double(i));
        imaginary -= sample * std::sin(step * double(i));
        windowSum += window;
    }
    return 2.0 * std::sqrt(real * real + imaginary * imaginary) / windowSum;
}

// How many times the log says the ball hit something.
int CountBallHits(const std::string& log)
{
    int hits = 0;
    for (size_t at = log.find("SampleBall: hit "); at != std::string::npos; at = log.find("SampleBall: hit ", at + 1))
        ++hits;
    return hits;
}

TEST_F(SampleSoundTest, ThePedestalHumsAt220HertzWhileTheGameRuns)
{
    const std::vector<int16_t>& samples = *s_Samples;
    // Tenth-of-a-second windows tell 220 hertz from a fifth off either way:
    // where the hum is heard throughout a window, it is far louder at its own
    // pitch. The window where it starts or stops is left out of that: its
    // edge, wherever it falls in the window, spreads over every pitch.
    constexpr size_t kWindow = kRate / 10;
    std::vector<double> hums;
    for (size_t frame = 0; frame + kWindow <= samples.size() / 2; frame += kWindow)
        hums.push_back(AmplitudeAt(samples, frame, kWindow, 220.0));
    size_t heardWindows = 0;
    size_t offPitchWindows = 0;
    for (size_t window = 0; window < hums.size(); ++window)
    {
        if (hums[window] <= kHeard)
            continue;
        ++heardWindows;
        const bool heardAround =
            window > 0 && window + 1 < hums.size() && hums[window - 1] > kHeard && hums[window + 1] > kHeard;
        if (!heardAround)
            continue;
        const size_t frame = window * kWindow;
        if (AmplitudeAt(samples, frame, kWindow, 176.0) * 3.0 > hums[window] ||
            AmplitudeAt(samples, frame, kWindow, 264.0) * 3.0 > hums[window])
            ++offPitchWindows;
    }
    EXPECT_GT(double(heardWindows) / 10.0, 0.25) << "the hum is heard for a while";
    EXPECT_EQ(offPitchWindows, 0u) << "at its own pitch only";
}

// Each hit the ball logs plays its 0.2 s knock at 660 hertz once: the knock
// is heard, over the hum, for about as long as the hits' knocks last.
TEST_F(SampleSoundTest, EveryHitOfTheBallKnocksAt660HertzForAFifthOfASecond)
{
    const std::vector<int16_t>& samples = *s_Samples;
    const int hits = CountBallHits(s_Player->ReadLog());
    ASSERT_GE(hits, 1) << "the ball falls onto the pedestal";

    constexpr size_t kWindow = kRate / 50;
    constexpr size_t kHop = kRate / 100;
    size_t heardWindows = 0;
    size_t quietWindows = 0;
    for (size_t frame = 0; frame + kWindow <= samples.size() / 2; frame += kHop)
    {
        if (AmplitudeAt(samples, frame, kWindow, 660.0) > kHeard)
            ++heardWindows;
        else
            ++quietWindows;
    }
    const double heardSeconds = double(heardWindows * kHop) / kRate;
    EXPECT_GE(heardSeconds, 0.1) << hits << " hits";
    EXPECT_LE(heardSeconds, 0.2 * hits + 0.05) << hits << " hits";
    EXPECT_GT(quietWindows, heardWindows) << "the hum alone is not heard at 660 hertz";
}
} // namespace
