// Plays the input as a movie: the first byte picks the options (loop, a
// channel that fills up, a download that arrives in pieces), the rest is the
// Ogg data. Headers are read, then up to 96 frames are played on a clock that
// moves a sixteenth of a second each. The picture buffer is allocated at
// exactly its size (with the row before it), and a download's bytes live in a
// buffer of exactly the size received, so any read or write past either is
// caught.
#include "Runtime/Utilities/BitUtility.h"
#include "Runtime/Video/MoviePlayback.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// Large pictures take long per frame; the checks are the same for any cap.
constexpr int kMaxPictureSize = 256;
constexpr int kFrames = 96;

class StepClock final : public MovieClock
{
public:
    double GetRealtimeSinceStartup() const override { return realtime; }
    double GetGameTime() const override { return realtime; }
    double realtime = 0;
};

// Plays a sixteenth of a second of stereo sound at 22050 Hz a step; a
// limited channel holds two blocks not yet played.
class Channel final : public MovieAudioChannel
{
public:
    bool QueueMovieAudio(const void* data, size_t byteCount) override
    {
        if (data == nullptr)
            return false;
        if (byteCount > size_t(MoviePlayback::kSoundBufferBytes))
            __builtin_trap();
        if (limited && GetUnheardMovieAudioBytes() >= 2 * size_t(MoviePlayback::kSoundBufferBytes))
            return false;
        queued += byteCount;
        return true;
    }
    size_t GetUnheardMovieAudioBytes() const override { return queued - std::min(queued, heard); }
    void Step() { heard = std::min(queued, heard + 22050 * 4 / 16); }

    bool limited = false;
    size_t queued = 0;
    size_t heard = 0;
};

class Target final : public MovieFrameTarget
{
public:
    void Size(int width, int height)
    {
        m_Width = std::min(width + 1, NextPowerOfTwo(width));
        m_Height = std::min(height + 1, NextPowerOfTwo(height));
        m_Pixels.assign(size_t(m_Width) * size_t(m_Height + 1), 255u);
    }
    MovieFrameBuffer GetMovieFrameBuffer() override
    {
        if (m_Pixels.empty())
            return {};
        return {reinterpret_cast<uint8_t*>(m_Pixels.data() + m_Width), m_Width, m_Height};
    }

private:
    int m_Width = 0;
    int m_Height = 0;
    std::vector<uint32_t> m_Pixels;
};

class Download final : public MovieDownload
{
public:
    Download(const uint8_t* data, size_t size)
        : m_All(data, data + size)
    {
    }
    void Receive(size_t count)
    {
        m_Received.assign(m_All.begin(), m_All.begin() + std::ptrdiff_t(std::min(count, m_All.size())));
    }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    const uint8_t* GetPartialData() const override { return m_Received.empty() ? nullptr : m_Received.data(); }
    size_t GetPartialSize() const override { return m_Received.size(); }
    float GetProgress() const override { return m_All.empty() ? 1.0f : float(m_Received.size()) / float(m_All.size()); }
    float GetETA() const override { return IsDone() ? 0.0f : 1.0f; }
    bool IsDone() const override { return m_Received.size() == m_All.size(); }

private:
    std::vector<uint8_t> m_All;
    std::vector<uint8_t> m_Received;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    const uint8_t* movie = data + 1;
    const size_t movieSize = size - 1;

    StepClock clock;
    SetMovieClock(&clock);
    {
        Channel channel;
        channel.limited = (options & 2) != 0;
        Target target;
        MoviePlayback playback;
        playback.SetMaxPictureSize(kMaxPictureSize);
        playback.SetAudioChannel(&channel);
        playback.SetFrameTarget(&target);
        playback.SetLoop((options & 1) != 0);

        std::shared_ptr<Download> download;
        bool loaded = false;
        if ((options & 4) != 0)
        {
            // Arrives in eighths; loads once enough is there.
            download = std::make_shared<Download>(movie, movieSize);
            for (int part = 1; part <= 8 && !loaded; ++part)
            {
                download->Receive(movieSize * size_t(part) / 8);
                loaded = playback.LoadFromStream(download);
            }
        }
        else
        {
            loaded = playback.LoadMovieData(movie, movieSize);
        }
        if (loaded)
        {
            if (playback.HasVideo())
                target.Size(playback.GetMovieWidth(), playback.GetMovieHeight());
            playback.SetPlaying(true);
            for (int frame = 0; frame < kFrames && playback.IsPlaying(); ++frame)
            {
                clock.realtime = frame / 16.0;
                channel.Step();
                playback.UpdatePlayback();
                playback.GetEstimatedBitrate();
            }
            playback.Rewind();
        }
        playback.Cleanup();
    }
    SetMovieClock(nullptr);
    return 0;
}
