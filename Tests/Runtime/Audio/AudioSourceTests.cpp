/*
 * Drives an AudioSource on the loopback device and compares what its getters return, what OpenAL
 * holds for its channel and how loud the mixed output is. Sound advances by the frames a test
 * renders, so playing times are exact and need no waiting. Tests that read OpenAL values call Play
 * first, because the OpenAL source belongs to an open channel. A channel whose clip has run out
 * stays open until the manager's next update.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Tests/Runtime/Audio/AudioFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
class AudioSourceTest : public AudioFixture
{
};

struct GainCase
{
    // Becomes part of the test's name, where googletest takes only letters, digits and
    // underscores, and it must differ from case to case.
    const char* what;
    float listenerVolume;
    float sourceVolume;
    bool ignoreListenerVolume;
    float expectedGain;
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second
// ::testing::Test beside the fixture's.
class AudioSourceGainTest : public AudioSourceTest, public ::testing::WithParamInterface<GainCase>
{
};

TEST_P(AudioSourceGainTest, TheGainIsTheVolumeTimesTheListenerVolumeWithinZeroAndOne)
{
    const GainCase& test = GetParam();
    AudioSource& source = MakeSource(&MakeToneClip(0.5));
    Manager().SetVolume(test.listenerVolume);
    source.SetVolume(test.sourceVolume);
    source.SetIgnoreListenerVolume(test.ignoreListenerVolume);
    source.Play();
    ASSERT_TRUE(source.GetChannel().IsOpen());
    EXPECT_FLOAT_EQ(SourceFloat(source.GetChannel().GetSource(), OpenALEnum::kGain), test.expectedGain);
    EXPECT_EQ(source.GetVolume(), test.sourceVolume) << "the stored volume is not clamped";
}

// The product is clamped, not its factors' stored values: 1.0 * 3.0 gives 3.0 and is heard at 1.0,
// and 1.0 * -1.0 is heard at 0. Ignoring the listener leaves its 0.5 out, so the gain stays 1.0.
INSTANTIATE_TEST_SUITE_P(Cases, AudioSourceGainTest,
                         ::testing::Values(GainCase{"HalfListener", 0.5f, 1.0f, false, 0.5f},
                                           GainCase{"IgnoredListener", 0.5f, 1.0f, true, 1.0f},
                                           GainCase{"LoudSource", 1.0f, 3.0f, false, 1.0f},
                                           GainCase{"Negative", 1.0f, -1.0f, false, 0.0f}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(AudioSourceTest, AOneShotIsScaledAndLivesOnAfterStopButNotAfterDeactivation)
{
    AudioSource& source = MakeSource(&MakeToneClip(1.0));
    Manager().SetVolume(1.0f);
    source.SetVolume(0.8f);
    source.Play();
    source.PlayOneShot(&MakeToneClip(1.0), 0.5f);
    ASSERT_EQ(source.GetOneShotCount(), 1u);
    std::vector<ALuint> oneShots;
    // The walk visits the source's own channel as well, so that one is left out by its address.
    source.ForEachOpenChannel(
        [&](AudioChannel& channel)
        {
            if (&channel != &source.GetChannel())
                oneShots.push_back(channel.GetSource());
        });
    ASSERT_EQ(oneShots.size(), 1u);
    // The scale 0.5 times the source's volume 0.8 times the listener's 1.0.
    EXPECT_FLOAT_EQ(SourceFloat(oneShots[0], OpenALEnum::kGain), 0.4f);
    EXPECT_EQ(SourceInt(oneShots[0], OpenALEnum::kSourceState), OpenALEnum::kPlaying);

    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(SourceInt(oneShots[0], OpenALEnum::kSourceState), OpenALEnum::kPlaying);
    // Like Stop, Pause acts on the source's own channel and leaves the one-shot running.
    source.Pause();
    EXPECT_EQ(SourceInt(oneShots[0], OpenALEnum::kSourceState), OpenALEnum::kPlaying);

    // Deactivation drops the one-shots at once, with no manager update in between.
    source.GetGameObject().Deactivate();
    EXPECT_EQ(source.GetOneShotCount(), 0u);
}

TEST_F(AudioSourceTest, PitchIsClampedToATenthToTen)
{
    AudioSource& source = MakeSource(&MakeToneClip(0.5));
    source.Play();
    // The first two values lie outside the range and end on its bounds, the third is kept. The
    // pitch is set during play and must reach OpenAL without an update. Only the first pair spells
    // out its type; the others take it from there.
    for (const auto& [asked, kept] : {std::pair{0.05f, 0.1f}, {20.0f, 10.0f}, {2.0f, 2.0f}})
    {
        source.SetPitch(asked);
        EXPECT_FLOAT_EQ(source.GetPitch(), kept) << asked;
        EXPECT_FLOAT_EQ(SourceFloat(source.GetChannel().GetSource(), OpenALEnum::kPitch), kept) << asked;
    }
}

// A static clip is heard, ends, and its channel closes at the next update;
// playing again opens it anew.
TEST_F(AudioSourceTest, AStaticClipPlaysToItsEndAndClosesAtTheNextUpdate)
{
    // 0.1 s is 4410 frames at the device's 44100 Hz. The first Render plays half of them, and the
    // second runs 2205 frames past the end.
    AudioSource& source = MakeSource(&MakeToneClip(0.1));
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_GT(LeftLoudness(Render(2205)), 0.1);
    Render(4410);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_TRUE(source.GetChannel().IsOpen());
    Manager().Update();
    EXPECT_FALSE(source.GetChannel().IsOpen());
    EXPECT_LT(LeftLoudness(Render(2205)), 1e-4);

    source.Play();
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(AudioSourceTest, ChangingToTheSameClipDoesNotInterrupt)
{
    AudioClip& clip = MakeToneClip(1.0);
    AudioSource& source = MakeSource(&clip);
    source.Play();
    const ALuint playing = source.GetChannel().GetSource();
    source.SetClip(&clip);
    EXPECT_EQ(source.GetChannel().GetSource(), playing);
    EXPECT_TRUE(source.IsPlaying());
    // Equal content does not make it the same clip: another object stops the sound.
    source.SetClip(&MakeToneClip(1.0));
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsAtTheNextUpdatePassOfDelayedCalls)
{
    GameObject& gameObject = MakeGameObject();
    // Built by hand because MakeSource turns play on awake off. The object is inactive while the
    // component is added, so the source has its clip by the time it is activated.
    gameObject.Deactivate();
    auto* source = static_cast<AudioSource*>(AddComponent(gameObject, AudioSource::kClassID).Value());
    source->SetClip(&MakeToneClip(1.0));
    gameObject.Activate();
    // Activation only queues the start; the delayed calls have to run before anything plays.
    EXPECT_FALSE(source->IsPlaying());
    GetDelayedCallManager()->Update(kDelayedCallUpdatePass);
    EXPECT_TRUE(source->IsPlaying());
}

// A value OpenAL would refuse is refused here first, with the setting named
// in the log, so that what is stored is what is heard.
TEST_F(AudioSourceTest, SettingsThatOpenALWouldRefuseAreRefusedAndChangeNothing)
{
    // NaN compares false with any bound, so a range check alone may let it through.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* message;
        float value;
        std::function<void(AudioSource&, float)> set;
    };
    AudioClip& oneShotClip = MakeToneClip(1.0);
    // Each entry makes one refused call and names the message it must log. The rolloff of -1 is
    // the one finite value here, refused for its sign.
    const Case cases[] = {
        {"AudioSource.pitch must be a finite number.", kNaN, [](AudioSource& s, float v) { s.SetPitch(v); }},
        {"AudioSource.volume must be a finite number.", kInfinity, [](AudioSource& s, float v) { s.SetVolume(v); }},
        {"AudioSource.minVolume must be a finite number.", kNaN, [](AudioSource& s, float v) { s.SetMinVolume(v); }},
        {"AudioSource.maxVolume must be a finite number.", -kInfinity,
         [](AudioSource& s, float v) { s.SetMaxVolume(v); }},
        {"AudioSource.rolloffFactor must be a finite number.", kNaN,
         [](AudioSource& s, float v) { s.SetRolloffFactor(v); }},
        {"AudioSource.rolloffFactor cannot be negative.", -1.0f,
         [](AudioSource& s, float v) { s.SetRolloffFactor(v); }},
        {"AudioSource.time must be a finite number.", kNaN, [](AudioSource& s, float v) { s.SetTime(v); }},
        {"The volume scale of AudioSource.PlayOneShot must be a finite number.", kNaN,
         [&](AudioSource& s, float v) { s.PlayOneShot(&oneShotClip, v); }},
        {"AudioListener.volume must be a finite number.", kNaN,
         [](AudioSource&, float v) { AudioListener::SetScriptVolume(v); }},
    };
    AudioSource& source = MakeSource(&MakeToneClip(1.0));
    // The settings are tried on an open channel, at a time other than 0, so that a restart or a
    // seek would show. Nothing is rendered in the loop, so the time has to stand still.
    source.Play();
    source.SetTime(0.25f);
    const ALuint played = source.GetChannel().GetSource();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // A new capture for each case, so that a message logged by an earlier one cannot satisfy
        // this check.
        LogCapture log;
        c.set(source, c.value);
        EXPECT_TRUE(log.Contains(c.message)) << log.GetText();
        // All settings are checked after every case, not just the one that was tried. The cases
        // share one source, so a value that slipped through would also fail the cases after it.
        EXPECT_EQ(source.GetPitch(), 1.0f);
        EXPECT_EQ(source.GetVolume(), 1.0f);
        EXPECT_EQ(source.GetMinVolume(), 0.0f);
        EXPECT_EQ(source.GetMaxVolume(), 1.0f);
        EXPECT_FLOAT_EQ(source.GetRolloffFactor(), 0.1f);
        EXPECT_EQ(Manager().GetVolume(), 1.0f);
        EXPECT_EQ(SourceFloat(played, OpenALEnum::kPitch), 1.0f);
        EXPECT_EQ(SourceFloat(played, OpenALEnum::kGain), 1.0f);
        EXPECT_FLOAT_EQ(SourceFloat(played, OpenALEnum::kRolloffFactor), 0.1f);
        EXPECT_NEAR(source.GetTime(), 0.25f, 1e-4f);
        EXPECT_EQ(source.GetOneShotCount(), 0u);
    }
}

TEST_F(AudioSourceTest, TheTimeOfAStaticClipIsItsSampleOffset)
{
    AudioSource& source = MakeSource(&MakeToneClip(1.0, 22050));
    source.Play();
    source.SetTime(0.5f);
    EXPECT_NEAR(source.GetTime(), 0.5f, 1e-4f);
    // An offset beyond what the sample offset holds is past the end too.
    source.SetTime(1e30f);
    // 1e30 is finite and so gets past the check for NaN and infinity, yet it is refused as well
    // and the earlier position stays.
    EXPECT_NEAR(source.GetTime(), 0.5f, 1e-4f);
    // 4410 frames at 44100 Hz are 0.1 s, or 2205 samples of this 22050 Hz clip: the offset goes
    // from 11025 to 13230, which is 0.6 s.
    Render(4410);
    EXPECT_NEAR(source.GetTime(), 0.6f, 1e-3f);
}

// A null clip is valid input for both Play and PlayOneShot: no one-shot is added, and the time
// reads 0.
TEST_F(AudioSourceTest, WithoutAClipNothingPlays)
{
    AudioSource& source = MakeSource(nullptr);
    source.Play();
    source.PlayOneShot(nullptr, 1.0f);
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.GetOneShotCount(), 0u);
    EXPECT_EQ(source.GetTime(), 0.0f);
}
} // namespace
