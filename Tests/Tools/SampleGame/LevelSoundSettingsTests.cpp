// The audio settings of the scene text as a player hears them: the level
// builder writes them into "mainData", the audio manager is loaded from there
// with OpenAL's loopback device open, and a source moving straight at the
// listener is heard at the pitch the Doppler shift gives it.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Objects/PPtr.h"
#include "Tests/Support/Audio/LoopbackAudio.h"
#include "Tests/Support/GameCode/FakeGameClock.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace
{
constexpr int kRate = 44100;
constexpr double kToneHz = 441.0;
constexpr float kFrameSeconds = 0.02f;
constexpr int kSamplesPerFrame = 882;
// Towards the listener at the origin: a tenth of the speed of sound in air.
constexpr float kApproachSpeed = 34.33f;

// The built "mainData" of a level with the settings lines, or empty when the
// builder refused them.
std::vector<uint8_t> BuildMainData(const TemporaryFolder& folder, const std::string& settings)
{
    const std::string scene = folder.WriteFile("scene.txt", settings + "object Ground\n");
    const std::string mainData = folder.GetPath() + "/mainData";
    const std::string command =
        "'" KORVA_SAMPLE_BUILDER "' '" + scene + "' '" + mainData + "' lib/Game.dll >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream file(mainData, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The audio manager of the file, loaded alone, as the player loads it into
// its slot; the caller destroys it.
AudioManager* LoadAudioManager(const std::vector<uint8_t>& mainData)
{
    InstalledFileManager files;
    if (!files.AddMemoryFile("mainData", mainData.data(), int(mainData.size())))
        return nullptr;
    const InstanceID id = files.PathAndLocalIDToInstanceID("mainData", kAudioManagerSlot + 1);
    AudioManager* manager = PPtr<AudioManager>(id).Dereference();
    if (manager != nullptr)
        files.ForgetObject(id, 0);
    return manager;
}

AudioClip& MakeLoopingTone(double seconds)
{
    constexpr int kClipRate = 22050;
    std::vector<int16_t> samples(size_t(std::lround(seconds * kClipRate)));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(16000.0 * std::sin(2.0 * std::numbers::pi * kToneHz * double(i) / kClipRate));
    auto* clip = CreateObject<AudioClip>();
    EXPECT_TRUE(clip->InitFromPCM(AudioClip::kFormatMono16, kClipRate, reinterpret_cast<const uint8_t*>(samples.data()),
                                  samples.size() * sizeof(int16_t)));
    return *clip;
}

struct Heard
{
    double hz = 0.0;
    double loudness = 0.0;
};

// A second of a source coming straight at the listener, after a few frames
// to settle: its pitch by the rising zero crossings of the left channel.
Heard HearApproachingSource(LoopbackAudio& audio)
{
    AudioClip& clip = MakeLoopingTone(2.0);
    GameObject& gameObject = *MakeGameObjectWithTransform("Horn");
    Transform& transform = *gameObject.GetComponent<Transform>();
    transform.SetPosition({0.0f, 0.0f, 60.0f});
    auto& source = *static_cast<AudioSource*>(AddComponent(gameObject, AudioSource::kClassID).Value());
    source.SetClip(&clip);
    source.SetLoop(true);
    source.Play();

    constexpr int kSettlingFrames = 5;
    constexpr int kHeardFrames = 50;
    std::vector<int16_t> heard;
    for (int frame = 0; frame < kSettlingFrames + kHeardFrames; ++frame)
    {
        Vector3f position = transform.GetPosition();
        position.z -= kApproachSpeed * kFrameSeconds;
        transform.SetPosition(position);
        GetAudioManager()->Update();
        const std::vector<int16_t> mixed = audio.Render(kSamplesPerFrame);
        if (frame >= kSettlingFrames)
            heard.insert(heard.end(), mixed.begin(), mixed.end());
    }
    int rises = 0;
    for (size_t i = 2; i < heard.size(); i += 2)
        rises += heard[i - 2] < 0 && heard[i] >= 0 ? 1 : 0;
    const Heard result{rises / (double(heard.size() / 2) / kRate), LeftLoudness(heard)};
    DestroyObject(&gameObject);
    DestroyObject(&clip);
    return result;
}

TEST(LevelSoundSettingsTest, ABuiltLevelIsHeardWithItsVolumeSpeedOfSoundAndDopplerFactor)
{
    struct Case
    {
        const char* settings;
        double expectedHz;
        // Of the loudness without settings.
        double expectedLoudness;
    };
    // Each level takes a run of the builder: a few cases say it all.
    const Case cases[] = {
        {"", kToneHz, 1.0},
        {"dopplerFactor 1\n", kToneHz * 343.3 / (343.3 - kApproachSpeed), 1.0},
        {"audioVolume 0.5\nspeedOfSound 240\ndopplerFactor 2\n", kToneHz * 240.0 / (240.0 - 2.0 * kApproachSpeed), 0.5},
    };
    LoopbackAudio audio(kRate, 2);
    ASSERT_TRUE(audio.IsOpen());
    FakeGameClock clock;
    clock.SetDeltaTime(kFrameSeconds);
    const TemporaryFolder folder;
    double plainLoudness = 0.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        const std::vector<uint8_t> mainData = BuildMainData(folder, c.settings);
        ASSERT_FALSE(mainData.empty());
        AudioManager* manager = LoadAudioManager(mainData);
        ASSERT_NE(manager, nullptr);
        GetManagerTable().managers[kAudioManagerSlot] = manager;
        const Heard heard = HearApproachingSource(audio);
        GetManagerTable().managers[kAudioManagerSlot] = nullptr;
        DestroyObject(manager);

        EXPECT_NEAR(heard.hz, c.expectedHz, c.expectedHz * 0.005);
        if (plainLoudness == 0.0)
            plainLoudness = heard.loudness;
        EXPECT_NEAR(heard.loudness / plainLoudness, c.expectedLoudness, 0.02);
    }
}
} // namespace
