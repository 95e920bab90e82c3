/*
 * Plays a clip through an OpenAL source that is fed in one of three ways: a static buffer, a
 * Vorbis queue shared with the audio stream thread, or buffers that a movie playback passes to
 * QueueMovieAudio. Open makes the source and registers the channel under a fresh serial; Close
 * undoes both, and a nonzero m_Source marks the channel as open. Work on the Vorbis queue's
 * contents is done under the audio mutex. Channels that own their movie are driven by
 * UpdateAudioChannelMovies, which also retries a movie that could not load yet.
 */
#include "Runtime/Audio/AudioChannel.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Streaming/AudioDevice.h"
#include "Runtime/Audio/Streaming/AudioStreamThread.h"
#include "Runtime/Audio/Streaming/OpenALEnums.h"
#include "Runtime/Audio/Streaming/VorbisStreamQueue.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/ReusedSnapshot.h"
#include "Runtime/Video/MoviePlayback.h"
#include "Runtime/Video/WWWMovieDownload.h"

#include <algorithm>
#include <map>
#include <vector>

namespace
{
// Every open channel by its open serial. Main thread.
std::map<uint64_t, AudioChannel*>& GetOpenChannels()
{
    static std::map<uint64_t, AudioChannel*> channels;
    return channels;
}

// Counted up before use, so the first channel gets 1 and 0 never names an open one. Reopening
// takes a new number, which makes serials from earlier openings stale.
uint64_t s_LastOpenSerial = 0;

AudioClip* ResolveClip(InstanceID clipID)
{
    return PPtr<AudioClip>(clipID).Dereference();
}
} // namespace

AudioChannel::AudioChannel() = default;

AudioChannel::~AudioChannel()
{
    if (m_Mode == kMovieStream)
    {
        // Looked up by ID, as the clip may be gone before the channel; the lookup then gives null.
        if (AudioClip* clip = ResolveClip(m_ClipID))
        {
            if (MoviePlayback* feeding = clip->GetMoviePlayback())
                feeding->SetAudioChannel(nullptr);
        }
    }
    if (m_OwnMoviePlayback != nullptr)
        m_OwnMoviePlayback->Cleanup();
    if (m_Stream != nullptr)
    {
        // Off the list first, then closed, within one hold of the mutex: whoever takes the mutex
        // next finds no closed queue on the list.
        Mutex::AutoLock lock(GetAudioMutex());
        RemoveStreamingQueue(*m_Stream);
        m_Stream->Close();
    }
}

bool AudioChannel::Open(AudioClip* clip, bool loop)
{
    m_Loop = loop;
    if (clip == nullptr || !CanCallOpenAL())
        return false;
    if (IsOpen())
        Close();
    m_ClipID = clip->GetInstanceID();
    OpenALAPI::alGenSources(1, &m_Source);
    if (m_Source == 0)
        return false;
    // Close reads the clip and the serial, so both are set before the mode's setup, which may fail
    // and call it.
    m_OpenClip = clip;
    m_OpenSerial = ++s_LastOpenSerial;
    GetOpenChannels()[m_OpenSerial] = this;

    // Cast straight across, so both enums must number their modes alike; CheckFinished compares
    // them as integers too.
    m_Mode = Mode(clip->GetStreamMode());
    switch (m_Mode)
    {
    case kStatic:
    {
        // A static sound has no more data to come, so a stopped source alone means it has ended.
        m_Finished = true;
        const ALuint buffer = clip->GetBuffer();
        if (buffer == 0)
        {
            Close();
            return false;
        }
        OpenALAPI::alSourcei(m_Source, OpenALEnum::kBuffer, ALint(buffer));
        return true;
    }
    case kVorbisStream:
        return OpenVorbisStream(*clip);
    case kMovieStream:
        m_Finished = false;
        // A clip with a source stream gets a playback owned by this channel, which loads only on
        // Play. Otherwise the clip's existing playback, if it has one, is pointed here.
        if (clip->GetSourceStream() != nullptr)
        {
            m_OwnMoviePlayback = std::make_unique<MoviePlayback>();
            m_OwnMoviePlayback->SetAudioChannel(this);
            m_OwnMoviePlayback->SetLoop(loop);
        }
        else if (MoviePlayback* feeding = clip->GetMoviePlayback())
            feeding->SetAudioChannel(this);
        return true;
    }
    return true;
}

