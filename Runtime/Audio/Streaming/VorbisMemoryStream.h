#pragma once

#include "PlatformDependent/RuntimeLibraries/OpenALFunctions.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// An Ogg Vorbis decoder over bytes in memory, through libvorbisfile. The
// bytes are borrowed: they must outlive the open stream. Output is signed
// 16-bit little-endian samples, interleaved. One thread at a time.
class VorbisMemoryStream
{
public:
    VorbisMemoryStream();
    ~VorbisMemoryStream();
    VorbisMemoryStream(const VorbisMemoryStream&) = delete;
    VorbisMemoryStream& operator=(const VorbisMemoryStream&) = delete;

    // Opens over data (closing an open stream first); false, the stream
    // closed, when the bytes are no Ogg Vorbis stream.
    bool Open(const uint8_t* data, size_t size);
    void Close();
    bool IsOpen() const { return m_Data != nullptr; }

    // Decodes up to capacity bytes; the byte count, 0 at the end of the
    // stream, negative on a decoding error.
    long Read(void* buffer, int capacity);
    void Rewind();
    void Seek(double seconds);
    // The decoder's position, seconds.
    double GetTime();
    // The whole stream's length, seconds.
    double GetTotalTime();
    // Frames (samples per channel) of the whole stream; negative when
    // unknown.
    int64_t GetTotalFrames();

    // AL_FORMAT_MONO16 for one channel, AL_FORMAT_STEREO16 otherwise.
    ALenum GetFormat() const { return m_Format; }
    int GetChannels() const { return m_Channels; }
    int GetRate() const { return m_Rate; }

private:
    static size_t ReadCallback(void* destination, size_t size, size_t count, void* source);
    static int SeekCallback(void* source, int64_t offset, int origin);
    static int CloseCallback(void* source);
    static long TellCallback(void* source);

    const uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Position = 0;
    // The decoder state, kept out of this header.
    struct Decoder;
    std::unique_ptr<Decoder> m_Decoder;
    ALenum m_Format = 0;
    int m_Channels = 0;
    int m_Rate = 0;
};
