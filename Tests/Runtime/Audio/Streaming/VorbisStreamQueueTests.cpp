// A Vorbis stream's buffer queue on a source of the loopback device: what is
// heard, for how long, and at which time, with the refills made where the
// streaming thread would make them; and the thread itself against streams
// that close while it refills.
#include "Runtime/Audio/Streaming/VorbisStreamQueue.h"

#include "Runtime/Audio/Streaming/AudioDevice.h"
#include "Runtime/Audio/Streaming/AudioStreamThread.h"
#include "Runtime/Audio/Streaming/OpenALEnums.h"
#include "Runtime/Threads/Mutex.h"
#include "Tests/Support/Audio/LoopbackAudio.h"
#include "Tests/Support/Audio/OggVorbisFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kDeviceRate = 44100;
// What the streaming thread plays between two of its refills.
constexpr int kFramesBetweenRefills = 4096;

// A source on the loopback device with a stream queue that is in the
// streaming set while the test holds it.
class StreamFixture
{
public:
    StreamFixture()
    {
        if (!m_Audio.IsOpen())
            return;
        OpenALAPI::alGenSources(1, &m_Source);
    }
    ~StreamFixture()
    {
        if (m_Source == 0)
            return;
        OpenALAPI::alSourceStop(m_Source);
        {
            Mutex::AutoLock lock(GetAudioMutex());
            RemoveStreamingQueue(m_Queue);
            m_Queue.Close();
        }
        OpenALAPI::alDeleteSources(1, &m_Source);
    }

    bool Open(const std::vector<uint8_t>& ogg, bool loop)
    {
        m_Ogg = ogg;
        Mutex::AutoLock lock(GetAudioMutex());
        if (!m_Queue.Open(m_Source, m_Ogg.data(), m_Ogg.size(), loop))
            return false;
        AddStreamingQueue(m_Queue);
        OpenALAPI::alSourcePlay(m_Source);
        return true;
    }

    ALint State() const
    {
        ALint state = 0;
        OpenALAPI::alGetSourcei(m_Source, OpenALEnum::kSourceState, &state);
        return state;
    }

    // Seconds heard now, as a source reports it.
    double HeardTime()
    {
        Mutex::AutoLock lock(GetAudioMutex());
        ALint offset = 0;
        OpenALAPI::alGetSourcei(m_Source, OpenALEnum::kSampleOffset, &offset);
        return m_Queue.GetQueueStartTime() + double(offset) / m_Queue.GetRate();
    }

    // Plays one refill period and refills as the thread would.
    std::vector<int16_t> PlayPeriod()
    {
        std::vector<int16_t> played = m_Audio.Render(kFramesBetweenRefills);
        RefillAudioStreams();
        return played;
    }

    bool IsReady() const { return m_Source != 0; }
    VorbisStreamQueue& Queue() { return m_Queue; }

private:
    LoopbackAudio m_Audio{kDeviceRate, 2};
    ALuint m_Source = 0;
    std::vector<uint8_t> m_Ogg;
    VorbisStreamQueue m_Queue;
};