// On failure Close locks the audio mutex again while it is held here, so the mutex must allow
// nested locking by one thread.
bool AudioChannel::OpenVorbisStream(AudioClip& clip)
{
    StartAudioStreamThreadOnce();
    Mutex::AutoLock lock(GetAudioMutex());
    if (m_Stream == nullptr)
        m_Stream = std::make_unique<VorbisStreamQueue>();
    const std::vector<uint8_t>& data = clip.GetAudioData();
    if (!m_Stream->Open(m_Source, data.data(), data.size(), m_Loop))
    {
        Close();
        return false;
    }
    AddStreamingQueue(*m_Stream);
    return true;
}

bool AudioChannel::IsFinished() const
{
    if (m_Mode == kVorbisStream)
        return m_Stream == nullptr || m_Stream->IsFinished();
    return m_Finished;
}

// Does nothing on a closed channel, so it may be called twice. The own movie playback survives,
// which lets Stop rewind it afterwards.
void AudioChannel::Close()
{
    if (m_Source == 0)
        return;
    Mutex::AutoLock lock(GetAudioMutex());
    OpenALAPI::alSourceStop(m_Source);
    if (m_Stream != nullptr)
    {
        RemoveStreamingQueue(*m_Stream);
        m_Stream->Close();
    }
    std::vector<ALuint> movieBuffers;
    if (m_Mode == kMovieStream)
    {
        ALint queued = 0;
        OpenALAPI::alGetSourcei(m_Source, OpenALEnum::kBuffersQueued, &queued);
        movieBuffers.resize(size_t(std::max(queued, 0)));
        // Only processed buffers can be unqueued, which is why the source was stopped above. The
        // names are kept because OpenAL does not delete a buffer still attached to a source.
        if (!movieBuffers.empty())
            OpenALAPI::alSourceUnqueueBuffers(m_Source, ALsizei(movieBuffers.size()), movieBuffers.data());
        m_QueuedMovieBytes.clear();
    }
    OpenALAPI::alDeleteSources(1, &m_Source);
    m_Source = 0;
    m_OwnMovieWaitsForHeaders = false;
    GetOpenChannels().erase(m_OpenSerial);
    if (MoviePlayback* feeding = m_OpenClip->GetMoviePlayback())
        feeding->SetAudioChannel(nullptr);
    if (!movieBuffers.empty())
        OpenALAPI::alDeleteBuffers(ALsizei(movieBuffers.size()), movieBuffers.data());
    m_OpenClip = nullptr;
}

void AudioChannel::Stop()
{
    if (m_Source == 0)
        return;
    Close();
    if (m_OwnMoviePlayback != nullptr && m_OwnMoviePlayback->IsLoaded())
    {
        m_OwnMoviePlayback->Rewind();
        m_OwnMoviePlayback->SetPlaying(false);
    }
}

void AudioChannel::Play()
{
    if (m_Source == 0)
        return;
    OpenALAPI::alSourcePlay(m_Source);
    if (m_OwnMoviePlayback == nullptr)
        return;
    if (m_OwnMoviePlayback->IsLoaded())
        m_OwnMoviePlayback->SetPlaying(true);
    else
    {
        // Set before the attempt, as LoadOwnMovie clears it on success; after a failure it stays
        // set and UpdateOwnMovie tries again.
        m_OwnMovieWaitsForHeaders = true;
        LoadOwnMovie();
    }
}

bool AudioChannel::LoadOwnMovie()
{
    WWW* download = m_OpenClip->GetSourceStream();
    if (download == nullptr)
        return false;
    // A retry goes on with the download the playback already holds instead of wrapping the WWW
    // object anew.
    std::shared_ptr<MovieDownload> stream = m_OwnMoviePlayback->GetDownload();
    if (stream == nullptr)
        stream = std::make_shared<WWWMovieDownload>(*download);
    m_OwnMoviePlayback->SetAudioClip(m_OpenClip);
    if (!m_OwnMoviePlayback->LoadFromStream(std::move(stream)))
        return false;
    m_OwnMovieWaitsForHeaders = false;
    m_OwnMoviePlayback->SetPlaying(true);
    return true;
}

