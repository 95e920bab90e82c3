/*
 * Runs the managed web request suite in a child process, with a loopback HTTP server, a temporary
 * data folder and a loopback audio device around it. The test body builds these as locals,
 * publishes them through the s_ pointers, registers a response for each path and binds the helper
 * functions before the suite starts. Scripts then call the helpers to get addresses, read back
 * received headers, wait on the stalled connection and step the audio. The pointers are valid just
 * while the test body runs, so web requests are shut down and the pointers cleared before the
 * locals go.
 */
#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Audio/AudioChannel.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Streaming/WebStreamReader.h"
#include "Runtime/WebRequest/CurlWebRequest.h"
#include "Tests/Runtime/Export/GreetingsBundle.h"
#include "Tests/Runtime/Export/RecordingGraphicsScene.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/Audio/LoopbackAudio.h"
#include "Tests/Support/Audio/OggVorbisFixtures.h"
#include "Tests/Support/ImageFixtures/ImageFixtures.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"
#include "Tests/Support/MovieFixtures/MovieFixtures.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/WebArchiveWriter/WebArchiveWriter.h"
#include "Tests/Support/WebServer/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Web requests as scripts make and read them, against a server on the
// loopback and files in a data folder of the test's own
// (Tests/Runtime/Export/Scripts/WWWBindingTests.cs).
namespace
{
// Borrowed, not owned. The helpers are bound as plain functions that can't capture, so they reach
// the test body's locals through these.
LoopbackHttpServer* s_Server = nullptr;
TemporaryFolder* s_DataFolder = nullptr;
LoopbackAudio* s_Audio = nullptr;
// Holds back the body of "/stall" for good.
std::shared_ptr<Drip> s_Stall;

// Takes the length from the range, so zero bytes inside images, sounds and archives survive.
std::string ToBody(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Covers responses that need nothing but a body. "/slow" and "/stall" also need a drip and go to
// the server directly.
void Serve(const char* path, std::string body)
{
    ServedResponse response;
    response.body = std::move(body);
    s_Server->Serve(path, std::move(response));
}

MonoString* Url(MonoString* path)
{
    return NewManagedStringFromString(s_Server->GetUrl(ManagedStringToString(path)));
}

// The method of the last request for the path and a space, then its "X-"
// headers as "name=value;" in the order they came; null when none came.
MonoString* ReceivedCustomHeaders(MonoString* path)
{
    const std::string target = ManagedStringToString(path);
    const std::vector<ReceivedRequest> requests = s_Server->GetRequests();
    // Newest first, so a path requested twice reports its latest request.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
    {
        if (it->target != target)
            continue;
        std::string text = it->method + " ";
        for (const auto& [name, value] : it->headers)
        {
            // A search that may match at position 0 alone is a prefix test; it is case-sensitive,
            // so "x-a" is left out.
            if (name.rfind("X-", 0) == 0)
                text += name + "=" + value + ";";
        }
        // A POST with "X-A: 1" gives "POST X-A=1;". A GET without such headers still gives "GET "
        // and not null.
        return NewManagedStringFromString(text);
    }
    return nullptr;
}

ScriptingBool StalledRequestArrived()
{
    return ToScriptingBool(s_Server->WaitForRequest("/stall"));
}

// Asks the drip that was served with "/stall", so s_Stall has to be the same object the response
// holds.
ScriptingBool StalledConnectionClosed()
{
    return ToScriptingBool(s_Stall->WaitUntilClosed());
}

// "file://" and the path of a new file in the data folder.
MonoString* DataFileUrl(MonoString* name, MonoString* contents)
{
    const std::string path = s_DataFolder->WriteFile(ManagedStringToString(name), ManagedStringToString(contents));
    return NewManagedStringFromString("file://" + path);
}

// Steps movie sound first, then renders a fiftieth of a second, 960 at a rate of 48000, and
// measures the left side of that block.
float PlayFrame()
{
    UpdateAudioChannelMovies();
    return float(LeftLoudness(s_Audio->Render(s_Audio->GetRate() / 50)));
}

std::vector<uint8_t> TwoByTwoPNG()
{
    PNGFixture png;
    png.width = 2;
    png.height = 2;
    // Colour type 6 is RGBA, so 2 x 2 pixels need 16 samples, listed row by row.
    png.colorType = 6;
    // Red, green / blue, white; opaque.
    png.samples = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    return MakePNG(png);
}

std::vector<uint8_t> GreyJPEG()
{
    JPEGFixture jpeg;
    jpeg.width = 8;
    jpeg.height = 8;
    jpeg.components = 1;
    // 8 x 8 samples of one component are a single JPEG block; with one even grey, lossy coding has
    // no detail to lose.
    jpeg.samples.assign(64, 128);
    return MakeJPEG(jpeg);
}

// Half a second of a mono tone.
std::vector<uint8_t> ShortTone()
{
    // 22050 samples a second for 0.5 seconds make 11025 samples.
    OggToneFixture tone;
    tone.channels = 1;
    tone.rate = 22050;
    tone.seconds = 0.5;
    return MakeOggVorbis(tone);
}

// Four seconds of a stereo tone, for longer than the test listens.
std::vector<uint8_t> LongTone()
{
    // At a fiftieth of a second per PlayFrame call, four seconds last 200 calls.
    OggToneFixture tone;
    tone.seconds = 4.0;
    return MakeOggVorbis(tone);
}

std::vector<uint8_t> ShortMovie()
{
    MovieFixture movie;
    movie.width = 16;
    movie.height = 16;
    movie.frameCount = 4;
    return MakeMovie(movie);
}

std::vector<uint8_t> GreetingsArchive()
{
    WebArchiveWriter archive;
    archive.AddFile(kGreetingsBundleFile, WriteGreetingsFile());
    // Comes after AddFile, so that the bundle file counts among the files so far.
    archive.AddLevelAtFilesSoFar(1);
    return archive.Build();
}

TEST(UtilsBindings, WWWSuitePasses)
{
    RunInChildProcess(
        []
        {
            // Sound on the loopback device, so a downloaded clip can play.
            LoopbackAudio audio;
            ASSERT_TRUE(audio.IsOpen());
            s_Audio = &audio;
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            ManagersInSlots sound({{AudioManager::kClassID, kAudioManagerSlot}});
            ScriptScene::GetFileManager();
            const char* const suites[] = {"KorvaEngine.Tests.WWWBindings"};
            RecordingGraphicsScene graphics(suites);
            GetGraphicsCaps().hasS3TC = true;
            GetGraphicsCaps().maxTextureSize = 2048;

            TemporaryFolder data;
            // The base folder is global state that outlasts the temporary folder, so the old one
            // is kept and put back before the folder is destroyed.
            const std::string savedBase = GetBaseFolder();
            SetBaseFolder(data.GetPath());
            s_DataFolder = &data;
            LoopbackHttpServer server;
            s_Server = &server;

            // The length is explicit because a zero byte would end the string after "before": 6 +
            // 1 + 5 = 12 bytes.
            Serve("/text", std::string("before\0after", 12));
            // 0xC3 opens a two-byte UTF-8 sequence but 0x28 can't continue one, so the text is
            // malformed after "ab".
            Serve("/invalid", "ab\xC3\x28");
            // Without the length, the leading zero byte would make this body empty.
            Serve("/bytes", std::string("\x00\x01\xFE\xFF", 4));
            Serve("/echo", "posted");
            Serve("/png", ToBody(TwoByTwoPNG()));
            Serve("/jpeg", ToBody(GreyJPEG()));
            Serve("/movie.ogv", ToBody(ShortMovie()));
            Serve("/sounds/tone.ogg", ToBody(ShortTone()));
            Serve("/sounds/long-tone.ogg", ToBody(LongTone()));
            const std::vector<uint8_t> archive = GreetingsArchive();
            Serve("/bundle.korvaweb", ToBody(archive));
            // Keeps the first 40 bytes, so the archive breaks off early.
            Serve("/truncated.korvaweb", ToBody(std::vector<uint8_t>(archive.begin(), archive.begin() + 40)));
            std::shared_ptr<Drip> drip = std::make_shared<Drip>();
            ServedResponse slow;
            slow.body = "slow body";
            slow.drip = drip;
            server.Serve("/slow", slow);
            s_Stall = std::make_shared<Drip>();
            ServedResponse stall;
            stall.body = "never sent";
            stall.drip = s_Stall;
            server.Serve("/stall", stall);

            const ScriptTestFunction functions[] = {
                {"KorvaEngine.Tests.WWWBindings::Url", ToBindingFunction(&Url)},
                {"KorvaEngine.Tests.WWWBindings::ReceivedCustomHeaders", ToBindingFunction(&ReceivedCustomHeaders)},
                {"KorvaEngine.Tests.WWWBindings::DataFileUrl", ToBindingFunction(&DataFileUrl)},
                {"KorvaEngine.Tests.WWWBindings::PlayFrame", ToBindingFunction(&PlayFrame)},
                {"KorvaEngine.Tests.WWWBindings::StalledRequestArrived", ToBindingFunction(&StalledRequestArrived)},
                {"KorvaEngine.Tests.WWWBindings::StalledConnectionClosed", ToBindingFunction(&StalledConnectionClosed)},
            };
            AddScriptTestFunctions(functions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.WWWBindings");
            // What the suite made and kept, as a level change would clean
            // it up.
            std::vector<Object*> textures;
            // Objects are collected first and destroyed afterwards, so the search is over before
            // anything is removed.
            Object::FindAllDerivedObjectPointers(Texture::kClassID, &textures);
            Object::FindAllDerivedObjectPointers(AudioClip::kClassID, &textures);
            for (Object* texture : textures)
                DestroyObject(texture);

            // The slow body is let go, while the stalled one stays held back. Web requests shut
            // down while the server, a local of this body, still exists.
            drip->ReleaseAll();
            ShutdownWebRequests();
            s_Stall.reset();
            s_Server = nullptr;
            s_DataFolder = nullptr;
            s_Audio = nullptr;
            SetBaseFolder(savedBase);
        });
}
} // namespace
