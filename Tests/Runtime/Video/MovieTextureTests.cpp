#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Video/MovieTexture.h"
#include "Runtime/Video/YUVToARGB.h"
#include "Tests/Runtime/Video/MovieFakes.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/MovieFixtures/MovieFixtures.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> EightFramesPerSecond(int width, int height, int frames)
{
    MovieFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.frameCount = frames;
    fixture.framesPerSecond = 8;
    return MakeMovie(fixture);
}

// A movie large enough to stream (noise does not compress).
std::vector<uint8_t> NoisyMovie(const std::string& duration)
{
    MovieFixture fixture;
    fixture.width = 128;
    fixture.height = 128;
    fixture.frameCount = 4;
    fixture.videoDuration = duration;
    fixture.luma = [](int frame, int x, int y) { return uint8_t((x * 7 + y * 13 + frame * 5) * 2654435761u >> 24); };
    return MakeMovie(fixture);
}

class MovieTextureTest : public testing::Test
{
protected:
    MovieTextureTest() { GetGraphicsCaps().maxTextureSize = 2048; }

    ObjectPtr<MovieTexture> MakeStored(std::vector<uint8_t> movie)
    {
        ObjectPtr<MovieTexture> texture = CreateOwnedObject<MovieTexture>();
        texture->SetMovieData(std::move(movie));
        texture->AfterLoad(kAfterLoadDefault);
        return texture;
    }

    // The frame on show, told apart by its grey level; -1 for none.
    static int ShownFrame(MovieTexture& texture)
    {
        const MovieFrameBuffer buffer = texture.GetMovieFrameBuffer();
        const int red = buffer.pixels[(10 * buffer.width + 10) * 4 + 1];
        const YUVTables& tables = GetYUVTables();
        for (int frame = 0; frame < 10; ++frame)
            if (std::abs(red - tables.clampBase()[tables.y[FrameLuma(frame)]]) <= 3)
                return frame;
        return -1;
    }

    // One frame loop pass at real time seconds.
    void RunFrame(double seconds)
    {
        clock.realtime = seconds;
        VideoTexture::UpdateAllVideoTextures();
    }

    ScopedRecordingDevice device;
    FakeMovieClock clock;
};

