#include "Runtime/Video/MovieTexture.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

KORVA_IMPLEMENT_CLASS(MovieTexture);

// Stored after the named object without texture settings: the loop flag, the
// sound's clip, the whole Ogg file (empty for a streamed movie).
template <class TransferFunction> void MovieTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    bool loop = m_Playback.GetLoop();
    transfer.Transfer(loop, "m_Loop");
    transfer.AlignTo4();
    transfer.Transfer(m_AudioClip, "m_AudioClip");
    transfer.Transfer(m_MovieData, "m_MovieData", kFieldFlagHidden);
    transfer.AlignTo4();
    if constexpr (TransferFunction::IsReading())
        m_Playback.SetLoop(loop);
}
KORVA_IMPLEMENT_TRANSFER(MovieTexture);

MovieTexture::MovieTexture(ObjectCreationMode mode)
    : VideoTexture(mode)
{
    m_Playback.SetFrameTarget(this);
    // No device texture yet: the wrap mode applies when one is made.
    m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

MovieTexture::~MovieTexture()
{
    m_Download.reset();
    m_Playback.Cleanup();
}

MovieAudioClip* MovieTexture::ResolveAudioClip() const
{
    return dynamic_cast<MovieAudioClip*>(m_AudioClip.Dereference());
}

void MovieTexture::InitStream(std::shared_ptr<MovieDownload> download)
{
    m_Download = std::move(download);
    m_MovieData.clear();
}

void MovieTexture::SetMovieData(std::vector<uint8_t> data)
{
    m_MovieData = std::move(data);
}

void MovieTexture::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    m_Playback.SetAudioClip(ResolveAudioClip());
    LoadMovie();
}

void MovieTexture::LoadMovie()
{
    const int maxTextureSize = GetGraphicsCaps().maxTextureSize;
    m_Playback.SetMaxPictureSize(maxTextureSize > 0 ? maxTextureSize : MoviePlayback::kDefaultMaxPictureSize);
    if (m_Download != nullptr)
        m_Playback.LoadFromStream(m_Download);
    else if (!m_MovieData.empty())
        m_Playback.LoadMovieData(m_MovieData.data(), m_MovieData.size());
    else
        return;
    // A movie with sound only has no picture to show.
    if (m_Playback.IsLoaded() && m_Playback.HasVideo())
        InitVideoMemory(m_Playback.GetMovieWidth(), m_Playback.GetMovieHeight());
}

void MovieTexture::Update()
{
    if (m_Playback.IsLoaded() && m_Playback.UpdatePlayback())
        UploadFrame();
}

void MovieTexture::Play()
{
    if (!m_Playback.IsLoaded())
        LoadMovie();
    if (!m_Playback.IsLoaded())
        return;
    m_Playback.SetPlaying(true);
    VideoTexture::Play();
}

void MovieTexture::Pause()
{
    if (!m_Playback.IsLoaded())
        return;
    m_Playback.SetPlaying(false);
    VideoTexture::Pause();
}

void MovieTexture::Stop()
{
    if (!m_Playback.IsLoaded())
        return;
    m_Playback.Rewind();
    m_Playback.SetPlaying(false);
    VideoTexture::Stop();
}

bool MovieTexture::IsPlaying() const
{
    return m_Playback.IsLoaded() && m_Playback.IsPlaying();
}

bool MovieTexture::IsReadyToPlay()
{
    if (!m_Playback.IsLoaded())
        LoadMovie();
    if (!m_Playback.IsLoaded())
        return false;
    if (m_Download == nullptr)
        return true;
    double length = m_Playback.GetDuration();
    if (length <= 0)
    {
        // Without a stated length, estimate it from the size the download
        // will have and the bit rate the stream claims; with neither known
        // yet there is nothing to go by.
        const float progress = m_Download->GetProgress();
        const int bitrate = m_Playback.GetEstimatedBitrate();
        if (!(progress > 0) || bitrate <= 0)
            return false;
        m_Download->LockPartialData();
        const double received = double(m_Download->GetPartialSize());
        m_Download->UnlockPartialData();
        const double totalBytes = std::trunc(received / double(progress));
        length = totalBytes / (double(bitrate) * 0.125);
    }
    return m_Download->GetETA() < float(length) * 1.1f;
}
