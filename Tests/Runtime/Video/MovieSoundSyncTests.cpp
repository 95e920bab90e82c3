// A movie's pictures against the sound a listener hears. The sound plays
// through OpenAL's loopback device, which mixes only when asked to, so the
// test reads exactly what was played and when.
#include "Runtime/Video/MoviePlayback.h"
#include "Runtime/Video/YUVToARGB.h"
#include "Tests/Runtime/Video/MovieFakes.h"
#include "Tests/Support/MovieFixtures/MovieFixtures.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace
{
constexpr int kRate = 22050;
constexpr int kFramesPerSecond = 10;
constexpr int kSamplesPerFrame = kRate / kFramesPerSecond;

// A mono movie-sound channel on an OpenAL source of a loopback device, with
// at most three buffers queued. Render plays the next samples and keeps them.
class LoopbackChannel final : public MovieAudioChannel
{
public:
    LoopbackChannel()
    {
        const auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        m_Render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (openLoopback == nullptr || m_Render == nullptr)
            return;
        m_Device = openLoopback(nullptr);
        if (m_Device == nullptr)
            return;
        const ALCint attributes[] = {
            ALC_FORMAT_CHANNELS_SOFT, ALC_MONO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT, ALC_FREQUENCY, kRate, 0,
        };
        m_Context = alcCreateContext(m_Device, attributes);
        if (m_Context == nullptr || !alcMakeContextCurrent(m_Context))
            return;
        alGenSources(1, &m_Source);
    }
    ~LoopbackChannel() override
    {
        if (m_Source != 0)
        {
            alSourceStop(m_Source);
            alSourcei(m_Source, AL_BUFFER, 0);
            alDeleteSources(1, &m_Source);
        }
        if (!m_Buffers.empty())
            alDeleteBuffers(ALsizei(m_Buffers.size()), m_Buffers.data());
        alcMakeContextCurrent(nullptr);
        if (m_Context != nullptr)
            alcDestroyContext(m_Context);
        if (m_Device != nullptr)
            alcCloseDevice(m_Device);
    }
    LoopbackChannel(const LoopbackChannel&) = delete;
    LoopbackChannel& operator=(const LoopbackChannel&) = delete;

    bool IsOpen() const { return m_Source != 0; }

    bool QueueMovieAudio(const void* data, size_t byteCount) override
    {
        if (data == nullptr)
            return false;
        // A stopped source would play its played buffers again.
        if (State() == AL_STOPPED)
            Unqueue(Processed());
        ALint queued = 0;
        alGetSourcei(m_Source, AL_BUFFERS_QUEUED, &queued);
        const int processed = Processed();
        if (processed == 0 && queued > 2)
            return false;
        ALuint buffer = 0;
        if (queued < 3)
        {
            alGenBuffers(1, &buffer);
            m_Buffers.push_back(buffer);
        }
        else
        {
            buffer = Unqueue(1);
        }
        alBufferData(buffer, AL_FORMAT_MONO16, data, ALsizei(byteCount), kRate);
        alSourceQueueBuffers(m_Source, 1, &buffer);
        m_QueuedSizes.push_back(byteCount);
        if (State() != AL_PLAYING)
            alSourcePlay(m_Source);
        return true;
    }

    size_t GetUnheardMovieAudioBytes() const override
    {
        const ALint state = State();
        if (state == AL_STOPPED)
            return 0;
        size_t queued = 0;
        for (const size_t size : m_QueuedSizes)
            queued += size;
        if (state != AL_PLAYING && state != AL_PAUSED)
            return queued;
        // The offset counts from the start of the queue, played buffers
        // still in it included.
        ALint offset = 0;
        alGetSourcei(m_Source, AL_BYTE_OFFSET, &offset);
        return queued - size_t(offset);
    }

    void Render(int samples)
    {
        const size_t start = m_Played.size();
        m_Played.resize(start + size_t(samples));
        m_Render(m_Device, m_Played.data() + start, samples);
    }
    const std::vector<int16_t>& GetPlayed() const { return m_Played; }

private:
    ALint State() const
    {
        ALint state = AL_INITIAL;
        alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
        return state;
    }
    int Processed() const
    {
        ALint processed = 0;
        alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
        return processed;
    }
    // Takes played buffers off the queue; the last one taken.
    ALuint Unqueue(int count)
    {
        ALuint buffer = 0;
        for (int i = 0; i < count; ++i)
        {
            alSourceUnqueueBuffers(m_Source, 1, &buffer);
            m_QueuedSizes.pop_front();
        }
        return buffer;
    }

    LPALCRENDERSAMPLESSOFT m_Render = nullptr;
    ALCdevice* m_Device = nullptr;
    ALCcontext* m_Context = nullptr;
    ALuint m_Source = 0;
    std::vector<ALuint> m_Buffers;
    std::deque<size_t> m_QueuedSizes;
    std::vector<int16_t> m_Played;
};

// Root mean square of played samples [begin, end), 0 to 1.
double Loudness(const std::vector<int16_t>& played, size_t begin, size_t end)
{
    double sum = 0;
    for (size_t i = begin; i < end; ++i)
        sum += double(played[i]) * played[i];
    return std::sqrt(sum / double(end - begin)) / 32768.0;
}

// The luma of frame k, far enough from the next to tell them apart.
uint8_t PictureLuma(int frame)
{
    return uint8_t(30 + 16 * frame);
}

// Pictures and sound of a movie tell the tenths apart: frame k is grey level
// k, and the sound is a tone in even tenths and silence in odd ones. The
// sound lasts 11 tenths, the pictures 12. At every step of the mixer the
// picture on show is the last one whose time has been heard (frame k is due
// at (k + 1) tenths), none is skipped, the whole sound is heard in order up
// to its end, and the picture after the sound still comes.
TEST(MovieSoundSync, ThePictureFollowsTheSoundHeard)
{
    LoopbackChannel channel;
    ASSERT_TRUE(channel.IsOpen()) << "OpenAL has no loopback device";
    FakeMovieClock clock;
    MovieFixture fixture;
    fixture.width = 32;
    fixture.height = 32;
    fixture.framesPerSecond = kFramesPerSecond;
    fixture.frameCount = 12;
    fixture.luma = [](int frame, int, int) { return PictureLuma(frame); };
    fixture.soundChannels = 1;
    fixture.soundRate = kRate;
    const int soundSamples = 11 * kSamplesPerFrame;
    fixture.soundFrames = soundSamples;
    fixture.sample = [](int sample, int)
    {
        const bool tone = (sample / kSamplesPerFrame) % 2 == 0;
        return tone ? 0.5f * float(std::cos(2 * std::numbers::pi * 441.0 * sample / kRate)) : 0.0f;
    };
    const std::vector<uint8_t> movie = MakeMovie(fixture);

    MoviePlayback playback;
    FakeFrameTarget target(33, 33);
    playback.SetAudioChannel(&channel);
    playback.SetFrameTarget(&target);
    ASSERT_TRUE(playback.LoadMovieData(movie.data(), movie.size()));
    playback.SetPlaying(true);

    const YUVTables& tables = GetYUVTables();
    const auto shownFrame = [&]
    {
        for (int k = 0; k < fixture.frameCount; ++k)
            if (std::abs(target.Red(10, 10) - tables.clampBase()[tables.y[PictureLuma(k)]]) <= 4)
                return k;
        return -1;
    };
    // Steps of 400 samples never end on a tenth within the movie.
    constexpr int kStep = 400;
    int64_t soundStart = -1;
    std::vector<int> shown;
    for (int step = 0; step < 200 && playback.IsPlaying(); ++step)
    {
        channel.Render(kStep);
        clock.realtime += double(kStep) / kRate;
        const std::vector<int16_t>& played = channel.GetPlayed();
        for (size_t i = played.size() - kStep; soundStart < 0 && i < played.size(); ++i)
            if (std::abs(played[i]) > 3000)
                soundStart = int64_t(i);
        playback.UpdatePlayback();
        const int frame = shownFrame();
        if (shown.empty() || shown.back() != frame)
            shown.push_back(frame);
        const int64_t heard = soundStart < 0 ? 0 : int64_t(played.size()) - soundStart;
        if (heard < soundSamples)
        {
            ASSERT_EQ(frame, heard / kSamplesPerFrame - 1) << "with " << heard << " samples heard";
        }
    }
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_EQ(shown, (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // What was heard, tenth by tenth, away from the codec's blur at the
    // edges; then nothing more.
    ASSERT_GE(soundStart, 0);
    const std::vector<int16_t>& played = channel.GetPlayed();
    ASSERT_GT(played.size(), size_t(soundStart + soundSamples + kSamplesPerFrame));
    for (int tenth = 0; tenth < 11; ++tenth)
    {
        const size_t begin = size_t(soundStart + tenth * kSamplesPerFrame + 500);
        const size_t end = size_t(soundStart + (tenth + 1) * kSamplesPerFrame - 500);
        const double loudness = Loudness(played, begin, end);
        if (tenth % 2 == 0)
            EXPECT_NEAR(loudness, 0.5 / std::numbers::sqrt2, 0.05) << "tenth " << tenth;
        else
            EXPECT_LT(loudness, 0.02) << "tenth " << tenth;
    }
    EXPECT_LT(Loudness(played, size_t(soundStart + soundSamples + 500), played.size()), 0.001);
}
} // namespace