void AudioChannel::Pause()
{
    if (m_Source == 0)
        return;
    OpenALAPI::alSourcePause(m_Source);
    // Without this, a movie still waiting to load would start by itself at a later update.
    m_OwnMovieWaitsForHeaders = false;
    if (m_OwnMoviePlayback != nullptr && m_OwnMoviePlayback->IsLoaded())
        m_OwnMoviePlayback->SetPlaying(false);
}

void AudioChannel::UpdateOwnMovie()
{
    if (m_Source == 0 || m_OwnMoviePlayback == nullptr)
        return;
    // A movie that loads here gets its first update in the same call; one that is neither loaded
    // nor waiting is left alone.
    if (!m_OwnMoviePlayback->IsLoaded() && !(m_OwnMovieWaitsForHeaders && LoadOwnMovie()))
        return;
    m_OwnMoviePlayback->UpdatePlayback();
}

// The value is also kept for the next Vorbis stream. A movie playback that belongs to the clip is
// not touched.
void AudioChannel::SetLoop(bool loop)
{
    m_Loop = loop;
    if (m_Stream != nullptr)
        m_Stream->SetLoop(loop);
    if (m_Source != 0 && m_Mode == kStatic)
        OpenALAPI::alSourcei(m_Source, OpenALEnum::kLooping, loop ? 1 : 0);
    if (m_Mode == kMovieStream && m_OwnMoviePlayback != nullptr)
        m_OwnMoviePlayback->SetLoop(loop);
}

ALint AudioChannel::GetSourceState() const
{
    ALint state = OpenALEnum::kInitial;
    OpenALAPI::alGetSourcei(m_Source, OpenALEnum::kSourceState, &state);
    return state;
}

// A stopped source still counts as playing while more data is due, as when a stream's queue ran
// dry. A paused source does not count.
bool AudioChannel::IsPlaying() const
{
    if (m_Source == 0)
        return false;
    const ALint state = GetSourceState();
    return state == OpenALEnum::kPlaying || (state == OpenALEnum::kStopped && !IsFinished());
}

// True only when this call closed the channel, so a channel that was already closed gives false.
bool AudioChannel::CheckFinished()
{
    if (m_Source == 0)
        return false;
    ALint state = GetSourceState();
    if (state == OpenALEnum::kInitial)
    {
        // A source that never started counts as stopped once its clip has changed stream mode
        // since Open.
        if (int(m_OpenClip->GetStreamMode()) != int(m_Mode))
            state = OpenALEnum::kStopped;
    }
    if (state != OpenALEnum::kStopped)
        return false;
    if (IsFinished())
    {
        Close();
        return true;
    }
    // The source stopped though the stream has not ended, so it is started again on what is
    // queued.
    if (m_Mode == kVorbisStream)
    {
        PrintToConsole("Relaunching Vorbis sound\n");
        OpenALAPI::alSourcePlay(m_Source);
    }
    return false;
}

double AudioChannel::GetStreamTime()
{
    if (m_Stream == nullptr)
        return 0.0;
    Mutex::AutoLock lock(GetAudioMutex());
    return m_Stream->GetQueueStartTime();
}

void AudioChannel::SeekStream(double seconds)
{
    if (m_Source == 0 || m_Stream == nullptr)
        return;
    Mutex::AutoLock lock(GetAudioMutex());
    m_Stream->Seek(seconds);
}

void AudioChannel::SetStreamTime(double seconds)
{
    if (m_Source == 0 || m_Stream == nullptr)
        return;
    Mutex::AutoLock lock(GetAudioMutex());
    // Moving inside the queued data is tried first; only a time outside it costs a full seek.
    if (!m_Stream->MoveWithinQueue(seconds))
        m_Stream->Seek(seconds);
}

double AudioChannel::GetSampleOffsetTime(int frequency) const
{
    if (m_Source == 0 || frequency <= 0)
        return 0.0;
    ALint offset = 0;
    OpenALAPI::alGetSourcei(m_Source, OpenALEnum::kSampleOffset, &offset);
    // With 44100 Hz, an offset of 22050 samples gives 0.5 seconds.
    return double(offset) / frequency;
}

