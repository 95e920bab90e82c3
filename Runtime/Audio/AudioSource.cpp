/*
 * Plays a clip channel and a list of one-shot channels through OpenAL. Play and PlayOneShot open a
 * channel, give it the stored settings and place it before it starts; after that the setters write
 * both to the members and to what is open, so channels opened earlier and later agree. Update and
 * FixedUpdate lead to the same movement code, and the velocity mode lets one of them through. That
 * movement pass is also where ended one-shots leave the list.
 */
#include "Runtime/Audio/AudioSource.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSettingChecks.h"
#include "Runtime/Audio/Streaming/AudioDevice.h"
#include "Runtime/Audio/Streaming/OpenALEnums.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>

KORVA_IMPLEMENT_CLASS(AudioSource);

// The strings are the stored names, and two differ from their members (m_audioClip and Loop).
// AlignTo4 follows the single bool so that the floats after it start on a four-byte boundary. The
// ignore-listener flag and the velocity mode are not transferred here.
template <class TransferFunction> void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.AlignTo4();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_MinVolume, "m_MinVolume");
    transfer.Transfer(m_MaxVolume, "m_MaxVolume");
    transfer.Transfer(m_RolloffFactor, "m_RolloffFactor");
    transfer.Transfer(m_Loop, "Loop");
}
KORVA_IMPLEMENT_TRANSFER(AudioSource);

namespace
{
// Play on awake runs in the first update pass's delayed calls after the
// source joined: a negative delay is due at once.
constexpr float kPlayOnAwakeDelay = -10.0f;
} // namespace

AudioSource::AudioSource(ObjectCreationMode mode)
    : Super(mode)
{
}

AudioSource::~AudioSource()
{
    // This has to happen in this destructor: once it has finished, a virtual call would no longer
    // reach this class's RemoveFromManager.
    if (IsAddedToManager())
        RemoveFromManager();
    DeleteOneShots();
    m_Channel.Stop();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    // A pitch that reached the member without going through SetPitch is brought into the same
    // range: 0 becomes 0.1 and 12 becomes 10.
    m_Pitch = std::clamp(m_Pitch, kMinPitch, kMaxPitch);
}

void AudioSource::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Transfer writes the members directly, past the setters, so a channel that is already open
    // must be given the values again. A load from file skips this step, but one-shots are dropped
    // either way.
    if ((mode & kAfterLoadFromFile) == 0 && m_Channel.IsOpen())
        ApplySettings(m_Channel, m_Volume, m_Loop);
    DeleteOneShots();
}

void AudioSource::Deactivate(ActivationMode mode)
{
    // A level being unloaded keeps its sound until its objects go.
    if (mode == kActivateFromLoad)
        return;
    Super::Deactivate(mode);
    m_Channel.Stop();
    DeleteOneShots();
}

void AudioSource::AddToManager()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    manager->AddSource(GetInstanceID());
    // The leading :: picks the global function; without it the name would mean the member, which
    // asks whether this source's clip channel is playing.
    if (m_PlayOnAwake && ::IsPlaying())
    {
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->ScheduleCall(&AudioSource::PlayOnAwake, GetInstanceID(), kPlayOnAwakeDelay, nullptr, 0.0f, nullptr,
                                kDelayedCallUpdatePass);
    }
}

void AudioSource::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveSource(GetInstanceID());
}

void AudioSource::PlayOnAwake(Object* object, void* /*userData*/)
{
    auto* source = ObjectCast<AudioSource>(object);
    // The call arrives later and by instance ID, so everything is checked again: the object may be
    // gone, play may have ended, the game object may be inactive or the flag cleared. A clip that
    // is already playing is left alone rather than started again.
    if (source == nullptr || !::IsPlaying() || (source->m_Channel.IsOpen() && source->m_Channel.IsPlaying()))
        return;
    GameObject* gameObject = source->GetGameObjectOrNull();
    if (gameObject != nullptr && gameObject->IsActive() && source->m_PlayOnAwake)
        source->Play();
}

