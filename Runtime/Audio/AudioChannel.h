#pragma once

#include "PlatformDependent/RuntimeLibraries/OpenALFunctions.h"
#include "Runtime/Objects/LazyObjectRef.h"
#include "Runtime/Video/MovieLinks.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

class AudioClip;
class VorbisStreamQueue;

// One playing instance of a clip on one OpenAL source. How it plays is fixed
// when it opens, from the clip: a static buffer, an Ogg Vorbis stream that
// the streaming thread keeps topped up in three rotating buffers, or a movie
// stream whose samples a movie player queues as it decodes.
//
// Main thread only; the streaming thread refills a stream's queue. Opening a
// stream, closing, seeking and reading a stream's time take the audio mutex.
class AudioChannel final : public MovieAudioChannel
{
public:
    enum Mode : int
    {
        kStatic = 0,
        kVorbisStream = 1,
        kMovieStream = 2,
    };
    AudioChannel();
    // The owner closes the channel first; this only lets go of the movie
    // player and the decoder.
    ~AudioChannel() override;
    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;

    // Makes a source for the clip in the clip's mode. False, the channel
    // closed, without a clip, without a source, without a buffer for a
    // static clip and for Ogg data that does not decode.
    bool Open(AudioClip* clip, bool loop);
    void Close();
    // Closes the channel and rewinds the movie player of a download.
    void Stop();
    // Plays on; a download's movie player starts as soon as the headers of
    // the download have arrived, which may be at a later frame update.
    void Play();
    void Pause();
    // A download's sound decodes only as its movie player is advanced: once
    // a frame, as for movie textures (UpdateAudioChannelMovies).
    void UpdateOwnMovie();
    void SetLoop(bool loop);

    bool IsOpen() const { return m_Source != 0; }
    // Playing, or a stream stopped while more is to come.
    bool IsPlaying() const;
    // Closes a channel whose sound has ended and restarts a stream that ran
    // dry; true when it closed the channel.
    bool CheckFinished();
    bool IsStream() const { return m_Mode != kStatic; }
    Mode GetMode() const { return m_Mode; }
    ALuint GetSource() const { return m_Source; }
    InstanceID GetClipID() const { return m_ClipID; }
    // The clip while the channel is open, else null.
    AudioClip* GetOpenClip() const { return m_OpenClip; }
    // A number no other opening of any channel has had; tells a reopened
    // channel from the one remembered.
    uint64_t GetOpenSerial() const { return m_OpenSerial; }

    // Seconds into the sound that is heard now: the decoder's position less
    // what is queued and not yet heard. Streams only.
    double GetStreamTime();
    // Seeks the decoder and refills the queue from there.
    void SeekStream(double seconds);
    // Moves within the queued sound when the time is in it, else seeks.
    void SetStreamTime(double seconds);
    // Seconds heard of a static or movie channel (its sample offset).
    double GetSampleOffsetTime(int frequency) const;

    bool QueueMovieAudio(const void* data, size_t byteCount) override;
    size_t GetUnheardMovieAudioBytes() const override;

private:
    ALint GetSourceState() const;
    bool OpenVorbisStream(AudioClip& clip);
    // Reads the download's headers into the own movie player and starts it;
    // false while too little has arrived.
    bool LoadOwnMovie();
    // No more sound will come.
    bool IsFinished() const;

    ALuint m_Source = 0;
    InstanceID m_ClipID = 0;
    // The clip opened on, for its identity only: a clip closes its channels
    // before it goes, so this never outlives it while the channel is open.
    AudioClip* m_OpenClip = nullptr;
    Mode m_Mode = kStatic;
    bool m_Loop = false;
    // Static and movie channels; a stream's own flag is its queue's.
    bool m_Finished = false;
    uint64_t m_OpenSerial = 0;

    std::unique_ptr<VorbisStreamQueue> m_Stream;

    // Movie streams: the bytes of each queued buffer, first queued first, and
    // the movie player that decodes a download for this channel.
    std::deque<size_t> m_QueuedMovieBytes;
    std::unique_ptr<MoviePlayback> m_OwnMoviePlayback;
    // Play came before the download's headers: the frame update loads them.
    bool m_OwnMovieWaitsForHeaders = false;
};

// Advances the movie player of every open channel that plays a download; the
// frame loop calls it once a frame. Main thread.
void UpdateAudioChannelMovies();
// Closes every open channel that plays the clip. Main thread.
void CloseAudioChannelsOfClip(const AudioClip& clip);
// True when a channel opened with that serial is still open on that source.
bool IsAudioChannelStillOpen(uint64_t openSerial, ALuint source);