// False means the data was not queued and can be offered again; true also covers a channel that is
// closed or not in movie mode, where the data is dropped. At most three buffers are queued.
bool AudioChannel::QueueMovieAudio(const void* data, size_t byteCount)
{
    if (m_Mode != kMovieStream || m_Source == 0)
        return true;
    if (data == nullptr)
        return false;
    // A stopped source would play its played buffers again: they come off
    // first.
    if (GetSourceState() == OpenALEnum::kStopped)
    {
        ALint processed = 0;
        OpenALAPI::alGetSourcei(m_Source, OpenALEnum::kBuffersProcessed, &processed);
        for (ALint i = 0; i < processed; ++i)
        {
            ALuint buffer = 0;
            OpenALAPI::alSourceUnqueueBuffers(m_Source, 1, &buffer);
            if (buffer != 0)
                OpenALAPI::alDeleteBuffers(1, &buffer);
            // The list keeps one size per queued buffer, oldest first, so it must shrink with
            // every unqueue.
            if (!m_QueuedMovieBytes.empty())
                m_QueuedMovieBytes.pop_front();
        }
    }
    ALint processed = 0;
    ALint queued = 0;
    OpenALAPI::alGetSourcei(m_Source, OpenALEnum::kBuffersProcessed, &processed);
    OpenALAPI::alGetSourcei(m_Source, OpenALEnum::kBuffersQueued, &queued);
    // With three queued and none played there is no room. With two queued a new buffer is made;
    // with three queued and one played, the played one is refilled.
    if (processed == 0 && queued > 2)
        return false;
    ALuint buffer = 0;
    if (queued < 3)
        OpenALAPI::alGenBuffers(1, &buffer);
    else
    {
        OpenALAPI::alSourceUnqueueBuffers(m_Source, 1, &buffer);
        if (!m_QueuedMovieBytes.empty())
            m_QueuedMovieBytes.pop_front();
    }
    if (buffer == 0)
        return false;
    OpenALAPI::alBufferData(buffer, m_OpenClip->GetALFormat(), data, ALsizei(byteCount), m_OpenClip->GetFrequency());
    OpenALAPI::alSourceQueueBuffers(m_Source, 1, &buffer);
    m_QueuedMovieBytes.push_back(byteCount);
    if (GetSourceState() != OpenALEnum::kPlaying)
        OpenALAPI::alSourcePlay(m_Source);
    return true;
}

// Three buffers of 4096 bytes with the offset at 5000 leave 12288 - 5000 = 7288 bytes. A source
// not yet started has heard nothing, so the whole sum counts.
size_t AudioChannel::GetUnheardMovieAudioBytes() const
{
    if (m_Source == 0)
        return 0;
    const ALint state = GetSourceState();
    if (state == OpenALEnum::kStopped)
        return 0;
    size_t queued = 0;
    for (const size_t bytes : m_QueuedMovieBytes)
        queued += bytes;
    if (state != OpenALEnum::kPlaying && state != OpenALEnum::kPaused)
        return queued;
    // The offset counts from the start of the queue, played buffers still in
    // it included.
    ALint offset = 0;
    OpenALAPI::alGetSourcei(m_Source, OpenALEnum::kByteOffset, &offset);
    return queued - std::min(queued, size_t(std::max(offset, 0)));
}

void UpdateAudioChannelMovies()
{
    // By serial: what a movie reports (its errors reach the log and whoever
    // listens to it) may close channels.
    static ReusedSnapshot<uint64_t> s_Serials;
    ReusedSnapshot<uint64_t>::Walk walk(s_Serials);
    std::vector<uint64_t>& serials = walk.Items();
    for (const auto& [serial, channel] : GetOpenChannels())
        serials.push_back(serial);
    for (const uint64_t serial : serials)
    {
        // A channel closed during the walk is no longer found, and one reopened has a new serial
        // and waits for the next call.
        const auto found = GetOpenChannels().find(serial);
        if (found != GetOpenChannels().end())
            found->second->UpdateOwnMovie();
    }
}

void CloseAudioChannelsOfClip(const AudioClip& clip)
{
    // Collected first, because Close erases the channel from the map being walked.
    std::vector<AudioChannel*> playing;
    for (const auto& [serial, channel] : GetOpenChannels())
    {
        if (channel->GetOpenClip() == &clip)
            playing.push_back(channel);
    }
    for (AudioChannel* channel : playing)
        channel->Close();
}

// The source name alone is not enough, since OpenAL may hand out a deleted name again; the serial
// tells the two openings apart.
bool IsAudioChannelStillOpen(uint64_t openSerial, ALuint source)
{
    const auto found = GetOpenChannels().find(openSerial);
    return found != GetOpenChannels().end() && found->second->GetSource() == source;
}
