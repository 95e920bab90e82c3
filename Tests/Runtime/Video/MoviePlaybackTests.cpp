#include "Runtime/Video/MoviePlayback.h"
#include "Runtime/Video/YUVToARGB.h"
#include "Tests/Runtime/Video/MovieFakes.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/MovieFixtures/MovieFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Red (= green = blue) of a grey pixel of luma y.
int GetYUVLuma(int y)
{
    const YUVTables& tables = GetYUVTables();
    return tables.clampBase()[tables.y[y]];
}

MovieFixture VideoOnly(int width, int height, int frames)
{
    MovieFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.frameCount = frames;
    return fixture;
}

MovieFixture SoundOnly(int channels, int sampleFrames)
{
    MovieFixture fixture;
    fixture.soundChannels = channels;
    fixture.soundFrames = sampleFrames;
    return fixture;
}

TEST(MoviePlayback, ConvertsSamplesRoundingHalfAwayFromZero)
{
    struct Case
    {
        float sample;
        int expected;
    };
    const Case cases[] = {
        {1.0f, 32767}, {-1.0f, -32767},      {1.5f, 32767},          {-1.5f, -32768},
        {0.0f, 0},     {0.5f / 32767.0f, 1}, {-0.5f / 32767.0f, -1}, {0.49f / 32767.0f, 0},
        {NAN, 32767},  {INFINITY, 32767},    {-INFINITY, -32768},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConvertMovieSample(c.sample), c.expected) << c.sample;
}

