// Channels in their three modes, played by sources and heard through the
// loopback device: Ogg Vorbis streams refilled where the streaming thread
// would refill them, clips decoded on load, and movie sound queued block by
// block.
#include "Runtime/Audio/AudioChannel.h"

#include "Runtime/Audio/Streaming/AudioStreamThread.h"
#include "Runtime/Video/MoviePlayback.h"
#include "Tests/Runtime/Audio/AudioFixture.h"
#include "Tests/Support/Audio/OggVorbisFixtures.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/WebRequest/FakeWebRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr int kFramesBetweenRefills = 4096;

class AudioStreamingChannelTest : public AudioFixture
{
protected:
    // Plays one refill period and refills as the thread would.
    std::vector<int16_t> PlayPeriod()
    {
        std::vector<int16_t> played = Render(kFramesBetweenRefills);
        RefillAudioStreams();
        return played;
    }
};

TEST_F(AudioStreamingChannelTest, AnOggClipStreamsToItsEndAndClosesAtTheNextUpdate)
{
    AudioClip& clip = MakeOggClip(2, 44100, 2.0);
    EXPECT_FALSE(clip.GetDecompressOnLoad());
    EXPECT_EQ(clip.GetStreamMode(), AudioClip::kVorbisStream) << "the library has no Ogg Vorbis buffers";
    EXPECT_NEAR(clip.GetLength(), 2.0f, 1e-3f);
    AudioSource& source = MakeSource(&clip);
    source.Play();
    ASSERT_EQ(source.GetChannel().GetMode(), AudioChannel::kVorbisStream);

    int periods = 0;
    double quietest = 1.0;
    while (source.IsPlaying() && periods < 100)
    {
        const double loudness = LeftLoudness(PlayPeriod());
        if (periods * kFramesBetweenRefills < 2 * kRate - kFramesBetweenRefills)
            quietest = std::min(quietest, loudness);
        ++periods;
        // The time is what has been heard.
        if (source.IsPlaying())
        {
            EXPECT_NEAR(source.GetTime(), double(periods * kFramesBetweenRefills) / kRate, 2e-3);
        }
    }
    EXPECT_GE(periods * kFramesBetweenRefills, 2 * kRate);
    EXPECT_LE(periods * kFramesBetweenRefills, 2 * kRate + kFramesBetweenRefills);
    EXPECT_GT(quietest, 0.1) << "no period of the stream was silent";
    EXPECT_TRUE(source.GetChannel().IsOpen());
    Manager().Update();
    EXPECT_FALSE(source.GetChannel().IsOpen());
}

// Destroying the clip closes the stream first: the thread never decodes from
// freed data (the address sanitizer watches this one).
TEST_F(AudioStreamingChannelTest, AClipDestroyedWhileItStreamsClosesItsChannels)
{
    const std::vector<uint8_t> ogg = MakeOggVorbis({2, 44100, 1.0, 441.0, 0.5f});
    auto* clip = CreateObject<AudioClip>();
    ASSERT_TRUE(clip->InitFromOggVorbis(ogg.data(), ogg.size()));
    AudioSource& source = MakeSource(clip);
    SetAudioStreamThreadStopped(false);
    source.Play();
    source.PlayOneShot(clip, 1.0f);
    Render(8192);
    DestroyObject(clip);
    EXPECT_FALSE(source.GetChannel().IsOpen());
    EXPECT_FALSE(source.IsPlaying());
    Render(8192);
    SetAudioStreamThreadStopped(true);
    Manager().Update();
    EXPECT_EQ(source.GetOneShotCount(), 0u);
}

TEST_F(AudioStreamingChannelTest, AClipDecompressedOnLoadPlaysFromOneBuffer)
{
    AudioClip& clip = MakeOggClip(1, 22050, 0.5);
    clip.SetDecompressOnLoad(true);
    EXPECT_EQ(clip.GetStreamMode(), AudioClip::kStaticBuffer);
    AudioSource& source = MakeSource(&clip);
    source.Play();
    ASSERT_EQ(source.GetChannel().GetMode(), AudioChannel::kStatic);
    EXPECT_GT(LeftLoudness(Render(11025)), 0.1);
}

// Undecodable data decompressed on load leaves the clip an empty buffer:
// the source opens and plays nothing.
TEST_F(AudioStreamingChannelTest, UndecodableDataDecompressedOnLoadPlaysSilence)
{
    const std::vector<uint8_t> damaged = MakeDamagedOggVorbis();
    ObjectPtr<AudioClip> broken(CreateObject<AudioClip>());
    ASSERT_TRUE(broken->InitFromOggVorbis(damaged.data(), damaged.size()));
    broken->SetDecompressOnLoad(true);
    AudioSource& source = MakeSource(broken.get());
    source.Play();
    EXPECT_TRUE(source.GetChannel().IsOpen());
    EXPECT_LT(LeftLoudness(Render(4410)), 1e-4);
}

TEST_F(AudioStreamingChannelTest, BytesThatAreNoOggLeaveTheClipUnchanged)
{
    AudioClip& clip = MakeToneClip(0.25);
    const std::vector<uint8_t> garbage(512, 3);
    EXPECT_FALSE(clip.InitFromOggVorbis(garbage.data(), garbage.size()));
    EXPECT_EQ(clip.GetFormat(), AudioClip::kFormatMono16);
    EXPECT_EQ(clip.GetFrequency(), 22050);
    EXPECT_EQ(clip.GetAudioData().size(), size_t(std::lround(22050 * 0.25)) * 2);
}