float AudioSource::Gain(float volume) const
{
    float gain = volume;
    if (!m_IgnoreListenerVolume)
    {
        if (const AudioManager* manager = GetAudioManager())
            gain *= manager->GetVolume();
    }
    // Clamping comes after the listener volume, so the product is what is limited: 0.8 at listener
    // volume 0.5 gives 0.4, while 3 at 0.5 gives 1.5 and is cut to 1.
    return std::clamp(gain, 0.0f, 1.0f);
}

// The channel must be open. Volume is a parameter because a one-shot passes its scaled volume
// instead of m_Volume. The minimum and maximum go through Gain as well: OpenAL raises a source to
// its minimum gain, so an unscaled minimum of 0.5 would stay audible with the listener volume at
// 0.
void AudioSource::ApplySettings(AudioChannel& channel, float volume, bool loop)
{
    const ALuint source = channel.GetSource();
    OpenALAPI::alSourcef(source, OpenALEnum::kGain, Gain(volume));
    OpenALAPI::alSourcef(source, OpenALEnum::kMinGain, Gain(m_MinVolume));
    OpenALAPI::alSourcef(source, OpenALEnum::kMaxGain, Gain(m_MaxVolume));
    OpenALAPI::alSourcef(source, OpenALEnum::kRolloffFactor, m_RolloffFactor);
    OpenALAPI::alSourcef(source, OpenALEnum::kPitch, m_Pitch);
    channel.SetLoop(loop);
}

// Rewrites only the three gains, from the stored members. A one-shot's scale multiplies the volume
// before the gain rule, so volume 0.5 with scale 0.5 enters it as 0.25; the limits are not scaled
// per one-shot.
void AudioSource::ApplyGains()
{
    if (m_Channel.IsOpen())
    {
        OpenALAPI::alSourcef(m_Channel.GetSource(), OpenALEnum::kGain, Gain(m_Volume));
        OpenALAPI::alSourcef(m_Channel.GetSource(), OpenALEnum::kMinGain, Gain(m_MinVolume));
        OpenALAPI::alSourcef(m_Channel.GetSource(), OpenALEnum::kMaxGain, Gain(m_MaxVolume));
    }
    for (const std::unique_ptr<OneShot>& oneShot : m_OneShots)
    {
        if (!oneShot->channel.IsOpen())
            continue;
        const ALuint source = oneShot->channel.GetSource();
        OpenALAPI::alSourcef(source, OpenALEnum::kGain, Gain(m_Volume * oneShot->volumeScale));
        OpenALAPI::alSourcef(source, OpenALEnum::kMinGain, Gain(m_MinVolume));
        OpenALAPI::alSourcef(source, OpenALEnum::kMaxGain, Gain(m_MaxVolume));
    }
}

// Sets the position alone and leaves m_RememberedPosition as it is, so the next movement pass
// still measures its velocity from the last one. Without a game object or transform the channel
// stays where it was.
void AudioSource::SetPosition(AudioChannel& channel) const
{
    GameObject* gameObject = GetGameObjectOrNull();
    Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f position = ToOpenAL(transform->GetPosition());
    const float values[3] = {position.x, position.y, position.z};
    OpenALAPI::alSourcefv(channel.GetSource(), OpenALEnum::kPosition, values);
}

void AudioSource::Play()
{
    // A channel that is still open, such as a paused one, skips the settings because the setters
    // have kept it current; it is only placed and played.
    if (!m_Channel.IsOpen())
    {
        if (m_Channel.Open(GetClip(), m_Loop))
        {
            ApplySettings(m_Channel, m_Volume, m_Loop);
            Update();
        }
    }
    if (!m_Channel.IsOpen())
        return;
    // Update moves the channel only in the per-frame mode. This call places it in the fixed mode
    // too, so it does not start at an outdated position.
    SetPosition(m_Channel);
    m_Channel.Play();
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    if (!IsFiniteAudioSetting(volumeScale, "The volume scale of AudioSource.PlayOneShot", this))
        return;
    auto oneShot = std::make_unique<OneShot>();
    oneShot->volumeScale = volumeScale;
    oneShot->clip = clip != nullptr ? clip->GetInstanceID() : 0;
    if (!oneShot->channel.Open(clip, false))
        return;
    ApplySettings(oneShot->channel, m_Volume * volumeScale, false);
    // The new one-shot is not in the list yet, so this moves only the channels that were there
    // before; the line after it places the new one.
    Update();
    SetPosition(oneShot->channel);
    OpenALAPI::alSourcePlay(oneShot->channel.GetSource());
    m_OneShots.push_back(std::move(oneShot));
}

