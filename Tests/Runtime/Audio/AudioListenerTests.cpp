#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/Streaming/AudioStreamThread.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/Audio/AudioFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class AudioListenerTest : public AudioFixture
{
protected:
    AudioListener& MakeListener(const Vector3f& position)
    {
        GameObject& gameObject = MakeGameObject(position);
        return *static_cast<AudioListener*>(AddComponent(gameObject, AudioListener::kClassID).Value());
    }
    static Vector3f ListenerVector(ALenum param)
    {
        float values[3] = {-1.0f, -1.0f, -1.0f};
        OpenALAPI::alGetListenerfv(param, values);
        return {values[0], values[1], values[2]};
    }
    static void Move(Component& component, const Vector3f& position)
    {
        component.GetGameObject().GetComponent<Transform>()->SetPosition(position);
    }
};

TEST_F(AudioListenerTest, OpenALHearsFromTheListenerWithZTheOtherWay)
{
    AudioListener& listener = MakeListener({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(ListenerVector(OpenALEnum::kPosition), (Vector3f{1.0f, 2.0f, -3.0f}));
    float orientation[6] = {};
    OpenALAPI::alGetListenerfv(OpenALEnum::kOrientation, orientation);
    EXPECT_NEAR(orientation[2], -1.0f, 1e-6f) << "looking along the engine's z";
    EXPECT_NEAR(orientation[4], 1.0f, 1e-6f) << "up is y";

    // 0.1 units in a 0.02 s step is 5 units per second, z the other way.
    Move(listener, {1.0f, 2.0f, 3.1f});
    Manager().Update();
    const Vector3f velocity = ListenerVector(OpenALEnum::kVelocity);
    EXPECT_NEAR(velocity.z, -5.0f, 1e-3f);
    // 30 units within a step is a jump, not a speed.
    Move(listener, {31.0f, 2.0f, 3.1f});
    Manager().Update();
    EXPECT_EQ(ListenerVector(OpenALEnum::kVelocity), (Vector3f{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(ListenerVector(OpenALEnum::kPosition), (Vector3f{31.0f, 2.0f, -3.1f}));
}

TEST_F(AudioListenerTest, TheListenerEnabledFirstDrivesOpenALUntilItIsDisabled)
{
    AudioListener& first = MakeListener({1.0f, 0.0f, 0.0f});
    AudioListener& second = MakeListener({2.0f, 0.0f, 0.0f});
    // The second set OpenAL once, as it was enabled.
    EXPECT_EQ(ListenerVector(OpenALEnum::kPosition).x, 2.0f);
    Manager().Update();
    EXPECT_EQ(ListenerVector(OpenALEnum::kPosition).x, 1.0f);
    Move(second, {5.0f, 0.0f, 0.0f});
    Manager().Update();
    EXPECT_EQ(ListenerVector(OpenALEnum::kPosition).x, 1.0f);

    first.SetEnabled(false);
    Manager().Update();
    EXPECT_EQ(ListenerVector(OpenALEnum::kPosition).x, 5.0f);
}

// Under a rigid body the listener follows its transform in the fixed step
// only; a mode set by a script holds whatever the hierarchy holds.
TEST_F(AudioListenerTest, TheVelocityUpdateModeFollowsTheHierarchyOrTheScript)
{
    GameObject& body = MakeGameObject();
    ASSERT_TRUE(AddComponent(body, Rigidbody::kClassID).Ok());
    AudioListener& listener = MakeListener({0.0f, 0.0f, 0.0f});
    listener.GetGameObject().GetComponent<Transform>()->SetParent(body.GetComponent<Transform>());
    listener.SetVelocityUpdateMode(kAudioVelocityAuto);

    Move(listener, {3.0f, 0.0f, 0.0f});
    Manager().Update();
    EXPECT_EQ(ListenerVector(OpenALEnum::kPosition).x, 0.0f);
    Manager().FixedUpdate();
    EXPECT_EQ(ListenerVector(OpenALEnum::kPosition).x, 3.0f);
    EXPECT_EQ(listener.GetVelocityUpdateMode(), kAudioVelocityFixed);

    listener.SetVelocityUpdateMode(kAudioVelocityDynamic);
    Move(listener, {4.0f, 0.0f, 0.0f});
    Manager().FixedUpdate();
    EXPECT_EQ(ListenerVector(OpenALEnum::kPosition).x, 3.0f);
    Manager().Update();
    EXPECT_EQ(ListenerVector(OpenALEnum::kPosition).x, 4.0f);
}

// Setting the volume changes the current volume only; loading the manager
// again goes back to the stored one.
TEST_F(AudioListenerTest, TheListenerVolumeIsTheManagersCurrentVolume)
{
    AudioSource& source = MakeSource(&MakeToneClip(0.5));
    source.Play();
    Manager().SetVolume(0.25f);
    EXPECT_FLOAT_EQ(SourceFloat(source.GetChannel().GetSource(), OpenALEnum::kGain), 0.25f);
    Manager().AfterLoad(kAfterLoadFromFile);
    EXPECT_FLOAT_EQ(Manager().GetVolume(), 1.0f);
    EXPECT_FLOAT_EQ(SourceFloat(source.GetChannel().GetSource(), OpenALEnum::kGain), 1.0f);
}

TEST_F(AudioListenerTest, PauseHoldsEverySoundAndTheStreamThreadUntilResume)
{
    AudioSource& tone = MakeSource(&MakeToneClip(2.0));
    AudioSource& stream = MakeSource(&MakeOggClip(2, 44100, 2.0));
    SetAudioStreamThreadStopped(false);
    tone.Play();
    tone.PlayOneShot(&MakeToneClip(2.0), 1.0f);
    stream.Play();
    EXPECT_TRUE(IsAudioStreamThreadRunning());

    Manager().SetPause(true);
    EXPECT_FALSE(IsAudioStreamThreadRunning());
    std::vector<ALuint> sources;
    tone.ForEachOpenChannel([&](AudioChannel& channel) { sources.push_back(channel.GetSource()); });
    sources.push_back(stream.GetChannel().GetSource());
    ASSERT_EQ(sources.size(), 3u);
    for (ALuint source : sources)
        EXPECT_EQ(SourceInt(source, OpenALEnum::kSourceState), OpenALEnum::kPaused);

    Manager().SetPause(false);
    EXPECT_TRUE(IsAudioStreamThreadRunning());
    for (ALuint source : sources)
        EXPECT_EQ(SourceInt(source, OpenALEnum::kSourceState), OpenALEnum::kPlaying);
    SetAudioStreamThreadStopped(true);
}

// OpenAL hands a deleted source's name to the next source: a sound stopped
// while paused must not bring an unrelated one to life at resume.
TEST_F(AudioListenerTest, ResumeSkipsASoundStoppedWhilePaused)
{
    AudioClip& clip = MakeToneClip(1.0);
    AudioSource& paused = MakeSource(&clip);
    paused.Play();
    const ALuint name = paused.GetChannel().GetSource();
    Manager().SetPause(true);
    paused.Stop();
    AudioChannel waiting;
    ASSERT_TRUE(waiting.Open(&clip, false));
    // OpenAL Soft gives out the lowest free name, so the fault would show.
    ASSERT_EQ(waiting.GetSource(), name);
    Manager().SetPause(false);
    EXPECT_EQ(SourceInt(waiting.GetSource(), OpenALEnum::kSourceState), OpenALEnum::kInitial);
    waiting.Close();
}

// The script's pause and the player's (the window lost the focus) are two
// reasons for one paused device: the sound is heard again once neither holds
// it, and the script reads back what it set, whatever the focus did.
TEST_F(AudioListenerTest, SoundComesBackOnceNeitherPauseHoldsIt)
{
    enum class Reason
    {
        kScript,
        kFocus,
    };
    struct Step
    {
        Reason reason;
        bool paused;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a pause menu pausing every frame",
         {{Reason::kScript, true}, {Reason::kScript, true}, {Reason::kScript, false}}},
        {"the focus goes and comes back under the script's pause",
         {{Reason::kScript, true}, {Reason::kFocus, true}, {Reason::kFocus, false}, {Reason::kScript, false}}},
        {"the script pauses and resumes while the focus is away",
         {{Reason::kFocus, true}, {Reason::kScript, true}, {Reason::kScript, false}, {Reason::kFocus, false}}},
        {"the script resumes while the focus is away",
         {{Reason::kScript, true}, {Reason::kFocus, true}, {Reason::kScript, false}, {Reason::kFocus, false}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioSource& source = MakeSource(&MakeToneClip(1.0));
        source.SetLoop(true);
        source.Play();
        bool scriptPaused = false;
        bool focusPaused = false;
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            const Step& step = c.steps[i];
            if (step.reason == Reason::kScript)
            {
                AudioListener::SetScriptPause(step.paused);
                scriptPaused = step.paused;
            }
            else
            {
                Manager().SetPlayerPause(step.paused);
                focusPaused = step.paused;
            }
            const bool heard = !scriptPaused && !focusPaused;
            EXPECT_EQ(AudioListener::GetScriptPause(), scriptPaused) << "step " << i;
            EXPECT_EQ(source.IsPlaying(), heard) << "step " << i;
            EXPECT_EQ(LeftLoudness(Render(2205)) > 0.05, heard) << "step " << i;
        }
        source.Stop();
    }
}
} // namespace
