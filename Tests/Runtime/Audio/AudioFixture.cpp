/*
 * Builds the clips, game objects and sources the audio tests play, and reads values of OpenAL
 * sources back for them. Clips are recorded at the front of m_Made and game objects at the back.
 * The destructor walks the list from the back, so a source goes before the clip it plays.
 */
#include "Tests/Runtime/Audio/AudioFixture.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Tests/Support/Audio/OggVorbisFixtures.h"
#include "Tests/Support/SceneTestSupport.h"

#include <cmath>
#include <numbers>

AudioFixture::AudioFixture()
    : m_Managers({{AudioManager::kClassID, kAudioManagerSlot}, {DelayedCallManager::kClassID, kDelayedCallManagerSlot}})
{
    m_Clock.SetDeltaTime(0.02f);
}

AudioFixture::~AudioFixture()
{
    // Runs before the members are destroyed, so the managers are still in their slots. A test must
    // not destroy a recorded object itself, or it would be destroyed twice here.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
        DestroyObject(*it);
}

GameObject& AudioFixture::MakeGameObject(const Vector3f& position)
{
    GameObject* gameObject = MakeGameObjectWithTransform("sound");
    gameObject->GetComponent<Transform>()->SetPosition(position);
    m_Made.push_back(gameObject);
    return *gameObject;
}

AudioSource& AudioFixture::MakeSource(AudioClip* clip, const Vector3f& position)
{
    GameObject& gameObject = MakeGameObject(position);
    auto* source = static_cast<AudioSource*>(AddComponent(gameObject, AudioSource::kClassID).Value());
    source->SetPlayOnAwake(false);
    source->SetClip(clip);
    return *source;
}

AudioClip& AudioFixture::MakeToneClip(double seconds, int rate)
{
    std::vector<int16_t> samples(size_t(std::lround(seconds * rate)));
    // The peak of 16000 is about half the 16-bit range. At 22050 Hz one period is exactly 50
    // samples.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(16000.0 * std::sin(2.0 * std::numbers::pi * 441.0 * double(i) / rate));
    auto* clip = CreateObject<AudioClip>();
    m_Made.insert(m_Made.begin(), clip);
    EXPECT_TRUE(clip->InitFromPCM(AudioClip::kFormatMono16, rate, reinterpret_cast<const uint8_t*>(samples.data()),
                                  samples.size() * 2));
    return *clip;
}

AudioClip& AudioFixture::MakeOggClip(int channels, int rate, double seconds)
{
    const std::vector<uint8_t> ogg = MakeOggVorbis({channels, rate, seconds, 441.0, 0.5f});
    auto* clip = CreateObject<AudioClip>();
    m_Made.insert(m_Made.begin(), clip);
    EXPECT_TRUE(clip->InitFromOggVorbis(ogg.data(), ogg.size()));
    return *clip;
}

float AudioFixture::SourceFloat(ALuint source, ALenum param)
{
    // A failed OpenAL query writes nothing, so -1 comes back, which no valid gain or pitch equals.
    ALfloat value = -1.0f;
    OpenALAPI::alGetSourcef(source, param, &value);
    return value;
}

ALint AudioFixture::SourceInt(ALuint source, ALenum param)
{
    ALint value = -1;
    OpenALAPI::alGetSourcei(source, param, &value);
    return value;
}