TEST(MoviePlayback, ReadsTheStreamsOfGeneratedMovies)
{
    MovieFixture both = VideoOnly(320, 240, 3);
    both.soundChannels = 2;
    both.soundFrames = 4000;
    MovieFixture withDuration = VideoOnly(32, 32, 2);
    withDuration.videoDuration = "12.5";
    MovieFixture soundDurationWins = both;
    soundDurationWins.videoDuration = "3";
    soundDurationWins.soundDuration = "7.25";
    MovieFixture mono = SoundOnly(1, 3000);
    mono.soundRate = 11025;
    struct Case
    {
        const char* name;
        MovieFixture fixture;
        int width, height;
        bool video, sound;
        int channels, rate;
        float duration;
    };
    const Case cases[] = {
        {"video only", VideoOnly(320, 240, 3), 320, 240, true, false, 0, 0, -1.0f},
        {"odd size", VideoOnly(321, 241, 3), 321, 241, true, false, 0, 0, -1.0f},
        {"sound only", SoundOnly(2, 4000), 0, 0, false, true, 2, 22050, -1.0f},
        {"mono sound", mono, 0, 0, false, true, 1, 11025, -1.0f},
        {"both", both, 320, 240, true, true, 2, 22050, -1.0f},
        {"duration comment", withDuration, 32, 32, true, false, 0, 0, 12.5f},
        {"sound duration wins", soundDurationWins, 320, 240, true, true, 2, 22050, 7.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> movie = MakeMovie(c.fixture);
        FakeAudioClip clip;
        MoviePlayback playback;
        playback.SetAudioClip(&clip);
        ASSERT_TRUE(playback.LoadMovieData(movie.data(), movie.size()));
        EXPECT_TRUE(playback.IsLoaded());
        EXPECT_EQ(playback.GetMovieWidth(), c.width);
        EXPECT_EQ(playback.GetMovieHeight(), c.height);
        EXPECT_EQ(playback.HasVideo(), c.video);
        EXPECT_EQ(playback.HasSound(), c.sound);
        EXPECT_EQ(playback.GetSoundChannels(), c.channels);
        EXPECT_FLOAT_EQ(playback.GetDuration(), c.duration);
        // The clip learns the sound format (2 x channels) and its player.
        EXPECT_EQ(clip.format, 2 * c.channels);
        EXPECT_EQ(clip.rate, c.rate);
        EXPECT_EQ(clip.playback, &playback);
        playback.Cleanup();
        EXPECT_EQ(clip.playback, nullptr);
        EXPECT_FALSE(playback.IsLoaded());
    }
}

TEST(MoviePlayback, RefusesDataItCannotPlay)
{
    const std::vector<uint8_t> good = MakeMovie(VideoOnly(32, 32, 2));
    MovieFixture damagedVideo = VideoOnly(32, 32, 2);
    damagedVideo.damagedHeader = "video";
    MovieFixture damagedSound = SoundOnly(1, 2000);
    damagedSound.damagedHeader = "sound";
    struct Case
    {
        const char* name;
        std::vector<uint8_t> data;
        int maxPictureSize;
        const char* message;
    };
    const Case cases[] = {
        {"no Ogg pages", std::vector<uint8_t>(5000, 'x'), 4096, "No Theora or Vorbis stream in the movie data."},
        {"empty", {}, 4096, "No Theora or Vorbis stream in the movie data."},
        {"cut inside the headers", std::vector<uint8_t>(good.begin(), good.begin() + 200), 4096,
         "End of file while searching for codec headers."},
        {"damaged video header", MakeMovie(damagedVideo), 4096, "Error parsing Theora stream headers; corrupt stream?"},
        {"damaged sound header", MakeMovie(damagedSound), 4096, "Error parsing Vorbis stream headers; corrupt stream?"},
        {"larger than a texture", MakeMovie(VideoOnly(320, 240, 1)), 256, "is larger than the largest texture (256)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeAudioClip clip;
        MoviePlayback playback;
        playback.SetAudioClip(&clip);
        playback.SetMaxPictureSize(c.maxPictureSize);
        LogCapture log;
        const uint8_t none = 0;
        EXPECT_FALSE(playback.LoadMovieData(c.data.empty() ? &none : c.data.data(), c.data.size()));
        EXPECT_TRUE(log.Contains(c.message)) << log.GetText();
        EXPECT_FALSE(playback.IsLoaded());
        EXPECT_EQ(playback.GetMovieWidth(), 0);
        EXPECT_EQ(clip.playback, nullptr);
        // A later load of good data works on the same player.
        EXPECT_TRUE(playback.LoadMovieData(good.data(), good.size()));
        EXPECT_EQ(playback.GetMovieWidth(), 32);
    }
    MoviePlayback playback;
    LogCapture log;
    EXPECT_FALSE(playback.LoadMovieData(nullptr, 100));
    EXPECT_TRUE(log.Contains("LoadMoveData got NULL!"));
    EXPECT_FALSE(playback.IsLoaded());
}

// Frames of an 8-per-second movie: frame k is due at (k + 1) / 8 s. The
// clock moves in sixteenths so every time is exact.
TEST(MoviePlayback, ShowsEachFrameWhenItsTimeComes)
{
    FakeMovieClock clock;
    const std::vector<uint8_t> movie = []
    {
        MovieFixture fixture = VideoOnly(32, 32, 6);
        fixture.framesPerSecond = 8;
        return MakeMovie(fixture);
    }();
    MoviePlayback playback;
    FakeFrameTarget target(33, 33);
    playback.SetFrameTarget(&target);
    // Small enough that reading the headers fed all of it: the pages left
    // over from that still play.
    ASSERT_LE(movie.size(), MoviePlayback::kFeedBytes * 2);
    ASSERT_TRUE(playback.LoadMovieData(movie.data(), movie.size()));
    playback.SetPlaying(true);

    std::string timeline;
    for (int step = 0; step < 20; ++step)
    {
        clock.realtime = step / 16.0;
        const bool shown = playback.UpdatePlayback();
        // The frame on show, told apart by its grey level (-1 before any).
        const int red = target.Red(10, 10);
        int frame = -1;
        for (int k = 0; k < 6; ++k)
            if (std::abs(red - GetYUVLuma(FrameLuma(k))) <= 3)
                frame = k;
        timeline += (shown ? "*" : "") + std::to_string(frame) + (playback.IsPlaying() ? " " : "| ");
    }
    // Each frame appears at its time; after the last one the movie stops and
    // keeps showing it.
    EXPECT_EQ(timeline, "-1 -1 *0 0 *1 1 *2 2 *3 3 *4 4 *5 5| 5| 5| 5| 5| 5| 5| ");
}

// The decoder hands planes with their own stride sign and the picture at an
// offset inside the coded frame: a picture white on top and black below,
// without blue on its left, lands upright (its top row in the last picture
// row of the buffer) with its spare row and column repeated from the edges.
TEST(MoviePlayback, WritesThePictureUprightFromItsOffsetInTheFrame)
{
    struct Case
    {
        int width, height, x, y;
    };
    for (const Case c : {Case{20, 12, 2, 4}, Case{21, 13, 4, 2}, Case{321, 241, 0, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.x << "," << c.y);
        FakeMovieClock clock;
        MovieFixture fixture = VideoOnly(c.width, c.height, 1);
        fixture.pictureX = c.x;
        fixture.pictureY = c.y;
        const int half = c.height / 2;
        fixture.luma = [half](int, int, int y) { return uint8_t(y < half ? 235 : 16); };
        fixture.chromaU = [&c](int, int x, int) { return uint8_t(x < c.width / 2 ? 16 : 128); };
        const std::vector<uint8_t> movie = MakeMovie(fixture);
        MoviePlayback playback;
        // A buffer with one spare row and column, as a power-of-two texture
        // larger than the picture leaves.
        const int bufferWidth = c.width + 1;
        const int bufferHeight = c.height + 1;
        FakeFrameTarget target(bufferWidth, bufferHeight);
        playback.SetFrameTarget(&target);
        ASSERT_TRUE(playback.LoadMovieData(movie.data(), movie.size()));
        playback.Rewind();
        playback.SetPlaying(true);
        for (int step = 0; step < 8 && playback.IsPlaying(); ++step)
        {
            clock.realtime = step / 16.0;
            playback.UpdatePlayback();
        }
        // Buffer rows count from the bottom: the picture's top half is in
        // rows half .. height - 1. Probes stay away from the codec's edges.
        const int left = c.width / 8;
        const int right = c.width * 3 / 4;
        const int top = c.height - 2;
        const int bottom = 1;
        struct Probe
        {
            int x, y;
            bool bright;
            bool blue;
        };
        const Probe probes[] = {
            {right, top, true, true},        {left, top, true, false},      {right, bottom, false, false},
            {left, bottom, false, false},    {right, c.height, true, true}, {c.width, top, true, true},
            {c.width, bottom, false, false},
        };
        for (const Probe& p : probes)
        {
            SCOPED_TRACE(testing::Message() << "buffer pixel " << p.x << "," << p.y);
            const uint8_t* pixel = target.Pixel(p.x, p.y);
            EXPECT_EQ(pixel[1] > 200, p.bright) << int(pixel[1]);
            EXPECT_EQ(pixel[3] > 200, p.blue) << int(pixel[3]);
        }
        // The spare row and column repeat the picture's last ones exactly.
        for (int x = 0; x < bufferWidth; ++x)
            ASSERT_EQ(std::memcmp(target.Pixel(x, c.height), target.Pixel(x, c.height - 1), 4), 0) << x;
        for (int y = 0; y < bufferHeight; ++y)
            ASSERT_EQ(std::memcmp(target.Pixel(c.width, y), target.Pixel(c.width - 1, y), 4), 0) << y;
    }
}

// Every pixel of one frame of the movie: the colour the stream's planes give
// it, with chroma taken from the sample whose block covers it on the coded
// frame's grid. Chroma changes every two samples across and down, so a
// sample taken one off, or at the wrong resolution, shows.
TEST(MoviePlayback, ConvertsEachPixelFormatAtAnyPictureOffset)
{
    struct Case
    {
        int format, width, height, x, y;
    };
    const Case cases[] = {
        {420, 20, 12, 0, 0}, {420, 21, 13, 3, 1}, {420, 15, 9, 2, 5}, {422, 16, 16, 0, 0},
        {422, 17, 9, 1, 2},  {422, 19, 11, 4, 3}, {444, 16, 8, 0, 0}, {444, 19, 11, 5, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << "x" << c.height << " at " << c.x << ","
                                        << c.y);
        FakeMovieClock clock;
        MovieFixture fixture = VideoOnly(c.width, c.height, 1);
        fixture.pixelFormat = c.format;
        fixture.pictureX = c.x;
        fixture.pictureY = c.y;
        const int shiftX = c.format == 444 ? 0 : 1;
        const int shiftY = c.format == 420 ? 1 : 0;
        const auto luma = [](int x, int y) { return uint8_t(60 + 3 * x + 2 * y); };
        // Two-sample stripes of the coded frame's chroma grid.
        const auto chromaU = [&](int x) { return uint8_t((((x + c.x) >> shiftX) & 2) != 0 ? 200 : 56); };
        const auto chromaV = [&](int y) { return uint8_t((((y + c.y) >> shiftY) & 2) != 0 ? 190 : 70); };
        fixture.luma = [&](int, int x, int y) { return luma(x, y); };
        fixture.chromaU = [&](int, int x, int) { return chromaU(x); };
        fixture.chromaV = [&](int, int, int y) { return chromaV(y); };
        const std::vector<uint8_t> movie = MakeMovie(fixture);
        MoviePlayback playback;
        FakeFrameTarget target(c.width + 1, c.height + 1);
        playback.SetFrameTarget(&target);
        ASSERT_TRUE(playback.LoadMovieData(movie.data(), movie.size()));
        playback.SetPlaying(true);
        bool shown = false;
        for (int step = 0; step < 8 && !shown; ++step)
        {
            clock.realtime = step / 8.0;
            shown = playback.UpdatePlayback();
        }
        ASSERT_TRUE(shown);

        const YUVTables& tables = GetYUVTables();
        const uint8_t* clamp = tables.clampBase();
        int worst = 0;
        std::string worstAt;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const int l = tables.y[luma(x, y)];
                const uint8_t u = chromaU(ChromaSamplePixel(x, c.x, shiftX));
                const uint8_t v = chromaV(ChromaSamplePixel(y, c.y, shiftY));
                const int expected[3] = {clamp[l + tables.redFromV[v]],
                                         clamp[l - tables.greenFromU[u] - tables.greenFromV[v]],
                                         clamp[l + tables.blueFromU[u]]};
                const uint8_t* pixel = target.Pixel(x, c.height - 1 - y);
                for (int channel = 0; channel < 3; ++channel)
                {
                    const int error = std::abs(pixel[1 + channel] - expected[channel]);
                    if (error > worst)
                    {
                        worst = error;
                        worstAt = std::to_string(x) + "," + std::to_string(y);
                    }
                }
            }
        // The codec is lossy even at its best quality; a misplaced sample is
        // off by a hundred or more.
        EXPECT_LE(worst, 40) << "worst at picture pixel " << worstAt;
    }
}

// Video with sound runs on the sound clock: with a channel that plays in
// step with real time, every frame is shown in order, none before its time,
// and the pictures after the sound's end still come.
TEST(MoviePlayback, ShowsFramesOnTheSoundClock)
{
    FakeMovieClock clock;
    MovieFixture fixture = VideoOnly(32, 32, 8);
    fixture.framesPerSecond = 8;
    fixture.soundChannels = 2;
    fixture.soundFrames = 22050;
    const std::vector<uint8_t> movie = MakeMovie(fixture);
    MoviePlayback playback;
    FakeAudioChannel channel;
    channel.capacity = 2;
    FakeFrameTarget target(33, 33);
    playback.SetAudioChannel(&channel);
    playback.SetFrameTarget(&target);
    ASSERT_TRUE(playback.LoadMovieData(movie.data(), movie.size()));
    playback.SetPlaying(true);
    int lastFrame = -1;
    for (int step = 0; step < 64 && playback.IsPlaying(); ++step)
    {
        clock.realtime = step / 16.0;
        // Stereo 16-bit samples heard since the start.
        channel.heardBytes = size_t(step) * 22050 / 16 * 4;
        if (!playback.UpdatePlayback())
            continue;
        int frame = -1;
        for (int k = 0; k < 8; ++k)
            if (std::abs(target.Red(10, 10) - GetYUVLuma(FrameLuma(k))) <= 3)
                frame = k;
        EXPECT_GT(frame, lastFrame) << "at " << clock.realtime;
        EXPECT_GE(playback.GetTime() + 1e-9, (frame + 1) / 8.0) << "frame " << frame << " shown early";
        lastFrame = frame;
    }
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_EQ(channel.blocks.size(), 6u);
    EXPECT_EQ(lastFrame, 7);
}

// Sound goes to the channel in 16384-byte blocks, and what is left at the
// end in one shorter block. A channel that is full gets the same block again
// later.
TEST(MoviePlayback, QueuesSoundInBlocksUpToItsEnd)
{
    FakeMovieClock clock;
    // One second of stereo sound at 22050 Hz: 88200 bytes, five whole blocks
    // and 6280 bytes.
    const std::vector<uint8_t> movie = MakeMovie(SoundOnly(2, 22050));
    struct Case
    {
        const char* name;
        int capacity;
        bool loop;
    };
    for (const Case c :
         {Case{"takes everything", 1 << 20, false}, Case{"two at a time", 2, false}, Case{"looping", 1 << 20, true}})
    {
        SCOPED_TRACE(c.name);
        MoviePlayback playback;
        FakeAudioChannel channel;
        channel.capacity = c.capacity;
        playback.SetAudioChannel(&channel);
        ASSERT_TRUE(playback.LoadMovieData(movie.data(), movie.size()));
        playback.SetLoop(c.loop);
        playback.SetPlaying(true);
        for (int step = 0; step < 40 && playback.IsPlaying(); ++step)
        {
            clock.realtime = step / 16.0;
            playback.UpdatePlayback();
            channel.HearEverything();
        }
        ASSERT_GE(channel.blocks.size(), 6u);
        for (size_t i = 0; i < channel.blocks.size(); ++i)
            ASSERT_EQ(channel.blocks[i].size(), i % 6 == 5 ? 6280u : size_t(MoviePlayback::kSoundBufferBytes)) << i;
        if (c.loop)
        {
            EXPECT_TRUE(playback.IsPlaying());
            EXPECT_GT(channel.blocks.size(), 6u) << "a looping movie starts over";
            // The second pass starts with the same sound as the first.
            EXPECT_EQ(channel.blocks[6], channel.blocks[0]);
        }
        else
        {
            EXPECT_FALSE(playback.IsPlaying());
            EXPECT_TRUE(playback.IsFinished());
            EXPECT_EQ(channel.blocks.size(), 6u);
        }
        // The tone (0.25 of full scale) comes through the codec roughly.
        int peak = 0;
        const int16_t* samples = reinterpret_cast<const int16_t*>(channel.blocks[1].data());
        for (int i = 0; i < MoviePlayback::kSoundBufferBytes / 2; ++i)
            peak = std::max(peak, std::abs(int(samples[i])));
        EXPECT_NEAR(peak, 0.25 * 32767, 0.05 * 32767);
    }
}

// Without sound the clock is real time since the rewind that moves at most
// 0.1 s per reading: after a long pause it goes on 0.1 s after its last
// reading; it never goes back.
TEST(MoviePlayback, ClockWithoutSoundStepsAtMostATenth)
{
    FakeMovieClock clock;
    const std::vector<uint8_t> movie = MakeMovie(VideoOnly(16, 16, 1));
    MoviePlayback playback;
    ASSERT_TRUE(playback.LoadMovieData(movie.data(), movie.size()));
    clock.gameTime = 2.0;
    clock.realtime = 2.0;
    playback.Rewind();
    struct Reading
    {
        double realtime;
        double expected;
    };
    const Reading readings[] = {
        {2.0, 0.0},    {2.0625, 0.0625}, {2.125, 0.125}, {7.0, 0.225},   {7.0625, 0.2875},
        {7.5, 0.3875}, {7.5, 0.3875},    {7.5, 0.3875},  {7.5625, 0.45},
    };
    for (const Reading& r : readings)
    {
        clock.realtime = r.realtime;
        EXPECT_NEAR(playback.GetTime(), r.expected, 1e-9) << "at " << r.realtime;
    }
}

// With sound the clock is the sound heard: what the channel took less what
// it has not played, whatever real time does. A rewind starts the clock
// again once the end of the last pass was heard.
TEST(MoviePlayback, ClockWithSoundIsTheSoundHeard)
{
    FakeMovieClock clock;
    const std::vector<uint8_t> movie = MakeMovie(SoundOnly(1, 22050));
    MoviePlayback playback;
    FakeAudioChannel channel;
    channel.capacity = 1;
    playback.SetAudioChannel(&channel);
    ASSERT_TRUE(playback.LoadMovieData(movie.data(), movie.size()));
    playback.SetPlaying(true);
    clock.realtime = 1.0;
    playback.UpdatePlayback();
    // One block of mono samples queued, none of it heard yet.
    ASSERT_EQ(channel.blocks.size(), 1u);
    const int blockFrames = MoviePlayback::kSoundBufferBytes / 2;
    struct Reading
    {
        double realtime;
        size_t heardBytes;
        int expectedFrames;
    };
    const Reading readings[] = {
        {1.0, 0, 0},
        {1.5, 0, 0},
        {1.5, 2000, 1000},
        {1.0, 2000, 1000},
        {1.2, size_t(MoviePlayback::kSoundBufferBytes), blockFrames},
    };
    for (const Reading& r : readings)
    {
        clock.realtime = r.realtime;
        channel.heardBytes = r.heardBytes;
        EXPECT_NEAR(playback.GetTime(), r.expectedFrames / 22050.0, 1e-9) << r.realtime << " " << r.heardBytes;
    }

    // The last pass's block still playing holds this pass at its start.
    channel.capacity = 3;
    channel.heardBytes = 1000;
    playback.Rewind();
    playback.UpdatePlayback();
    // Two blocks of this pass behind the last pass's one.
    ASSERT_EQ(channel.blocks.size(), 3u);
    EXPECT_EQ(playback.GetTime(), 0.0);
    channel.heardBytes = size_t(MoviePlayback::kSoundBufferBytes) + 1000;
    EXPECT_NEAR(playback.GetTime(), 500 / 22050.0, 1e-9);
}

// A movie cut inside a page stops at the cut with a log line, even when it
// loops, and never reads past its data.
TEST(MoviePlayback, StopsAMovieCutInsideAPage)
{
    FakeMovieClock clock;
    const std::vector<uint8_t> whole = MakeMovie(SoundOnly(2, 22050));
    const std::vector<uint8_t> cut(whole.begin(), whole.end() - 700);
    MoviePlayback playback;
    FakeAudioChannel channel;
    playback.SetAudioChannel(&channel);
    ASSERT_TRUE(playback.LoadMovieData(cut.data(), cut.size()));
    playback.SetLoop(true);
    playback.SetPlaying(true);
    LogCapture log;
    for (int step = 0; step < 20 && playback.IsPlaying(); ++step)
    {
        clock.realtime = step / 16.0;
        playback.UpdatePlayback();
    }
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_TRUE(log.Contains("The movie data is damaged or ends inside a page; the movie stops.")) << log.GetText();
}

// A download loads once 16384 bytes are there (or once it is done); it plays
// what has arrived and only finishes when the download is done. Its data is
// read under its lock only.
TEST(MoviePlayback, PlaysAGrowingDownload)
{
    FakeMovieClock clock;
    MovieFixture fixture = VideoOnly(128, 128, 8);
    fixture.framesPerSecond = 8;
    fixture.luma = [](int frame, int x, int y) { return uint8_t((x * 7 + y * 13 + frame * 5) * 2654435761u >> 24); };
    auto download = std::make_shared<FakeDownload>(MakeMovie(fixture));
    ASSERT_GT(download->bytes.size(), 3 * MoviePlayback::kMinimumStreamBytes);

    MoviePlayback playback;
    FakeFrameTarget target(129, 129);
    playback.SetFrameTarget(&target);
    download->Receive(MoviePlayback::kMinimumStreamBytes - 1);
    EXPECT_FALSE(playback.LoadFromStream(download));
    EXPECT_FALSE(playback.IsLoaded());
    EXPECT_FALSE(download->locked);
    download->Receive(MoviePlayback::kMinimumStreamBytes);
    EXPECT_TRUE(playback.LoadFromStream(download));
    EXPECT_EQ(playback.GetMovieWidth(), 128);
    EXPECT_FALSE(download->locked);

    playback.Rewind();
    playback.SetPlaying(true);
    int pictures = 0;
    for (int step = 0; step < 40; ++step)
    {
        clock.realtime = step / 16.0;
        const int locksBefore = download->locks;
        const bool wasPlaying = playback.IsPlaying();
        pictures += playback.UpdatePlayback() ? 1 : 0;
        EXPECT_EQ(download->locks, locksBefore + (wasPlaying ? 1 : 0));
        EXPECT_FALSE(download->locked);
        // Half the movie arrives slowly; the player waits at its end.
        if (step < 20)
        {
            EXPECT_TRUE(playback.IsPlaying()) << step;
        }
        if (step == 20)
        {
            download->Receive(download->bytes.size());
            download->done = true;
        }
    }
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_GE(pictures, 2);

    // A finished download smaller than the threshold is a whole movie.
    auto small = std::make_shared<FakeDownload>(MakeMovie(VideoOnly(16, 16, 1)));
    ASSERT_LT(small->bytes.size(), MoviePlayback::kMinimumStreamBytes);
    small->Receive(small->bytes.size());
    MoviePlayback smallPlayback;
    EXPECT_FALSE(smallPlayback.LoadFromStream(small));
    small->done = true;
    EXPECT_TRUE(smallPlayback.LoadFromStream(small));
}
} // namespace