// The device texture is the picture rounded up to powers of two; the buffer
// keeps one spare row and column where there is room; the UV scale maps the
// picture. Before the first picture the buffer is opaque black.
TEST_F(MovieTextureTest, SizesItsTextureAndBufferFromTheMovie)
{
    struct Case
    {
        int width, height;
        int textureWidth, textureHeight;
        int bufferWidth, bufferHeight;
        float uvX, uvY;
    };
    const Case cases[] = {
        {320, 240, 512, 256, 321, 241, 0.625f, 0.9375f},
        {256, 256, 256, 256, 256, 256, 1.0f, 1.0f},
        {321, 241, 512, 256, 322, 242, 321.0f / 512.0f, 241.0f / 256.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        device->ClearCalls();
        ObjectPtr<MovieTexture> texture = MakeStored(EightFramesPerSecond(c.width, c.height, 1));
        EXPECT_EQ(texture->GetDataWidth(), c.width);
        EXPECT_EQ(texture->GetDataHeight(), c.height);
        EXPECT_EQ(texture->GetGLWidth(), c.textureWidth);
        EXPECT_EQ(texture->GetGLHeight(), c.textureHeight);
        EXPECT_EQ(texture->GetBufferWidth(), c.bufferWidth);
        EXPECT_EQ(texture->GetBufferHeight(), c.bufferHeight);
        EXPECT_FLOAT_EQ(texture->GetUVScaleX(), c.uvX);
        EXPECT_FLOAT_EQ(texture->GetUVScaleY(), c.uvY);
        const int id = texture->GetInstanceID();
        EXPECT_TRUE(
            device->HasCall(FormatString("UploadTexture2D %d 2 %d %d 5 1 1 0", id, c.textureWidth, c.textureHeight)));
        // Bilinear, plain clamp (no edge clamp: the spare row and column do
        // that job), no anisotropy, no mips.
        EXPECT_TRUE(device->HasCall(FormatString("SetTextureParams %d 2 1 2 1 0", id))) << device->GetCalls().back();

        const MovieFrameBuffer buffer = texture->GetMovieFrameBuffer();
        ASSERT_EQ(buffer.width, c.bufferWidth);
        const uint32_t* pixels = reinterpret_cast<const uint32_t*>(buffer.pixels);
        for (int i = 0; i < buffer.width * buffer.height; ++i)
            ASSERT_EQ(pixels[i], 255u) << "pixel " << i;
    }
}

// Play, pause, stop and play again, driven by the frame loop's update.
TEST_F(MovieTextureTest, PlaysPausesAndStops)
{
    ObjectPtr<MovieTexture> texture = MakeStored(EightFramesPerSecond(32, 32, 8));
    EXPECT_FALSE(texture->IsPlaying());
    texture->Stop();
    texture->Play();
    EXPECT_TRUE(texture->IsPlaying());
    device->ClearCalls();
    for (int step = 0; step <= 6; ++step)
        RunFrame(step / 16.0);
    // Frames 0, 1 and 2 are due at 1/8, 2/8 and 3/8 s; each was uploaded.
    EXPECT_EQ(ShownFrame(*texture), 2);
    EXPECT_EQ(device->CountCalls(FormatString("UploadTextureSubData2D %d 0 0 0 32 32 5", texture->GetInstanceID())), 3);

    // Paused, nothing moves; playing again goes on with the next frame
    // (the clock resumes a tenth of a second on).
    texture->Pause();
    EXPECT_FALSE(texture->IsPlaying());
    for (int step = 7; step <= 30; ++step)
        RunFrame(step / 16.0);
    EXPECT_EQ(ShownFrame(*texture), 2);
    texture->Play();
    for (int step = 31; step <= 32; ++step)
        RunFrame(step / 16.0);
    EXPECT_EQ(ShownFrame(*texture), 3);

    // Stopped, it plays from the start again.
    texture->Stop();
    EXPECT_FALSE(texture->IsPlaying());
    texture->Play();
    for (int step = 33; step <= 35; ++step)
        RunFrame(step / 16.0);
    EXPECT_EQ(ShownFrame(*texture), 0);

    // At the end a movie that does not loop stops and keeps its last picture.
    for (int step = 36; step <= 80; ++step)
        RunFrame(step / 16.0);
    EXPECT_FALSE(texture->IsPlaying());
    EXPECT_EQ(ShownFrame(*texture), 7);

    // A looping one starts over.
    texture->SetLoop(true);
    texture->Play();
    for (int step = 81; step <= 200; ++step)
        RunFrame(step / 16.0);
    EXPECT_TRUE(texture->IsPlaying());
}

// Level loading pauses every movie texture; quitting stops them all.
TEST_F(MovieTextureTest, LevelLoadPausesAndQuitStopsEveryMovie)
{
    ObjectPtr<MovieTexture> first = MakeStored(EightFramesPerSecond(16, 16, 8));
    ObjectPtr<MovieTexture> second = MakeStored(EightFramesPerSecond(16, 16, 8));
    first->Play();
    second->Play();
    for (int step = 0; step <= 6; ++step)
        RunFrame(step / 16.0);
    VideoTexture::PauseAllVideoTextures();
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_FALSE(second->IsPlaying());
    EXPECT_EQ(ShownFrame(*first), 2);
    first->Play();
    for (int step = 7; step <= 8; ++step)
        RunFrame(step / 16.0);
    EXPECT_EQ(ShownFrame(*first), 3) << "a paused movie goes on where it was";

    VideoTexture::StopAllVideoTextures();
    EXPECT_FALSE(first->IsPlaying());
    first->Play();
    for (int step = 9; step <= 11; ++step)
        RunFrame(step / 16.0);
    EXPECT_EQ(ShownFrame(*first), 0) << "a stopped movie starts over";
}

// A movie that cannot be read stays a 16 x 16 texture without a device
// texture that does not play; so does one larger than the largest texture.
TEST_F(MovieTextureTest, StaysEmptyForAMovieItCannotShow)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> movie;
        int maxTextureSize;
        const char* message;
    };
    const Case cases[] = {
        {"not a movie", std::vector<uint8_t>(3000, 'x'), 2048, "No Theora or Vorbis stream"},
        {"too large", EightFramesPerSecond(320, 240, 1), 256, "larger than the largest texture (256)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps().maxTextureSize = c.maxTextureSize;
        device->ClearCalls();
        LogCapture log;
        ObjectPtr<MovieTexture> texture = MakeStored(c.movie);
        texture->Play();
        EXPECT_FALSE(texture->IsPlaying());
        EXPECT_FALSE(texture->IsReadyToPlay());
        EXPECT_EQ(texture->GetDataWidth(), 16);
        EXPECT_EQ(texture->GetDataHeight(), 16);
        EXPECT_FALSE(texture->HasVideoMemory());
        EXPECT_FALSE(device->HasCall("UploadTexture2D"));
        EXPECT_TRUE(log.Contains(c.message)) << log.GetText();
        RunFrame(1.0);
    }
}