// A movie's sound arrives block by block; at most three are queued.
TEST_F(AudioStreamingChannelTest, MovieSoundIsQueuedThreeBlocksDeep)
{
    auto* clip = CreateObject<AudioClip>();
    clip->InitStreamFormat(AudioClip::kFormatStereo16, 44100);
    EXPECT_EQ(clip->GetStreamMode(), AudioClip::kMovieStream);
    AudioChannel channel;
    ASSERT_TRUE(channel.Open(clip, false));
    EXPECT_FALSE(channel.QueueMovieAudio(nullptr, 0)) << "an open movie channel asks for sound";

    std::vector<int16_t> block(4096 * 2, 8000);
    const size_t blockBytes = block.size() * 2;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(channel.QueueMovieAudio(block.data(), blockBytes)) << i;
    EXPECT_FALSE(channel.QueueMovieAudio(block.data(), blockBytes)) << "no buffer is free";
    EXPECT_EQ(channel.GetUnheardMovieAudioBytes(), 3 * blockBytes);

    Render(4096);
    EXPECT_EQ(channel.GetUnheardMovieAudioBytes(), 2 * blockBytes);
    EXPECT_TRUE(channel.QueueMovieAudio(block.data(), blockBytes));
    EXPECT_TRUE(channel.IsPlaying());
    EXPECT_GT(LeftLoudness(Render(4096)), 0.1);
    channel.Close();
    EXPECT_TRUE(channel.QueueMovieAudio(block.data(), blockBytes)) << "a closed channel drops the sound";
    DestroyObject(clip);
}

// A clip made on a download plays as the download arrives: Play before the
// headers are there is remembered, and each frame's update reads them once
// they came and decodes what has arrived.
TEST_F(AudioStreamingChannelTest, ADownloadClipPlaysAsItArrives)
{
    const std::vector<uint8_t> ogg = MakeOggVorbis({2, 44100, 12.0, 441.0, 0.5f});
    ASSERT_GT(ogg.size(), 2 * MoviePlayback::kMinimumStreamBytes);
    auto* request = new FakeWebRequest();
    request->Retain();
    ObjectPtr<AudioClip> clip(CreateObject<AudioClip>());
    clip->SetSourceStream(*request);
    request->Release();
    request->data.assign(ogg.begin(), ogg.begin() + 4096);
    AudioSource& source = MakeSource(clip.get());
    source.Play();
    ASSERT_EQ(source.GetChannel().GetMode(), AudioChannel::kMovieStream);
    EXPECT_TRUE(source.IsPlaying()) << "waiting for the download";

    // A frame is 0.02 s.
    const auto frame = [this]
    {
        UpdateAudioChannelMovies();
        return LeftLoudness(Render(882));
    };
    EXPECT_LT(frame(), 1e-4) << "no headers yet";
    request->data.assign(ogg.begin(), ogg.begin() + 2 * MoviePlayback::kMinimumStreamBytes);
    EXPECT_GT(frame(), 0.1) << "the first frame after the headers came";
    request->data = ogg;
    request->done = true;
    double quietest = 1.0;
    for (int i = 0; i < 100; ++i)
        quietest = std::min(quietest, frame());
    EXPECT_GT(quietest, 0.1) << "two seconds without a gap";
}

// A clip made on a download is ready once the rest of the download takes
// less time than the sound lasts; a finished download once its headers
// decode, however short its sound (a clip under a second was never ready
// while its length was counted in whole seconds).
TEST_F(AudioStreamingChannelTest, ADownloadClipIsReadyOnceTheRestArrivesInTime)
{
    const struct
    {
        const char* what;
        double seconds;
        // Of the file's bytes, how much has arrived.
        double arrived;
        float eta;
        bool ready;
    } cases[] = {
        {"a finished 1 s sound", 1.0, 1.0, 0.0f, true},
        {"a finished 0.3 s sound", 0.3, 1.0, 0.0f, true},
        // Half arrived, the length is estimated from the size the download
        // will have and the stream's nominal bit rate: a few seconds for this
        // tone, which takes fewer bits than the rate claims.
        {"a 60 s sound arriving in 1 s", 60.0, 0.5, 1.0f, true},
        {"a 60 s sound arriving in 100 s", 60.0, 0.5, 100.0f, false},
        {"a 1 s sound without its headers yet", 1.0, 0.01, 0.5f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> ogg = MakeOggVorbis({1, 22050, c.seconds, 441.0, 0.5f});
        auto* request = new FakeWebRequest();
        request->Retain();
        ObjectPtr<AudioClip> clip(CreateObject<AudioClip>());
        clip->SetSourceStream(*request);
        request->Release();
        request->data.assign(ogg.begin(), ogg.begin() + std::ptrdiff_t(double(ogg.size()) * c.arrived));
        request->progress = float(c.arrived);
        request->eta = c.eta;
        request->done = c.arrived == 1.0;
        EXPECT_EQ(clip->IsReadyToPlay(), c.ready);
    }
}

// A clip made on a download keeps the request until it goes, and is not
// ready before enough of the movie has arrived to know its length.
TEST_F(AudioStreamingChannelTest, ADownloadClipHoldsItsRequest)
{
    bool deleted = false;
    auto* request = new FakeWebRequest(&deleted);
    request->Retain();
    auto* clip = CreateObject<AudioClip>();
    clip->SetSourceStream(*request);
    EXPECT_EQ(request->references, 2);
    EXPECT_EQ(clip->GetStreamMode(), AudioClip::kMovieStream);
    request->data.assign(100, 0);
    request->progress = 0.01f;
    EXPECT_FALSE(clip->IsReadyToPlay());
    request->Release();
    EXPECT_FALSE(deleted);
    DestroyObject(clip);
    EXPECT_TRUE(deleted);
}
} // namespace
