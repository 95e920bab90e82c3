#pragma once

#include "PlatformDependent/RuntimeLibraries/OpenALFunctions.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/ReusedSnapshot.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

class AudioListener;
class AudioSource;

// The game's sound settings (manager slot 3, stored in "mainData"): the
// global volume, the speed of sound and the Doppler factor, the enabled
// sources and listeners and their updates, and pausing all sound. The device
// itself is opened by the wiring (AudioDevice.h). Main thread only.
class AudioManager : public GlobalGameManager
{
    KORVA_SERIALIZED_CLASS(AudioManager, GlobalGameManager)
public:
    explicit AudioManager(ObjectCreationMode mode);
    ~AudioManager() override;

    // The current volume goes back to the stored one; the speed of sound and
    // the Doppler factor reach OpenAL.
    void AfterLoad(AfterLoadMode mode) override;

    // The first listener and every source follow their transforms: per frame
    // (Update) or in the fixed step (FixedUpdate), as each one's velocity
    // update mode says.
    void Update();
    void FixedUpdate();

    // The volume every source's gain is multiplied by; the stored volume is
    // not changed. A volume that is not finite is refused with an error.
    float GetVolume() const { return m_CurrentVolume; }
    void SetVolume(float volume);
    void ApplyVolume();

    // Two reasons hold the game's sound, each set on its own: the script's
    // pause (AudioListener.pause) and the player's (its window lost the
    // focus). Sound pauses when the first reason comes and resumes when the
    // last one goes; setting a reason that already holds changes nothing.
    // Pausing pauses every playing source and one-shot and stops the
    // streaming thread; resuming plays again what pausing paused, unless its
    // channel has closed meanwhile.
    void SetPause(bool paused);
    // The script's pause as the script set it.
    bool GetPause() const { return m_ScriptPaused; }
    void SetPlayerPause(bool paused);
    bool IsSoundPaused() const { return m_ScriptPaused || m_PlayerPaused; }

    void AddSource(InstanceID source);
    void RemoveSource(InstanceID source);
    // Appends the listener and updates it at once.
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    // The listener that drives OpenAL, or null.
    AudioListener* GetActiveListener() const { return m_Listeners.empty() ? nullptr : m_Listeners.front(); }

    // The stored settings. The stored volume is what the current volume goes
    // back to at load; the speed of sound and the Doppler factor reach
    // OpenAL at once.
    float GetStoredVolume() const { return m_Volume; }
    void SetStoredVolume(float volume);
    float GetSpeedOfSound() const { return m_SpeedOfSound; }
    void SetSpeedOfSound(float speed);
    float GetDopplerFactor() const { return m_DopplerFactor; }
    void SetDopplerFactor(float factor);

private:
    template <class Function> void ForEachSource(Function function);
    void ApplyPhysicalSettings();
    // Pauses or resumes the sound when the reasons, now set, call for it.
    void ApplyPause(bool wasPaused);
    void PauseSound();
    void ResumeSound();

    float m_Volume = 1.0f;
    float m_SpeedOfSound = 343.3f;
    float m_DopplerFactor = 0.0f;

    float m_CurrentVolume = 1.0f;
    bool m_ScriptPaused = false;
    bool m_PlayerPaused = false;
    std::set<InstanceID> m_Sources;
    // The sources an update walks: the set may change under the walk.
    ReusedSnapshot<AudioSource*> m_SourceWalk;
    // In the order they were enabled; the first one drives OpenAL.
    std::vector<AudioListener*> m_Listeners;
    // What pausing paused: the source name with the opening of the channel
    // that had it, since OpenAL hands a deleted name to the next source.
    std::set<std::pair<ALuint, uint64_t>> m_PausedSources;
};

AudioManager* GetAudioManager();