// A streamed movie is ready when the rest of the download will arrive before
// playback reaches it, with ten percent to spare. Its length comes from the
// stream's comment or, without one, from the download's expected size and
// the stream's bit rate (500000 bits per second for a video that states
// none); without progress or bit rate it cannot be ready.
TEST_F(MovieTextureTest, ReadyToPlayWhenTheDownloadWillKeepUp)
{
    const std::vector<uint8_t> tenSeconds = NoisyMovie("10");
    const std::vector<uint8_t> unknownLength = NoisyMovie("");
    ASSERT_GT(tenSeconds.size(), MoviePlayback::kMinimumStreamBytes);
    // 62500 bytes per second: 16384 bytes at progress 0.5 promise 32768
    // bytes, 0.524288 s of movie.
    const double estimated = 2.0 * double(MoviePlayback::kMinimumStreamBytes) / 62500.0;
    MovieFixture soundFixture;
    soundFixture.soundChannels = 2;
    soundFixture.soundFrames = 22050 * 6;
    soundFixture.soundWithoutBitrate = true;
    soundFixture.sample = [](int frame, int channel)
    { return float((frame * 7919 + channel * 104729) % 2001 - 1000) / 1000.0f; };
    const std::vector<uint8_t> soundWithoutRate = MakeMovie(soundFixture);
    ASSERT_GT(soundWithoutRate.size(), MoviePlayback::kMinimumStreamBytes);
    struct Case
    {
        const char* name;
        const std::vector<uint8_t>* movie;
        size_t received;
        float progress;
        float eta;
        bool ready;
    };
    const Case cases[] = {
        {"stated length, 9 s left of 10", &tenSeconds, 16384, 0.1f, 9.0f, true},
        {"stated length, 12 s left of 10", &tenSeconds, 16384, 0.1f, 12.0f, false},
        {"stated length, 10.9 s left of 10", &tenSeconds, 16384, 0.1f, 10.9f, true},
        {"too little received", &tenSeconds, 16383, 0.1f, 0.0f, false},
        {"estimated length, in time", &unknownLength, 16384, 0.5f, float(estimated * 1.1 * 0.99), true},
        {"estimated length, too slow", &unknownLength, 16384, 0.5f, float(estimated * 1.1 * 1.01), false},
        {"no progress yet", &unknownLength, 16384, 0.0f, 0.0f, false},
        {"negative progress", &unknownLength, 16384, -1.0f, 0.0f, false},
        {"no bit rate", &soundWithoutRate, 16384, 0.5f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto download = std::make_shared<FakeDownload>(*c.movie);
        download->Receive(c.received);
        download->progress = c.progress;
        download->eta = c.eta;
        ObjectPtr<MovieTexture> texture = CreateOwnedObject<MovieTexture>();
        texture->InitStream(download);
        texture->AfterLoad(kAfterLoadDefault);
        EXPECT_EQ(texture->IsReadyToPlay(), c.ready);
        EXPECT_FALSE(download->locked);
    }

    // A stored movie is ready once loaded.
    ObjectPtr<MovieTexture> stored = MakeStored(EightFramesPerSecond(16, 16, 1));
    EXPECT_TRUE(stored->IsReadyToPlay());
}

// Stored form: the loop flag and padding, the sound's clip, the Ogg file
// with its count and padding; read in either byte order.
TEST_F(MovieTextureTest, ReadsAndWritesItsStoredForm)
{
    const std::vector<uint8_t> movie = EightFramesPerSecond(16, 16, 1);
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        StoredBytes stored(bigEndian);
        stored.String("intro").Bool(true).Align().Int(0).Int(0).Int(int32_t(movie.size()));
        for (const uint8_t byte : movie)
            stored.Byte(byte);
        stored.Align();
        ObjectPtr<MovieTexture> texture = CreateOwnedObject<MovieTexture>();
        EXPECT_EQ(ReadObject(*texture, stored.Get(), bigEndian), int(stored.Get().size()));
        EXPECT_EQ(texture->GetName(), "intro");
        EXPECT_TRUE(texture->GetLoop());
        texture->AfterLoad(kAfterLoadDefault);
        EXPECT_EQ(texture->GetDataWidth(), 16);
        EXPECT_TRUE(texture->IsReadyToPlay());
        if (!bigEndian)
        {
            EXPECT_EQ(WriteObject(*texture), stored.Get());
        }
    }
}

// The picture a script reads back is the movie's, without the spare row and
// column.
TEST_F(MovieTextureTest, ExtractsThePicture)
{
    ObjectPtr<MovieTexture> texture = MakeStored(EightFramesPerSecond(20, 10, 2));
    Image image(20, 10, kTexFormatARGB32);
    EXPECT_TRUE(texture->ExtractImage(image, 0));
    const uint8_t* pixel = image.GetImageData();
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);

    ObjectPtr<MovieTexture> empty = CreateOwnedObject<MovieTexture>();
    EXPECT_FALSE(empty->ExtractImage(image, 0));
}
} // namespace
