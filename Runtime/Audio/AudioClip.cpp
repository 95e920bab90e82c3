/*
 * Holds a sound's bytes and turns them into something OpenAL can play. The bytes come in through
 * Transfer, InitFromOggVorbis or InitFromPCM, and FillBuffer hands them to the buffer that
 * GetBuffer makes on first need; a stream clip is given no buffer. GetStreamMode picks the way of
 * playing from the format, the decompress flag and the library's Vorbis format, so
 * DetectVorbisExtension has to run before clips load. Both InitFrom methods and the destructor
 * close the clip's channels first, as those may still be reading the old bytes.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioChannel.h"
#include "Runtime/Audio/Streaming/AudioDevice.h"
#include "Runtime/Audio/Streaming/OggVorbisDecoding.h"
#include "Runtime/Audio/Streaming/OpenALEnums.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Video/MoviePlayback.h"
#include "Runtime/Video/WWWMovieDownload.h"
#include "Runtime/WebRequest/WWW.h"

#include <algorithm>
#include <cstdint>
#include <memory>

KORVA_IMPLEMENT_CLASS(AudioClip);

namespace
{
// The library's own Ogg Vorbis buffer format; 0 when it has none.
ALenum s_VorbisFormat = 0;
} // namespace

template <class TransferFunction> void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_Length, "m_Length");
    bool frequencyRead = false;
    if constexpr (TransferFunction::IsReadingByName())
    {
        // Older data kept the frequency under its first name.
        if (!transfer.StoredVersionIs(2))
        {
            transfer.TransferWithTypeName(m_Frequency, "m_Freq", "int");
            frequencyRead = true;
        }
    }
    if (!frequencyRead)
        transfer.TransferWithTypeName(m_Frequency, "m_Frequency", "int");
    transfer.TransferWithTypeName(m_Size, "m_Size", "int");
    transfer.Transfer(m_DecompressOnLoad, "m_DecompressOnLoad");
    transfer.AlignTo4();

    int32_t byteCount = int32_t(m_AudioData.size());
    int32_t dataPosition = 0;
    transfer.TransferTypelessHeader(byteCount, dataPosition, "audio data", kFieldFlagHidden);
    if constexpr (TransferFunction::IsReading())
    {
        // Swapping with an empty vector frees the old bytes before the new ones are allocated, so
        // a reload does not hold both; clear would keep the capacity.
        std::vector<uint8_t>().swap(m_AudioData);
        // A negative stored count is taken as an empty sound. The m_Size read above gives way to
        // the count that goes with the data.
        m_Size = std::max<int32_t>(byteCount, 0);
        m_AudioData.resize(size_t(m_Size));
        if (m_Size > 0)
        {
            transfer.TransferTypelessBody(dataPosition, 0, m_Size, m_AudioData.data());
            // Only 16-bit samples need their bytes reversed: 8-bit samples are single bytes, and
            // Ogg Vorbis is a byte stream whose order does not depend on the platform.
            if (transfer.ReversesByteOrder() && (m_Format == kFormatMono16 || m_Format == kFormatStereo16))
                SwapEndianArray(m_AudioData.data(), 2, m_AudioData.size() / 2);
        }
    }
    else
        transfer.TransferTypelessBody(dataPosition, 0, byteCount, m_AudioData.empty() ? nullptr : m_AudioData.data());
}
KORVA_IMPLEMENT_TRANSFER(AudioClip);

AudioClip::AudioClip(ObjectCreationMode mode)
    : Super(mode)
{
}

AudioClip::~AudioClip()
{
    // OpenAL refuses to delete a buffer that a source still holds, so the channels go before the
    // buffer.
    CloseAudioChannelsOfClip(*this);
    if (m_MoviePlayback != nullptr)
        m_MoviePlayback->SetAudioClip(nullptr);
    if (m_Buffer != 0 && CanCallOpenAL())
        OpenALAPI::alDeleteBuffers(1, &m_Buffer);
    if (m_SourceStream != nullptr)
        m_SourceStream->Release();
}

void AudioClip::DetectVorbisExtension()
{
    s_VorbisFormat = 0;
    if (CanCallOpenAL() && OpenALAPI::alIsExtensionPresent("AL_EXT_vorbis"))
        s_VorbisFormat = OpenALAPI::alGetEnumValue("AL_FORMAT_VORBIS_EXT");
}

void AudioClip::CheckConsistency()
{
    if (m_Format < kFormatNone || m_Format > kFormatOggVorbis)
        m_Format = kFormatNone;
}

void AudioClip::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (m_StreamClip || (m_Format == kFormatOggVorbis && !m_DecompressOnLoad && !HasVorbisFormat()))
        return;
    GetBuffer();
}

void AudioClip::PostLoad()
{
    Super::PostLoad();
    // Makes the buffer of a static clip that came out of AfterLoad without one; Vorbis and movie
    // streams are left alone.
    if (!m_StreamClip && m_Buffer == 0 && GetStreamMode() == kStaticBuffer)
        GetBuffer();
}

void AudioClip::SetSourceStream(WWW& request)
{
    if (m_SourceStream != nullptr)
        return;
    // This reference is released in the destructor. The early return above keeps a second request
    // from being retained over the first, which would then never be released.
    request.Retain();
    m_SourceStream = &request;
    m_StreamClip = true;
}

bool AudioClip::InitFromOggVorbis(const uint8_t* data, size_t size)
{
    OggVorbisInfo info;
    if (!GetOggVorbisInfo(data, size, info))
        return false;
    // Streams decode straight from the data being replaced.
    CloseAudioChannelsOfClip(*this);
    m_Format = kFormatOggVorbis;
    m_Frequency = info.frequency;
    m_Size = int32_t(size);
    m_Length = info.lengthSeconds;
    m_AudioData.assign(data, data + size);
    m_StreamClip = false;
    // Refills a buffer that already exists. Without one this does nothing, and GetBuffer fills the
    // buffer when it is first asked for.
    FillBuffer();
    SetDirty();
    return true;
}

bool AudioClip::InitFromPCM(Format format, int frequency, const uint8_t* data, size_t size)
{
    if (format < kFormatMono8 || format > kFormatStereo16 || frequency <= 0 || size > size_t(INT32_MAX))
        return false;
    // One frame is a sample for each channel; 16-bit mono and 8-bit stereo both take 2 bytes. For
    // example, 176400 bytes of 16-bit stereo at 44100 Hz are 176400 / 4 = 44100 frames, a length
    // of 1 second.
    const int bytesPerFrame = (format == kFormatMono8 ? 1 : format == kFormatStereo16 ? 4 : 2);
    CloseAudioChannelsOfClip(*this);
    m_Format = format;
    m_Frequency = frequency;
    m_Size = int32_t(size);
    m_Length = float(double(size / size_t(bytesPerFrame)) / frequency);
    m_AudioData.assign(data, data + size);
    m_StreamClip = false;
    FillBuffer();
    SetDirty();
    return true;
}

bool AudioClip::HasVorbisFormat() const
{
    return s_VorbisFormat != 0;
}

ALenum AudioClip::GetALFormat() const
{
    switch (m_Format)
    {
    case kFormatMono8:
        return OpenALEnum::kFormatMono8;
    case kFormatMono16:
        return OpenALEnum::kFormatMono16;
    case kFormatStereo8:
        return OpenALEnum::kFormatStereo8;
    case kFormatStereo16:
        return OpenALEnum::kFormatStereo16;
    case kFormatOggVorbis:
        return s_VorbisFormat;
    default:
        return 0;
    }
}

AudioClip::StreamMode AudioClip::GetStreamMode() const
{
    if (m_StreamClip)
        return kMovieStream;
    if (m_Format == kFormatOggVorbis && !m_DecompressOnLoad && !HasVorbisFormat())
        return kVorbisStream;
    return kStaticBuffer;
}

ALuint AudioClip::GetBuffer()
{
    // Ogg Vorbis to be decompressed qualifies even when GetALFormat gives 0, because FillBuffer
    // decodes it to PCM and uses the decoder's format instead.
    if (m_Buffer == 0 && !m_StreamClip && CanCallOpenAL() &&
        (GetALFormat() != 0 || (m_Format == kFormatOggVorbis && m_DecompressOnLoad)))
    {
        OpenALAPI::alGenBuffers(1, &m_Buffer);
        FillBuffer();
    }
    return m_Buffer;
}

bool AudioClip::FillBuffer()
{
    if (m_Buffer == 0)
        return true;
    if (m_Format == kFormatOggVorbis && m_DecompressOnLoad)
    {
        DecodedVorbis decoded;
        if (!DecodeOggVorbis(m_AudioData.data(), m_AudioData.size(), decoded))
            return false;
        OpenALAPI::alBufferData(m_Buffer, decoded.format, decoded.pcm.data(), ALsizei(decoded.pcm.size()),
                                decoded.frequency);
        return true;
    }
    OpenALAPI::alBufferData(m_Buffer, GetALFormat(), m_AudioData.data(), ALsizei(m_AudioData.size()), m_Frequency);
    return true;
}

void AudioClip::InitStreamFormat(int formatCode, int frequency)
{
    m_Format = formatCode;
    m_Frequency = frequency;
    m_StreamClip = true;
}

bool AudioClip::IsReadyToPlay()
{
    if (m_SourceStream == nullptr)
        return true;
    // True for the initial -1 and for NaN as well as 0, so the estimate is tried again on each
    // call until it gives a usable length.
    if (!(m_EstimatedDuration > 0.0))
    {
        // This player only reads the headers for a length or bit rate and goes at the end of the
        // block; it is not the one that plays the sound.
        auto movie = std::make_unique<MoviePlayback>();
        if (!movie->LoadFromStream(std::make_shared<WWWMovieDownload>(*m_SourceStream)))
            return false;
        // All of it is there: nothing is left to wait for, however short the
        // sound (or however little its headers tell of its length).
        if (m_SourceStream->IsDone())
            return true;
        m_EstimatedDuration = movie->GetDuration();
        if (!(m_EstimatedDuration > 0.0))
        {
            const float progress = m_SourceStream->GetProgress();
            const int bitRate = movie->GetEstimatedBitrate();
            if (progress > 0.0f && bitRate > 0)
            {
                // The size is read under the lock because the download may still be growing. With
                // 100000 bytes at progress 0.25 the whole is 400000 bytes; at 128000 bits, or
                // 16000 bytes, a second that lasts 25 seconds.
                m_SourceStream->LockPartialData();
                const double totalBytes = double(m_SourceStream->GetPartialSize()) / progress;
                m_SourceStream->UnlockPartialData();
                m_EstimatedDuration = totalBytes / (bitRate * 0.125);
            }
        }
        if (!(m_EstimatedDuration > 0.0))
            return false;
    }
    // The rest may take up to a tenth longer to arrive than the sound lasts: a sound of 25 seconds
    // is ready once the remaining time is below 27.5 seconds.
    return m_SourceStream->GetETA() < 1.1 * m_EstimatedDuration;
}
