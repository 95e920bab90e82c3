#pragma once

#include "PlatformDependent/RuntimeLibraries/OpenALFunctions.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Video/MovieLinks.h"

#include <cstdint>
#include <vector>

class WWW;

// A sound asset: 8- or 16-bit PCM in one or two channels, or a whole Ogg
// Vorbis file, with the OpenAL buffer made from it on demand. A stream clip
// has no data of its own: its sound arrives while it plays, from a movie's
// player or from a download. Main thread only.
class AudioClip : public NamedObject, public MovieAudioClip
{
    KORVA_SERIALIZED_CLASS(AudioClip, NamedObject)
public:
    enum Format : int32_t
    {
        kFormatNone = 0,
        kFormatMono8 = 1,
        kFormatMono16 = 2,
        kFormatStereo8 = 3,
        kFormatStereo16 = 4,
        kFormatOggVorbis = 5,
    };
    // How a channel plays the clip.
    enum StreamMode : int
    {
        kStaticBuffer = 0,
        kVorbisStream = 1,
        kMovieStream = 2,
    };

    explicit AudioClip(ObjectCreationMode mode);
    // Closes every channel still playing the clip first, so no stream
    // decodes from freed data; then the buffer and the data go.
    ~AudioClip() override;

    // Asks the audio library once whether it plays Ogg Vorbis buffers itself
    // (the audio manager does, as it is made).
    static void DetectVorbisExtension();

    void CheckConsistency() override;
    void AfterLoad(AfterLoadMode mode) override;
    void PostLoad() override;

    // Makes the clip a stream clip fed by the download, which it keeps a
    // reference to for its whole life. Only on a fresh clip.
    void SetSourceStream(WWW& request);
    WWW* GetSourceStream() const { return m_SourceStream; }

    // Takes a copy of a whole Ogg Vorbis file. False, the clip unchanged,
    // when the bytes are no Ogg Vorbis stream.
    bool InitFromOggVorbis(const uint8_t* data, size_t size);
    // The clip as the holder of raw samples, for clips made by code.
    bool InitFromPCM(Format format, int frequency, const uint8_t* data, size_t size);

    // The OpenAL buffer, made and filled on first use; 0 when the clip cannot
    // have one. A buffer whose filling failed stays, empty.
    ALuint GetBuffer();
    bool FillBuffer();
    ALenum GetALFormat() const;
    StreamMode GetStreamMode() const;
    // A clip in memory always; a clip made on a download once its headers
    // decode and the rest of it will arrive within the time its sound lasts
    // (a finished download at once).
    bool IsReadyToPlay();

    int32_t GetFormat() const { return m_Format; }
    int32_t GetFrequency() const { return m_Frequency; }
    float GetLength() const { return m_Length; }
    bool GetDecompressOnLoad() const { return m_DecompressOnLoad; }
    void SetDecompressOnLoad(bool decompress) { m_DecompressOnLoad = decompress; }
    bool IsStreamClip() const { return m_StreamClip; }
    const std::vector<uint8_t>& GetAudioData() const { return m_AudioData; }

    // The movie side: the format and rate of a movie's sound, and the movie
    // player that produces it.
    void InitStreamFormat(int formatCode, int frequency) override;
    MoviePlayback* GetMoviePlayback() const override { return m_MoviePlayback; }
    void SetMoviePlayback(MoviePlayback* playback) override { m_MoviePlayback = playback; }

private:
    bool HasVorbisFormat() const;

    int32_t m_Format = kFormatNone;
    float m_Length = 0.0f;
    int32_t m_Frequency = 0;
    // Stored beside the data; the data's own size is what counts.
    int32_t m_Size = 0;
    bool m_DecompressOnLoad = false;
    std::vector<uint8_t> m_AudioData;

    ALuint m_Buffer = 0;
    bool m_StreamClip = false;
    WWW* m_SourceStream = nullptr;
    // Seconds of a download's sound, once known; -1 before.
    double m_EstimatedDuration = -1.0;
    MoviePlayback* m_MoviePlayback = nullptr;
};
