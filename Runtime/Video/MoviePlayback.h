#pragma once

#include "Runtime/Video/MovieLinks.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// A decoded sound sample -1 to 1 as a 16-bit sample: x 32767, rounded half
// away from zero and clamped (NaN counts as loud).
int16_t ConvertMovieSample(float value);

// Where a movie player writes its pictures: W x H pixels of ARGB32, bottom
// row first, with one more row of W pixels allocated before the first. The
// owner keeps the pixels alive while it is linked.
struct MovieFrameBuffer
{
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

class MovieFrameTarget
{
public:
    virtual ~MovieFrameTarget() = default;
    // The buffer, or one with null pixels while there is none.
    virtual MovieFrameBuffer GetMovieFrameBuffer() = 0;
};

// Plays one Ogg stream with at most one Theora video stream and one Vorbis
// sound stream, from memory that may still be growing (a download). Sound is
// decoded into 16384-byte blocks of 16-bit samples offered to the linked
// audio channel (the last block of the sound may be shorter); the video
// frame that is due is converted into the linked target's buffer. While
// sound plays the clock is the time of the sound heard: what was handed to
// the channel less what it has not played yet. Without sound, and after the
// last of it was heard, the clock is real time that advances at most 0.1 s
// per query.
//
// Main thread only. Every link is borrowed except the download, which is
// shared with whoever else holds it. Bad data never crashes: headers that
// cannot be read leave the player unloaded (and every later step does
// nothing); damaged or cut-off data after the headers stops the movie.
class MoviePlayback
{
public:
    // Sound is handed over in blocks of this size.
    static constexpr int kSoundBufferBytes = 16384;
    // A download loads once this many bytes have arrived.
    static constexpr size_t kMinimumStreamBytes = 16384;
    // Data is handed to the Ogg layer in pieces of this size.
    static constexpr size_t kFeedBytes = 4096;
    // The picture size limit of a player no texture limits.
    static constexpr int kDefaultMaxPictureSize = 4096;

    MoviePlayback();
    ~MoviePlayback();
    MoviePlayback(const MoviePlayback&) = delete;
    MoviePlayback& operator=(const MoviePlayback&) = delete;

    // Reads the stream headers of data (borrowed; it must stay valid while
    // the player plays it). False, with a console line, for a null pointer,
    // data without a Theora or Vorbis stream, damaged headers, headers cut
    // off by the end of the data, or a picture larger than the limit; the
    // player then stays unloaded and may be loaded again.
    bool LoadMovieData(const uint8_t* data, size_t size);
    // Adopts the download and, once kMinimumStreamBytes have arrived, reads
    // the headers from what is there. False while too little has arrived
    // (quietly: the owner tries again later).
    bool LoadFromStream(std::shared_ptr<MovieDownload> download);
    bool IsLoaded() const { return m_Loaded; }

    // One frame of a playing movie: decodes, offers sound, converts the
    // picture that is due and repeats its last row and column into the
    // target's spare ones. True when a new picture was written. At the end
    // of the data (and of the download) the movie rewinds when it loops and
    // stops otherwise.
    bool UpdatePlayback();
    // The movie clock in seconds (see the class comment). Not const: the
    // real-time clock remembers what it returned.
    double GetTime();
    // Back to the start of the data; playing goes on from there.
    void Rewind();

    // The picture size; 0 without video.
    int GetMovieWidth() const;
    int GetMovieHeight() const;
    // Bits per second the stream claims: the video's target rate (500000
    // when it gives none) plus the sound's nominal or else upper rate.
    int GetEstimatedBitrate() const;
    // Seconds from the stream's "DURATION" comment; -1 without one.
    float GetDuration() const { return m_Duration; }
    bool HasVideo() const;
    bool HasSound() const;
    int GetSoundChannels() const;
    int GetSoundRate() const;

    // Frees every decoder, unlinks the audio clip that points here and lets
    // go of the download. The player is unloaded afterwards; the destructor
    // calls it too.
    void Cleanup();

    // Pictures wider or higher than this are refused when loading.
    void SetMaxPictureSize(int size) { m_MaxPictureSize = size; }
    void SetFrameTarget(MovieFrameTarget* target) { m_Target = target; }
    void SetAudioClip(MovieAudioClip* clip) { m_AudioClip = clip; }
    MovieAudioClip* GetAudioClip() const { return m_AudioClip; }
    void SetAudioChannel(MovieAudioChannel* channel) { m_AudioChannel = channel; }
    const std::shared_ptr<MovieDownload>& GetDownload() const { return m_Download; }

    void SetLoop(bool loop) { m_Loop = loop; }
    bool GetLoop() const { return m_Loop; }
    void SetPlaying(bool playing) { m_Playing = playing; }
    bool IsPlaying() const { return m_Playing; }
    bool IsFinished() const { return m_Finished; }

private:
    struct Decoders;

    // One decode step; true when a picture was converted. Reads the data, so
    // a download's lock is held around it.
    bool Update();
    bool ReadHeaders(bool moreDataMayCome);
    size_t FeedData();
    bool DataExhausted() const { return m_ReadPosition >= m_DataSize; }
    void HandPageToStreams(void* page);
    // Hands every complete page the Ogg layer holds to the streams; true
    // when there was one.
    bool TakePages();
    bool DecodeSound();
    // With the data and the download at their end and every page decoded:
    // marks what is left in the sound buffer as the last block, or the
    // sound as handed over when nothing is left. True when it marked a block.
    bool EndSound();
    bool DownloadDone() const { return m_Download == nullptr || m_Download->IsDone(); }
    bool DecodeVideo();
    void ConvertFrame(MovieFrameBuffer& buffer);
    void RepeatEdges(MovieFrameBuffer& buffer) const;
    void ResetDecoders();

    std::unique_ptr<Decoders> m_Decoders;
    int m_TheoraHeaders = 0;
    int m_VorbisHeaders = 0;
    bool m_TheoraDecoderReady = false;
    bool m_VorbisDecoderReady = false;

    bool m_PlaybackStarted = false;
    bool m_FrameReady = false;
    int64_t m_FrameGranule = 0;
    double m_FrameTime = 0;

    std::unique_ptr<uint8_t[]> m_SoundBuffer;
    int m_SoundFill = 0;
    bool m_SoundBufferFull = false;
    int64_t m_SoundGranule = 0;
    // The sound position at the end of what the channel took.
    int64_t m_QueuedSoundGranule = 0;
    // The buffer holds the end of the sound; once the channel took it the
    // sound is all handed over.
    bool m_LastSoundBlock = false;
    bool m_SoundHandedOver = false;
    // The clock went over to real time after the last sound was heard.
    bool m_ClockPastSound = false;

    const uint8_t* m_Data = nullptr;
    size_t m_DataSize = 0;
    size_t m_ReadPosition = 0;
    // Set when the data ends inside a page or loses the page framing.
    bool m_DataBroken = false;

    double m_StartTime = 0;
    double m_LastTime = 0;

    bool m_SoundOutputAvailable = false;
    bool m_Loaded = false;
    MovieFrameTarget* m_Target = nullptr;
    MovieAudioClip* m_AudioClip = nullptr;
    MovieAudioChannel* m_AudioChannel = nullptr;
    std::shared_ptr<MovieDownload> m_Download;
    int m_MaxPictureSize = kDefaultMaxPictureSize;

    bool m_Loop = false;
    bool m_Playing = false;
    bool m_Finished = false;
    float m_Duration = -1.0f;
};
