/*
 * Feeds libvorbisfile from a borrowed byte range through callbacks and hands the decoded samples
 * to the caller. The library receives this object as its data source, so the read, seek and tell
 * callbacks cast that pointer back and work on m_Data, m_Size and m_Position. A non-null m_Data
 * doubles as the open flag: reading, seeking and the time queries test it before touching the
 * decoder state.
 */
#include "Runtime/Audio/Streaming/VorbisMemoryStream.h"

#include "Runtime/Audio/Streaming/OpenALEnums.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

struct VorbisMemoryStream::Decoder
{
    OggVorbis_File file{};
};

VorbisMemoryStream::VorbisMemoryStream()
    : m_Decoder(std::make_unique<Decoder>())
{
}

VorbisMemoryStream::~VorbisMemoryStream()
{
    Close();
}

bool VorbisMemoryStream::Open(const uint8_t* data, size_t size)
{
    Close();
    if (data == nullptr)
        return false;
    // The three source fields must be set before the open call, because ov_open_callbacks already
    // reads the stream's headers through ReadCallback.
    m_Data = data;
    m_Size = size;
    m_Position = 0;
    const ov_callbacks callbacks = {&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};
    if (ov_open_callbacks(this, &m_Decoder->file, nullptr, 0, callbacks) != 0)
    {
        // A failed open leaves nothing to clear.
        m_Data = nullptr;
        return false;
    }
    const vorbis_info* info = ov_info(&m_Decoder->file, -1);
    m_Channels = info != nullptr ? info->channels : 0;
    m_Rate = info != nullptr ? int(info->rate) : 0;
    m_Format = m_Channels == 1 ? OpenALEnum::kFormatMono16 : OpenALEnum::kFormatStereo16;
    return true;
}

void VorbisMemoryStream::Close()
{
    if (m_Data == nullptr)
        return;
    m_Data = nullptr;
    ov_clear(&m_Decoder->file);
}

long VorbisMemoryStream::Read(void* buffer, int capacity)
{
    if (m_Data == nullptr)
        return -1;
    int link = 0;
    // The arguments 0, 2, 1 ask for little-endian, two-byte, signed samples. One call may return
    // far less than capacity, so a caller that wants a full buffer has to loop.
    return ov_read(&m_Decoder->file, static_cast<char*>(buffer), capacity, 0, 2, 1, &link);
}

void VorbisMemoryStream::Rewind()
{
    Seek(0.0);
}

void VorbisMemoryStream::Seek(double seconds)
{
    if (m_Data != nullptr)
        ov_time_seek(&m_Decoder->file, seconds);
}

double VorbisMemoryStream::GetTime()
{
    return m_Data != nullptr ? ov_time_tell(&m_Decoder->file) : 0.0;
}

double VorbisMemoryStream::GetTotalTime()
{
    return m_Data != nullptr ? ov_time_total(&m_Decoder->file, -1) : 0.0;
}

int64_t VorbisMemoryStream::GetTotalFrames()
{
    return m_Data != nullptr ? int64_t(ov_pcm_total(&m_Decoder->file, -1)) : -1;
}

// Copies no more than what is left: with 100 bytes remaining and 4096 wanted it copies 100, and
// the next call returns 0, the end of the data.
size_t VorbisMemoryStream::ReadCallback(void* destination, size_t size, size_t count, void* source)
{
    auto& stream = *static_cast<VorbisMemoryStream*>(source);
    if (stream.m_Position >= stream.m_Size || size == 0)
        return 0;
    const size_t wanted = size * count;
    const size_t copied = std::min(wanted, stream.m_Size - stream.m_Position);
    std::memcpy(destination, stream.m_Data + stream.m_Position, copied);
    stream.m_Position += copied;
    return copied;
}

// A zero move from the current position succeeds, which is how libvorbisfile finds that the stream
// is seekable; Seek and the total lengths depend on that.
int VorbisMemoryStream::SeekCallback(void* source, int64_t offset, int origin)
{
    auto& stream = *static_cast<VorbisMemoryStream*>(source);
    int64_t position = 0;
    switch (origin)
    {
    case SEEK_SET:
        position = offset;
        break;
    case SEEK_CUR:
        position = int64_t(stream.m_Position) + offset;
        break;
    case SEEK_END:
        position = int64_t(stream.m_Size) + offset;
        break;
    default:
        return -1;
    }
    // A position before the start is refused; one past the end reads nothing.
    if (position < 0)
        return -1;
    stream.m_Position = size_t(position);
    return 0;
}

// The bytes are borrowed, so there is nothing to release.
int VorbisMemoryStream::CloseCallback(void* /*source*/)
{
    return 0;
}

long VorbisMemoryStream::TellCallback(void* source)
{
    return long(static_cast<VorbisMemoryStream*>(source)->m_Position);
}
