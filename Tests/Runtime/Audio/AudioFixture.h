#pragma once

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Streaming/OpenALEnums.h"
#include "Tests/Support/Audio/LoopbackAudio.h"
#include "Tests/Support/GameCode/FakeGameClock.h"
#include "Tests/Support/ManagersInSlots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class GameObject;

// The engine's sound on a stereo 44.1 kHz loopback device, with the audio
// manager and the delayed calls in their slots and a game clock stepping
// 0.02 s. Game objects made through it are destroyed before the managers.
class AudioFixture : public ::testing::Test
{
protected:
    static constexpr int kRate = 44100;

    AudioFixture();
    ~AudioFixture() override;

    AudioManager& Manager() { return *GetAudioManager(); }
    // A game object with a transform at position.
    GameObject& MakeGameObject(const Vector3f& position = {0.0f, 0.0f, 0.0f});
    // A source on a new game object; it does not play on awake.
    AudioSource& MakeSource(AudioClip* clip = nullptr, const Vector3f& position = {0.0f, 0.0f, 0.0f});
    // A 16-bit mono clip of a 441 Hz tone.
    AudioClip& MakeToneClip(double seconds, int rate = 22050);
    // A clip holding a generated Ogg Vorbis tone.
    AudioClip& MakeOggClip(int channels, int rate, double seconds);

    // Mixes the next frames (stereo, interleaved).
    std::vector<int16_t> Render(int frames) { return m_Audio.Render(frames); }

    static float SourceFloat(ALuint source, ALenum param);
    static ALint SourceInt(ALuint source, ALenum param);

    LoopbackAudio m_Audio{kRate, 2};
    FakeGameClock m_Clock;

private:
    ManagersInSlots m_Managers;
    std::vector<Object*> m_Made;
};
