#pragma once

#include "Runtime/Audio/AudioMotion.h"
#include "Runtime/GameCode/Behaviour.h"

// Where the game is heard from: puts OpenAL's listener at its game object,
// with its velocity and orientation. While enabled on an active game object
// it is in the audio manager's listener list; the one enabled first drives
// OpenAL at every update, a later one sets it once, as it is enabled. The
// volume and pause scripts set through it are the audio manager's. Main
// thread only.
class AudioListener final : public Behaviour
{
    KORVA_SERIALIZED_CLASS(AudioListener, Behaviour)
public:
    explicit AudioListener(ObjectCreationMode mode);
    ~AudioListener() override;

    void AfterLoad(AfterLoadMode mode) override;

    // Called by the audio manager: the listener follows its transform when
    // its velocity update mode matches the step.
    void Update() override;
    void FixedUpdate() override;

    // What scripts see as the listener's volume and pause: the audio
    // manager's (a volume of 1 and no pause while there is none).
    static float GetScriptVolume();
    static void SetScriptVolume(float volume);
    static bool GetScriptPause();
    static void SetScriptPause(bool paused);

    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void UpdateListener();

    int m_VelocityUpdateMode = kAudioVelocityAuto;
    Vector3f m_RememberedPosition = {0.0f, 0.0f, 0.0f};
};