// Touches the clip channel only; one-shots play on to their end.
void AudioSource::Stop()
{
    m_Channel.Stop();
}

void AudioSource::Pause()
{
    m_Channel.Pause();
}

// Answers for the clip channel alone: false while nothing but one-shots sound.
bool AudioSource::IsPlaying() const
{
    return m_Channel.IsOpen() && m_Channel.IsPlaying();
}

AudioClip* AudioSource::GetClip() const
{
    return m_AudioClip.Dereference();
}

void AudioSource::SetClip(AudioClip* clip)
{
    const InstanceID id = clip != nullptr ? clip->GetInstanceID() : 0;
    // Setting the clip it already has returns here, so the sound is not interrupted.
    if (id == m_AudioClip.GetInstanceID())
        return;
    m_Channel.Stop();
    m_AudioClip.SetInstanceID(id);
    SetDirty();
}

// The gains are sent before m_Volume changes, which works because Gain takes the volume as an
// argument. The minimum and maximum do not depend on it and are left alone.
void AudioSource::SetVolume(float volume)
{
    if (!IsFiniteAudioSetting(volume, "AudioSource.volume", this))
        return;
    if (m_Channel.IsOpen())
        OpenALAPI::alSourcef(m_Channel.GetSource(), OpenALEnum::kGain, Gain(volume));
    for (const std::unique_ptr<OneShot>& oneShot : m_OneShots)
    {
        if (oneShot->channel.IsOpen())
            OpenALAPI::alSourcef(oneShot->channel.GetSource(), OpenALEnum::kGain, Gain(volume * oneShot->volumeScale));
    }
    m_Volume = volume;
    SetDirty();
}

void AudioSource::SetPitch(float pitch)
{
    // The clamp would let a NaN through.
    if (!IsFiniteAudioSetting(pitch, "AudioSource.pitch", this))
        return;
    pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
    ForEachOpenChannel([pitch](AudioChannel& channel)
                       { OpenALAPI::alSourcef(channel.GetSource(), OpenALEnum::kPitch, pitch); });
    m_Pitch = pitch;
    SetDirty();
}

void AudioSource::SetMinVolume(float volume)
{
    if (!IsFiniteAudioSetting(volume, "AudioSource.minVolume", this))
        return;
    // Must be stored before ApplyGains, which reads the member rather than an argument.
    m_MinVolume = volume;
    SetDirty();
    ApplyGains();
}

void AudioSource::SetMaxVolume(float volume)
{
    if (!IsFiniteAudioSetting(volume, "AudioSource.maxVolume", this))
        return;
    m_MaxVolume = volume;
    SetDirty();
    ApplyGains();
}

void AudioSource::SetRolloffFactor(float factor)
{
    if (!IsFiniteAudioSetting(factor, "AudioSource.rolloffFactor", this))
        return;
    // OpenAL refuses a negative factor too and keeps the one it has.
    if (factor < 0.0f)
    {
        ErrorStringObject("AudioSource.rolloffFactor cannot be negative.", this);
        return;
    }
    m_RolloffFactor = factor;
    ForEachOpenChannel([factor](AudioChannel& channel)
                       { OpenALAPI::alSourcef(channel.GetSource(), OpenALEnum::kRolloffFactor, factor); });
    SetDirty();
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    // One-shots are left out: they are opened without looping and would otherwise never end.
    m_Channel.SetLoop(loop);
    SetDirty();
}

void AudioSource::SetIgnoreListenerVolume(bool ignore)
{
    m_IgnoreListenerVolume = ignore;
    SetVolume(m_Volume);
}

void AudioSource::SetPlayOnAwake(bool playOnAwake)
{
    m_PlayOnAwake = playOnAwake;
    SetDirty();
}