// The longest run of frames whose left sample is near silence.
int LongestQuietRun(const std::vector<int16_t>& stereo, size_t frames)
{
    int longest = 0;
    int run = 0;
    for (size_t frame = 0; frame < frames; ++frame)
    {
        run = std::abs(stereo[frame * 2]) < 64 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

struct StreamCase
{
    const char* what;
    int channels;
    int rate;
};

class StreamPlaybackTest : public ::testing::TestWithParam<StreamCase>
{
};

// A 2 s tone streams to its end without a gap at the thread's pace, the
// source stops within one buffer of 2 s and the queue says it is finished.
TEST_P(StreamPlaybackTest, PlaysTheWholeStreamWithoutGapsThenFinishes)
{
    const StreamCase& test = GetParam();
    StreamFixture fixture;
    ASSERT_TRUE(fixture.IsReady()) << "OpenAL has no loopback device";
    ASSERT_TRUE(fixture.Open(MakeOggVorbis({test.channels, test.rate, 2.0, 441.0, 0.5f}), false));

    std::vector<int16_t> heard;
    int periods = 0;
    while (fixture.State() == OpenALEnum::kPlaying && periods < 100)
    {
        const std::vector<int16_t> played = fixture.PlayPeriod();
        heard.insert(heard.end(), played.begin(), played.end());
        ++periods;
    }
    EXPECT_EQ(fixture.State(), OpenALEnum::kStopped);
    EXPECT_TRUE(fixture.Queue().IsFinished());
    const int playedFrames = periods * kFramesBetweenRefills;
    EXPECT_GE(playedFrames, 2 * kDeviceRate);
    EXPECT_LE(playedFrames, 2 * kDeviceRate + kFramesBetweenRefills);
    // A 441 Hz tone is never quiet for 100 frames; a starved queue is.
    EXPECT_LT(LongestQuietRun(heard, size_t(2 * kDeviceRate - 64)), 100);
}

INSTANTIATE_TEST_SUITE_P(Formats, StreamPlaybackTest,
                         ::testing::Values(StreamCase{"Mono22050", 1, 22050}, StreamCase{"Stereo48000", 2, 48000},
                                           StreamCase{"Stereo44100", 2, 44100}),
                         [](const auto& info) { return std::string(info.param.what); });

// The reported time is what is heard: the decoder runs three buffers ahead.
TEST(VorbisStreamQueue, TheTimeIsTheTimeHeard)
{
    StreamFixture fixture;
    ASSERT_TRUE(fixture.IsReady()) << "OpenAL has no loopback device";
    ASSERT_TRUE(fixture.Open(MakeOggVorbis({2, kDeviceRate, 2.0, 441.0, 0.5f}), false));
    EXPECT_NEAR(fixture.HeardTime(), 0.0, 1e-3);
    for (int period = 1; period <= 8; ++period)
    {
        fixture.PlayPeriod();
        EXPECT_NEAR(fixture.HeardTime(), double(period * kFramesBetweenRefills) / kDeviceRate, 2e-3)
            << "after period " << period;
    }
}

TEST(VorbisStreamQueue, SettingTheTimeMovesWithinTheQueueOrSeeks)
{
    StreamFixture fixture;
    ASSERT_TRUE(fixture.IsReady()) << "OpenAL has no loopback device";
    ASSERT_TRUE(fixture.Open(MakeOggVorbis({2, kDeviceRate, 2.0, 441.0, 0.5f}), false));
    fixture.PlayPeriod();
    {
        Mutex::AutoLock lock(GetAudioMutex());
        // 0.2 s is queued (the queue holds about 0.28 s from the start).
        EXPECT_TRUE(fixture.Queue().MoveWithinQueue(0.2));
    }
    EXPECT_NEAR(fixture.HeardTime(), 0.2, 2e-3);
    {
        Mutex::AutoLock lock(GetAudioMutex());
        EXPECT_FALSE(fixture.Queue().MoveWithinQueue(1.5));
        fixture.Queue().Seek(1.5);
    }
    EXPECT_EQ(fixture.State(), OpenALEnum::kPlaying);
    EXPECT_NEAR(fixture.HeardTime(), 1.5, 2e-3);
    fixture.PlayPeriod();
    EXPECT_NEAR(fixture.HeardTime(), 1.5 + double(kFramesBetweenRefills) / kDeviceRate, 2e-3);
}

// A looping stream shorter than one buffer takes the start at most once per
// buffer and keeps playing with every refill.
TEST(VorbisStreamQueue, AShortLoopKeepsPlaying)
{
    StreamFixture fixture;
    ASSERT_TRUE(fixture.IsReady()) << "OpenAL has no loopback device";
    ASSERT_TRUE(fixture.Open(MakeOggVorbis({1, 22050, 0.05, 441.0, 0.5f}), true));
    std::vector<int16_t> heard;
    for (int period = 0; period < 20; ++period)
    {
        const std::vector<int16_t> played = fixture.PlayPeriod();
        heard.insert(heard.end(), played.begin(), played.end());
    }
    EXPECT_EQ(fixture.State(), OpenALEnum::kPlaying);
    EXPECT_FALSE(fixture.Queue().IsFinished());
    EXPECT_LT(LongestQuietRun(heard, heard.size() / 2), 100);
}

TEST(VorbisStreamQueue, DataThatIsNoOggQueuesNothing)
{
    StreamFixture fixture;
    ASSERT_TRUE(fixture.IsReady()) << "OpenAL has no loopback device";
    EXPECT_FALSE(fixture.Open(std::vector<uint8_t>(1000, 7), false));
    EXPECT_FALSE(fixture.Queue().IsOpen());
}

// Streams open and close on the main thread while the streaming thread
// refills them; pausing stops the thread and resuming starts it again.
TEST(AudioStreamThread, StreamsCloseSafelyWhileTheThreadRefillsThem)
{
    LoopbackAudio audio(kDeviceRate, 2);
    ASSERT_TRUE(audio.IsOpen()) << "OpenAL has no loopback device";
    const std::vector<uint8_t> ogg = MakeOggVorbis({2, kDeviceRate, 0.5, 441.0, 0.5f});
    SetAudioStreamThreadStopped(false);
    StartAudioStreamThreadOnce();
    EXPECT_TRUE(IsAudioStreamThreadRunning());

    for (int round = 0; round < 20; ++round)
    {
        ALuint source = 0;
        OpenALAPI::alGenSources(1, &source);
        auto queue = std::make_unique<VorbisStreamQueue>();
        {
            Mutex::AutoLock lock(GetAudioMutex());
            ASSERT_TRUE(queue->Open(source, ogg.data(), ogg.size(), round % 2 == 0));
            AddStreamingQueue(*queue);
        }
        OpenALAPI::alSourcePlay(source);
        audio.Render(2048);
        if (round == 10)
        {
            SetAudioStreamThreadStopped(true);
            EXPECT_FALSE(IsAudioStreamThreadRunning());
            SetAudioStreamThreadStopped(false);
            EXPECT_TRUE(IsAudioStreamThreadRunning());
        }
        OpenALAPI::alSourceStop(source);
        {
            Mutex::AutoLock lock(GetAudioMutex());
            RemoveStreamingQueue(*queue);
            queue->Close();
        }
        queue.reset();
        OpenALAPI::alDeleteSources(1, &source);
    }
    SetAudioStreamThreadStopped(true);
    EXPECT_FALSE(IsAudioStreamThreadRunning());
}
} // namespace
