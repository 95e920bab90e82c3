/*
 * Keeps the game-wide sound state and passes it on to OpenAL, the sources and the first listener.
 * Sources are registered by instance ID and listeners by pointer; Update and FixedUpdate run the
 * active listener and then the sources through ForEachSource, which volume changes and pausing use
 * too. The two pause flags are combined in IsSoundPaused, and ApplyPause acts only when that
 * combined state changes. PauseSound records what it paused, and ResumeSound starts just those
 * channels again.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/AudioChannel.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSettingChecks.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Streaming/AudioDevice.h"
#include "Runtime/Audio/Streaming/AudioStreamThread.h"
#include "Runtime/Audio/Streaming/OpenALEnums.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/SerializedClass.h"

#include <algorithm>

KORVA_IMPLEMENT_CLASS(AudioManager);

template <class TransferFunction> void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_SpeedOfSound, "m_SpeedOfSound");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
}
KORVA_IMPLEMENT_TRANSFER(AudioManager);

// Over the registered sources as they are now: a source's call may change
// the set.
template <class Function> void AudioManager::ForEachSource(Function function)
{
    ReusedSnapshot<AudioSource*>::Walk walk(m_SourceWalk);
    for (const InstanceID id : m_Sources)
    {
        // An ID that no longer leads to a source is skipped. The calls start only after this loop,
        // so a source that adds or removes one cannot upset the iteration over the set; one added
        // meanwhile waits for the next walk.
        if (AudioSource* source = PPtr<AudioSource>(id).Dereference())
            walk.Items().push_back(source);
    }
    for (AudioSource* source : walk.Items())
        function(*source);
}

AudioManager::AudioManager(ObjectCreationMode mode)
    : Super(mode)
{
    if (!CanCallOpenAL())
        return;
    // Clips ask for the Vorbis format as they load: while it is 0, a compressed Ogg Vorbis clip is
    // streamed instead of getting a static buffer.
    AudioClip::DetectVorbisExtension();
    const float position[3] = {0.0f, 0.0f, 0.0f};
    const float orientation[6] = {0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f};
    OpenALAPI::alListenerfv(OpenALEnum::kPosition, position);
    OpenALAPI::alListenerfv(OpenALEnum::kVelocity, position);
    OpenALAPI::alListenerfv(OpenALEnum::kOrientation, orientation);
    ApplyPhysicalSettings();
    OpenALAPI::alDistanceModel(OpenALEnum::kInverseDistanceClamped);
}

AudioManager::~AudioManager() = default;

void AudioManager::ApplyPhysicalSettings()
{
    if (!CanCallOpenAL())
        return;
    // The function pointer is null where the OpenAL library does not offer it. The Doppler effect
    // is then switched off with a factor of 0, whatever factor is stored.
    if (OpenALAPI::alSpeedOfSound != nullptr)
    {
        OpenALAPI::alSpeedOfSound(m_SpeedOfSound);
        OpenALAPI::alDopplerFactor(m_DopplerFactor);
    }
    else
        OpenALAPI::alDopplerFactor(0.0f);
}

void AudioManager::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    m_CurrentVolume = m_Volume;
    ApplyPhysicalSettings();
    ApplyVolume();
}

void AudioManager::Update()
{
    if (AudioListener* listener = GetActiveListener())
        listener->Update();
    ForEachSource([](AudioSource& source) { source.Update(); });
}

void AudioManager::FixedUpdate()
{
    if (AudioListener* listener = GetActiveListener())
        listener->FixedUpdate();
    ForEachSource([](AudioSource& source) { source.FixedUpdate(); });
}

void AudioManager::SetVolume(float volume)
{
    if (!IsFiniteAudioSetting(volume, "AudioListener.volume", this))
        return;
    m_CurrentVolume = volume;
    ApplyVolume();
}

void AudioManager::SetStoredVolume(float volume)
{
    // The volume heard now stays as it is; AfterLoad is what copies the stored one into it.
    m_Volume = volume;
    SetDirty();
}

void AudioManager::SetSpeedOfSound(float speed)
{
    m_SpeedOfSound = speed;
    SetDirty();
    ApplyPhysicalSettings();
}

void AudioManager::SetDopplerFactor(float factor)
{
    m_DopplerFactor = factor;
    SetDirty();
    ApplyPhysicalSettings();
}

void AudioManager::ApplyVolume()
{
    ForEachSource([](AudioSource& source) { source.ApplyGains(); });
}

void AudioManager::SetPause(bool paused)
{
    // The combined state is taken before the flag changes, so ApplyPause can compare. If the
    // script pauses and then the player does, the second call goes from paused to paused and does
    // nothing; clearing the script's flag still leaves the sound paused, and clearing the player's
    // resumes it.
    const bool wasPaused = IsSoundPaused();
    m_ScriptPaused = paused;
    ApplyPause(wasPaused);
}

void AudioManager::SetPlayerPause(bool paused)
{
    const bool wasPaused = IsSoundPaused();
    m_PlayerPaused = paused;
    ApplyPause(wasPaused);
}

void AudioManager::ApplyPause(bool wasPaused)
{
    // A pause on top of a pause would find nothing playing and forget what
    // the first one paused.
    if (IsSoundPaused() == wasPaused || !CanCallOpenAL())
        return;
    if (IsSoundPaused())
        PauseSound();
    else
        ResumeSound();
}

void AudioManager::PauseSound()
{
    m_PausedSources.clear();
    ForEachSource(
        [this](AudioSource& source)
        {
            source.ForEachOpenChannel(
                [this](AudioChannel& channel)
                {
                    ALint state = 0;
                    OpenALAPI::alGetSourcei(channel.GetSource(), OpenALEnum::kSourceState, &state);
                    // A channel that is stopped, or was paused on its own, is not recorded, so
                    // resuming does not start it.
                    if (state != OpenALEnum::kPlaying)
                        return;
                    m_PausedSources.insert({channel.GetSource(), channel.GetOpenSerial()});
                    OpenALAPI::alSourcePause(channel.GetSource());
                });
        });
    OpenALAPI::alListenerf(OpenALEnum::kGain, 0.0f);
    if (ALCcontext* context = GetAudioContext())
        OpenALAPI::alcSuspendContext(context);
    // The streaming thread would otherwise go on refilling queues that nobody hears; ResumeSound
    // lets it run again as its last step.
    SetAudioStreamThreadStopped(true);
}

void AudioManager::ResumeSound()
{
    for (const auto& [source, openSerial] : m_PausedSources)
    {
        // The serial guards against a reused name. If source 7 was paused with serial 40, then
        // closed and handed to a channel with serial 41, the pair 7 and 40 no longer matches and
        // the new channel is left alone.
        if (IsAudioChannelStillOpen(openSerial, source))
            OpenALAPI::alSourcePlay(source);
    }
    m_PausedSources.clear();
    if (ALCcontext* context = GetAudioContext())
        OpenALAPI::alcProcessContext(context);
    OpenALAPI::alListenerf(OpenALEnum::kGain, 1.0f);
    SetAudioStreamThreadStopped(false);
}

void AudioManager::AddSource(InstanceID source)
{
    m_Sources.insert(source);
}

void AudioManager::RemoveSource(InstanceID source)
{
    m_Sources.erase(source);
}

void AudioManager::AddListener(AudioListener& listener)
{
    // A listener already in the list keeps its place, so enabling it again does not change which
    // one is active.
    if (std::find(m_Listeners.begin(), m_Listeners.end(), &listener) == m_Listeners.end())
        m_Listeners.push_back(&listener);
    listener.Update();
}

void AudioManager::RemoveListener(AudioListener& listener)
{
    // When the first listener leaves, the next in line becomes the active one and takes over at
    // the manager's next update.
    std::erase(m_Listeners, &listener);
}

// Callers have to allow for null, as the listener's functions do, since there may be no manager
// yet.
AudioManager* GetAudioManager()
{
    return ObjectCast<AudioManager>(GetManager(kAudioManagerSlot));
}