float AudioSource::GetTime()
{
    const AudioClip* clip = GetClip();
    if (!m_Channel.IsOpen() || clip == nullptr)
        return 0.0f;
    // For a Vorbis stream the offset is not the whole time, so the stream's own time is added: 12
    // s and an offset of 0.3 s give 12.3 s. In the other modes the offset alone is the answer.
    const double offset = m_Channel.GetSampleOffsetTime(clip->GetFrequency());
    if (m_Channel.GetMode() == AudioChannel::kVorbisStream)
        return float(m_Channel.GetStreamTime() + offset);
    return float(offset);
}

void AudioSource::SetTime(float seconds)
{
    if (!IsFiniteAudioSetting(seconds, "AudioSource.time", this))
        return;
    const AudioClip* clip = GetClip();
    if (!m_Channel.IsOpen() || clip == nullptr)
        return;
    switch (m_Channel.GetMode())
    {
    case AudioChannel::kVorbisStream:
        m_Channel.SetStreamTime(seconds);
        break;
    case AudioChannel::kStatic:
    {
        // Kept within what the offset can hold: OpenAL refuses an offset past
        // the clip's end, however far past.
        const double offset = std::clamp(double(clip->GetFrequency()) * seconds, double(INT32_MIN), double(INT32_MAX));
        // The product is formed in double and clamped before the cast, since converting a value
        // outside the integer's range is undefined. At 44100 Hz, 2.5 s gives sample 110250, while
        // 60000 s would give 2646000000 and is held at INT32_MAX.
        OpenALAPI::alSourcei(m_Channel.GetSource(), OpenALEnum::kSampleOffset, ALint(offset));
        break;
    }
    case AudioChannel::kMovieStream:
        // The movie player cannot be seeked from here: the time stays.
        break;
    }
}

// The first of Update and FixedUpdate to run settles an automatic mode for both. Without a rigid
// body 0 becomes 2, and from then on only Update acts. A rigid body added later changes nothing
// until the mode is set to automatic again.
void AudioSource::Update()
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject != nullptr && IsAudioUpdateDue(m_VelocityUpdateMode, *gameObject, kAudioVelocityDynamic))
        UpdatePositionAndVelocity();
}

void AudioSource::FixedUpdate()
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject != nullptr && IsAudioUpdateDue(m_VelocityUpdateMode, *gameObject, kAudioVelocityFixed))
        UpdatePositionAndVelocity();
}

void AudioSource::UpdatePositionAndVelocity()
{
    if (!m_Channel.IsOpen() && m_OneShots.empty())
        return;
    Transform* transform = GetGameObject().GetComponent<Transform>();
    if (transform == nullptr)
        return;
    // Taken once and shared by all channels: a second call in the same step would find the
    // remembered position already moved on and report no velocity.
    const AudioMotion motion = TakeAudioMotion(*transform, m_RememberedPosition);
    const float position[3] = {motion.position.x, motion.position.y, motion.position.z};
    const float velocity[3] = {motion.velocity.x, motion.velocity.y, motion.velocity.z};
    if (m_Channel.IsOpen() && !m_Channel.CheckFinished())
    {
        OpenALAPI::alSourcefv(m_Channel.GetSource(), OpenALEnum::kPosition, position);
        OpenALAPI::alSourcefv(m_Channel.GetSource(), OpenALEnum::kVelocity, velocity);
    }
    for (size_t i = 0; i < m_OneShots.size();)
    {
        AudioChannel& channel = m_OneShots[i]->channel;
        if (channel.IsOpen() && !channel.CheckFinished())
        {
            OpenALAPI::alSourcefv(channel.GetSource(), OpenALEnum::kPosition, position);
            OpenALAPI::alSourcefv(channel.GetSource(), OpenALEnum::kVelocity, velocity);
            ++i;
            continue;
        }
        // An ended one-shot goes; the last one takes its place.
        channel.Close();
        // The index stays put so that the entry moved in is examined next. With A, B, C and A
        // ended, C lands at 0 and B stays at 1, so the order is not kept. If the ended one is
        // itself the last, it is moved onto itself, which unique_ptr allows, and then popped.
        m_OneShots[i] = std::move(m_OneShots.back());
        m_OneShots.pop_back();
    }
}

void AudioSource::DeleteOneShots()
{
    for (const std::unique_ptr<OneShot>& oneShot : m_OneShots)
        oneShot->channel.Close();
    m_OneShots.clear();
}
