#pragma once

#include "Runtime/Audio/AudioChannel.h"
#include "Runtime/Audio/AudioMotion.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

#include <memory>
#include <vector>

class AudioClip;

// Plays sound at its game object's position: its clip on one channel, and
// any number of one-shots on channels of their own that live until their
// sound ends. While enabled on an active game object it is registered with
// the audio manager, which moves it and applies the listener volume. Main
// thread only.
class AudioSource final : public Behaviour
{
    KORVA_SERIALIZED_CLASS(AudioSource, Behaviour)
public:
    static constexpr float kMinPitch = 0.1f;
    static constexpr float kMaxPitch = 10.0f;

    explicit AudioSource(ObjectCreationMode mode);
    // Stops the clip and every one-shot.
    ~AudioSource() override;

    void CheckConsistency() override;
    void AfterLoad(AfterLoadMode mode) override;
    void Deactivate(ActivationMode mode) override;

    void Play();
    void Stop();
    void Pause();
    bool IsPlaying() const;
    // Plays the clip once beside whatever else plays, scaled by volumeScale;
    // nothing when the clip cannot play or the scale is not finite.
    void PlayOneShot(AudioClip* clip, float volumeScale);

    AudioClip* GetClip() const;
    // Stops the clip's channel when the clip changes; one-shots go on.
    void SetClip(AudioClip* clip);

    // The setters refuse a value that is not finite, with an error, and
    // keep the one they have.
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    // Clamped to [0.1, 10].
    void SetPitch(float pitch);
    float GetMinVolume() const { return m_MinVolume; }
    void SetMinVolume(float volume);
    float GetMaxVolume() const { return m_MaxVolume; }
    void SetMaxVolume(float volume);
    float GetRolloffFactor() const { return m_RolloffFactor; }
    // A negative factor is refused too.
    void SetRolloffFactor(float factor);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop);
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool playOnAwake);
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

    // Seconds into the clip that is heard now; 0 when nothing is open.
    float GetTime();
    void SetTime(float seconds);

    // The gains again, after the listener volume changed.
    void ApplyGains();
    // Called by the audio manager: the source and its one-shots follow the
    // transform when the velocity update mode matches the step.
    void Update() override;
    void FixedUpdate() override;

    // The clip channel (when open) and every open one-shot channel.
    template <class Function> void ForEachOpenChannel(Function function)
    {
        if (m_Channel.IsOpen())
            function(m_Channel);
        for (const std::unique_ptr<OneShot>& oneShot : m_OneShots)
        {
            if (oneShot->channel.IsOpen())
                function(oneShot->channel);
        }
    }
    const AudioChannel& GetChannel() const { return m_Channel; }
    size_t GetOneShotCount() const { return m_OneShots.size(); }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    struct OneShot
    {
        float volumeScale = 1.0f;
        AudioChannel channel;
        InstanceID clip = 0;
    };

    static void PlayOnAwake(Object* object, void* userData);
    // The gain rule: times the listener volume unless ignored, within 0..1.
    float Gain(float volume) const;
    void ApplySettings(AudioChannel& channel, float volume, bool loop);
    void UpdatePositionAndVelocity();
    void SetPosition(AudioChannel& channel) const;
    void DeleteOneShots();

    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.0f;
    float m_Pitch = 1.0f;
    float m_MinVolume = 0.0f;
    float m_MaxVolume = 1.0f;
    float m_RolloffFactor = 0.1f;
    bool m_Loop = false;

    bool m_IgnoreListenerVolume = false;
    int m_VelocityUpdateMode = kAudioVelocityAuto;
    Vector3f m_RememberedPosition = {0.0f, 0.0f, 0.0f};
    AudioChannel m_Channel;
    std::vector<std::unique_ptr<OneShot>> m_OneShots;
};
