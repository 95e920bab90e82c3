/*
 * Plays an Ogg movie with Theora pictures, Vorbis sound or both, from a memory block or a growing
 * download. A load reads the headers and sets up the decoders; after that UpdatePlayback lends the
 * data to Update, which feeds the Ogg layer, hands pages to the streams, fills one sound block and
 * holds one decoded frame. The block goes to the audio channel, and the frame is drawn when
 * GetTime reaches its time. The clock follows the sound heard while a channel plays it, otherwise
 * real time. The header counts also record which streams exist, so cleanup and rewinding depend on
 * them.
 */
#include "Runtime/Video/MoviePlayback.h"

#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Video/YUVToARGB.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ogg/ogg.h>
#include <theora/theora.h>
#include <vorbis/codec.h>

// The library states of one player. Kept out of the header so that only this
// file sees the codec libraries.
struct MoviePlayback::Decoders
{
    ogg_sync_state sync;
    ogg_stream_state theoraStream;
    ogg_stream_state vorbisStream;
    theora_info theoraInfo;
    theora_comment theoraComment;
    theora_state theoraState;
    vorbis_info vorbisInfo;
    vorbis_comment vorbisComment;
    vorbis_dsp_state vorbisDsp;
    vorbis_block vorbisBlock;

    Decoders()
    {
        std::memset(&theoraStream, 0, sizeof(theoraStream));
        std::memset(&vorbisStream, 0, sizeof(vorbisStream));
        std::memset(&theoraState, 0, sizeof(theoraState));
        std::memset(&vorbisDsp, 0, sizeof(vorbisDsp));
        std::memset(&vorbisBlock, 0, sizeof(vorbisBlock));
        ogg_sync_init(&sync);
        vorbis_info_init(&vorbisInfo);
        vorbis_comment_init(&vorbisComment);
        theora_comment_init(&theoraComment);
        theora_info_init(&theoraInfo);
    }
    // The parts every state has; the streams and the synthesis and decoder
    // states exist only for the streams found, and their owner frees those.
    ~Decoders()
    {
        vorbis_comment_clear(&vorbisComment);
        vorbis_info_clear(&vorbisInfo);
        theora_comment_clear(&theoraComment);
        theora_info_clear(&theoraInfo);
        ogg_sync_clear(&sync);
    }
    // The codec states point at the info structures beside them and own library memory, so a copy
    // would point into the other object and free that memory twice.
    Decoders(const Decoders&) = delete;
    Decoders& operator=(const Decoders&) = delete;
};

namespace
{
constexpr double kMaxClockStep = 0.1;
constexpr int kUnknownBitrate = 500000;
// How far the coded frame may exceed the picture: the picture offset is at
// most 255 and the frame is padded to 16.
constexpr int kMaxFramePadding = 255 + 16;

// The "DURATION" comment's value read with "%f", when there is one.
bool ReadDuration(const char* comment, float& outDuration)
{
    // sscanf writes only on a match, so a missing or unreadable comment leaves the duration as it
    // was; text after the number is ignored.
    return comment != nullptr && std::sscanf(comment, "%f", &outDuration) == 1;
}
} // namespace

int16_t ConvertMovieSample(float value)
{
    // The product is a float, as the decoder's samples are.
    const float scaled = value * 32767.0f;
    // Negated so that NaN is caught here as well. Inside the range, 0.5 becomes 16383.5 and is
    // rounded away from zero to 16384.
    if (!(scaled < 32767.0f))
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    return int16_t(std::lroundf(scaled));
}

MoviePlayback::MoviePlayback()
    : m_Decoders(std::make_unique<Decoders>())
    , m_SoundBuffer(std::make_unique<uint8_t[]>(kSoundBufferBytes))
{
    GetYUVTables();
}

MoviePlayback::~MoviePlayback()
{
    Cleanup();
}

// Frees what the found streams own, then puts fresh library states in place and marks the movie as
// not loaded. The decoder states go before the old Decoders object, whose destructor clears the
// info structures they refer to. The data pointer, read position, download, clip and m_Playing are
// left to the caller.
void MoviePlayback::ResetDecoders()
{
    Decoders& d = *m_Decoders;
    if (m_VorbisHeaders != 0)
    {
        ogg_stream_clear(&d.vorbisStream);
        if (m_VorbisDecoderReady)
        {
            vorbis_block_clear(&d.vorbisBlock);
            vorbis_dsp_clear(&d.vorbisDsp);
        }
    }
    if (m_TheoraHeaders != 0)
    {
        ogg_stream_clear(&d.theoraStream);
        if (m_TheoraDecoderReady)
            theora_clear(&d.theoraState);
    }
    m_Decoders = std::make_unique<Decoders>();

    m_TheoraHeaders = 0;
    m_VorbisHeaders = 0;
    m_TheoraDecoderReady = false;
    m_VorbisDecoderReady = false;
    m_Loaded = false;
    m_PlaybackStarted = false;
    m_FrameReady = false;
    m_SoundFill = 0;
    m_SoundBufferFull = false;
    m_SoundGranule = 0;
    m_QueuedSoundGranule = 0;
    m_LastSoundBlock = false;
    m_SoundHandedOver = false;
    m_ClockPastSound = false;
    m_DataBroken = false;
    m_Finished = false;
    m_Duration = -1.0f;
}

void MoviePlayback::Cleanup()
{
    ResetDecoders();
    // Another player may have taken the clip over since, and its link must stay. The clip has to
    // be alive here unless the pointer is null.
    if (m_AudioClip != nullptr && m_AudioClip->GetMoviePlayback() == this)
        m_AudioClip->SetMoviePlayback(nullptr);
    m_Download.reset();
    m_Data = nullptr;
    m_DataSize = 0;
    m_ReadPosition = 0;
    m_Playing = false;
}

// Copies the next piece into the Ogg layer and returns its size; 0 means no data, none left or no
// buffer. Because of the copy, the Ogg layer never refers to m_Data itself, which may therefore
// change between calls.
size_t MoviePlayback::FeedData()
{
    if (m_Data == nullptr || DataExhausted())
        return 0;
    const size_t bytes = std::min(kFeedBytes, m_DataSize - m_ReadPosition);
    char* buffer = ogg_sync_buffer(&m_Decoders->sync, long(kFeedBytes));
    if (buffer == nullptr)
        return 0;
    std::memcpy(buffer, m_Data + m_ReadPosition, bytes);
    ogg_sync_wrote(&m_Decoders->sync, long(bytes));
    m_ReadPosition += bytes;
    return bytes;
}

void MoviePlayback::HandPageToStreams(void* page)
{
    // Each stream state takes only the pages of its own serial number.
    ogg_page* oggPage = static_cast<ogg_page*>(page);
    // A count of 0 means that the stream state was never set up and can take no page.
    if (m_TheoraHeaders != 0)
        ogg_stream_pagein(&m_Decoders->theoraStream, oggPage);
    if (m_VorbisHeaders != 0)
        ogg_stream_pagein(&m_Decoders->vorbisStream, oggPage);
}

// The data is borrowed, not copied as a whole: FeedData goes on reading it during playback, so it
// must stay in place until Cleanup or until other data replaces it.
bool MoviePlayback::LoadMovieData(const uint8_t* data, size_t size)
{
    if (data == nullptr)
    {
        ErrorString("LoadMoveData got NULL!");
        return false;
    }
    m_Data = data;
    m_DataSize = size;
    return ReadHeaders(false);
}

// Can be called again with the same download until it succeeds, since false may just mean that too
// little has arrived. Each attempt that has enough bytes reads the headers from the first byte
// again.
bool MoviePlayback::LoadFromStream(std::shared_ptr<MovieDownload> download)
{
    if (download != m_Download)
        m_Download = std::move(download);
    if (m_Download == nullptr)
        return false;
    bool loaded = false;
    m_Download->LockPartialData();
    const uint8_t* data = m_Download->GetPartialData();
    const size_t size = m_Download->GetPartialSize();
    // A finished download smaller than the threshold is the whole movie.
    const bool done = m_Download->IsDone();
    if (data != nullptr && (size >= kMinimumStreamBytes || (done && size > 0)))
    {
        m_Data = data;
        m_DataSize = size;
        loaded = ReadHeaders(!done);
    }
    // The pointer is valid only under the lock. m_ReadPosition stays, so playback goes on after
    // the last piece fed here.
    m_Data = nullptr;
    m_Download->UnlockPartialData();
    return loaded;
}

// Finds the first Theora and the first Vorbis stream, reads three header packets of each and sets
// up the decoders. Every failure goes through ResetDecoders, so no half-read movie remains. With
// moreDataMayCome, running out of data is not reported, since a later attempt may succeed.
bool MoviePlayback::ReadHeaders(bool moreDataMayCome)
{
    ResetDecoders();
    Decoders& d = *m_Decoders;
    m_ReadPosition = 0;

    // The stream-opening pages come first; the first other page ends them.
    ogg_page page;
    bool headerPagesDone = false;
    while (!headerPagesDone)
    {
        if (FeedData() == 0)
            break;
        int result;
        while (!headerPagesDone && (result = ogg_sync_pageout(&d.sync, &page)) != 0)
        {
            if (result < 0)
                continue;
            if (!ogg_page_bos(&page))
            {
                // The Ogg layer gives out a page once, and this one already carries later packets,
                // so it is passed on before the search ends.
                HandPageToStreams(&page);
                headerPagesDone = true;
                break;
            }
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&page));
            ogg_stream_pagein(&test, &page);
            ogg_packet packet;
            const bool hasPacket = ogg_stream_packetout(&test, &packet) > 0;
            if (hasPacket && m_TheoraHeaders == 0 &&
                theora_decode_header(&d.theoraInfo, &d.theoraComment, &packet) >= 0)
            {
                // The byte copy moves the buffers of test to the player, so test is not cleared on
                // this path. Its first header packet is already taken out, hence the count of 1.
                std::memcpy(&d.theoraStream, &test, sizeof(test));
                m_TheoraHeaders = 1;
            }
            else if (hasPacket && m_VorbisHeaders == 0 &&
                     vorbis_synthesis_headerin(&d.vorbisInfo, &d.vorbisComment, &packet) >= 0)
            {
                std::memcpy(&d.vorbisStream, &test, sizeof(test));
                m_VorbisHeaders = 1;
            }
            else
            {
                ogg_stream_clear(&test);
            }
        }
    }

    if (m_TheoraHeaders == 0 && m_VorbisHeaders == 0)
    {
        // Once the opening pages are over, more data would not help, so the message is due even
        // during a download.
        if (!moreDataMayCome || headerPagesDone)
            PrintToConsole("No Theora or Vorbis stream in the movie data.\n");
        ResetDecoders();
        return false;
    }

    while ((m_TheoraHeaders != 0 && m_TheoraHeaders < 3) || (m_VorbisHeaders != 0 && m_VorbisHeaders < 3))
    {
        ogg_packet packet;
        int result;
        // Stops at three, because the next packet is the first with picture data and belongs to
        // DecodeVideo. The same holds for Vorbis and DecodeSound.
        while (m_TheoraHeaders != 0 && m_TheoraHeaders < 3 && (result = ogg_stream_packetout(&d.theoraStream, &packet)))
        {
            if (result < 0 || theora_decode_header(&d.theoraInfo, &d.theoraComment, &packet) != 0)
            {
                PrintToConsole("Error parsing Theora stream headers; corrupt stream?\n");
                ResetDecoders();
                return false;
            }
            ++m_TheoraHeaders;
        }
        while (m_VorbisHeaders != 0 && m_VorbisHeaders < 3 && (result = ogg_stream_packetout(&d.vorbisStream, &packet)))
        {
            if (result < 0 || vorbis_synthesis_headerin(&d.vorbisInfo, &d.vorbisComment, &packet) != 0)
            {
                PrintToConsole("Error parsing Vorbis stream headers; corrupt stream?\n");
                ResetDecoders();
                return false;
            }
            ++m_VorbisHeaders;
        }
        if ((m_TheoraHeaders == 0 || m_TheoraHeaders >= 3) && (m_VorbisHeaders == 0 || m_VorbisHeaders >= 3))
            break;
        // Pages already in the Ogg layer go first; another piece is fed only when it has no whole
        // page. Pages left over at the end are picked up by TakePages.
        const int pageResult = ogg_sync_pageout(&d.sync, &page);
        if (pageResult > 0)
        {
            HandPageToStreams(&page);
        }
        else if (pageResult == 0 && FeedData() == 0)
        {
            // A download that is still running may bring the rest later.
            if (!moreDataMayCome)
                PrintToConsole("End of file while searching for codec headers.\n");
            ResetDecoders();
            return false;
        }
    }

    if (m_TheoraHeaders != 0)
    {
        const theora_info& info = d.theoraInfo;
        const int64_t maxPicture = m_MaxPictureSize;
        // Checked before theora_decode_init, which allocates frames of the coded size. frame_width
        // is the picture, width the coded frame: with a limit of 4096 the coded width may reach
        // 4096 + 271 = 4367.
        if (info.frame_width > maxPicture || info.frame_height > maxPicture ||
            info.width > maxPicture + kMaxFramePadding || info.height > maxPicture + kMaxFramePadding)
        {
            ErrorString(FormatString("Movie of %ux%u pixels is larger than the largest texture (%d); it is not loaded.",
                                     unsigned(info.frame_width), unsigned(info.frame_height), m_MaxPictureSize));
            ResetDecoders();
            return false;
        }
        if (theora_decode_init(&d.theoraState, &d.theoraInfo) != 0)
        {
            PrintToConsole("Error parsing Theora stream headers; corrupt stream?\n");
            ResetDecoders();
            return false;
        }
        m_TheoraDecoderReady = true;
        // A duration in the Vorbis comments replaces this one; with neither, it stays -1.
        ReadDuration(theora_comment_query(&d.theoraComment, const_cast<char*>("DURATION"), 0), m_Duration);
    }
    else
    {
        theora_info_clear(&d.theoraInfo);
        theora_comment_clear(&d.theoraComment);
    }

    if (m_VorbisHeaders != 0)
    {
        vorbis_synthesis_init(&d.vorbisDsp, &d.vorbisInfo);
        vorbis_block_init(&d.vorbisDsp, &d.vorbisBlock);
        m_VorbisDecoderReady = true;
        ReadDuration(vorbis_comment_query(&d.vorbisComment, "DURATION", 0), m_Duration);
    }
    else
    {
        vorbis_info_clear(&d.vorbisInfo);
        vorbis_comment_clear(&d.vorbisComment);
    }

    m_PlaybackStarted = false;
    m_Loaded = true;
    // The clip is touched only after the last failing exit, so a refused movie leaves it as it
    // was.
    if (m_AudioClip != nullptr)
    {
        const bool sound = m_VorbisHeaders != 0;
        m_AudioClip->InitStreamFormat(sound ? 2 * d.vorbisInfo.channels : 0, sound ? int(d.vorbisInfo.rate) : 0);
        m_AudioClip->SetMoviePlayback(this);
    }
    return true;
}

// m_Loaded is part of the answer because the header counts are already above 0 while ReadHeaders
// works.
bool MoviePlayback::HasVideo() const
{
    return m_Loaded && m_TheoraHeaders != 0;
}

bool MoviePlayback::HasSound() const
{
    return m_Loaded && m_VorbisHeaders != 0;
}

int MoviePlayback::GetSoundChannels() const
{
    return HasSound() ? m_Decoders->vorbisInfo.channels : 0;
}

int MoviePlayback::GetSoundRate() const
{
    return HasSound() ? int(m_Decoders->vorbisInfo.rate) : 0;
}

int MoviePlayback::GetMovieWidth() const
{
    return HasVideo() ? int(m_Decoders->theoraInfo.frame_width) : 0;
}

int MoviePlayback::GetMovieHeight() const
{
    return HasVideo() ? int(m_Decoders->theoraInfo.frame_height) : 0;
}

// Summed in 64 bits, as the two rates together could overflow an int. With no target rate for the
// pictures and a nominal 128000 for the sound, the estimate is 628000.
int MoviePlayback::GetEstimatedBitrate() const
{
    int64_t bitrate = 0;
    if (HasVideo())
    {
        const int target = m_Decoders->theoraInfo.target_bitrate;
        bitrate += target != 0 ? target : kUnknownBitrate;
    }
    if (HasSound())
    {
        const vorbis_info& info = m_Decoders->vorbisInfo;
        if (info.bitrate_nominal > 0)
            bitrate += info.bitrate_nominal;
        else if (info.bitrate_upper > 0)
            bitrate += info.bitrate_upper;
    }
    return int(std::clamp<int64_t>(bitrate, INT32_MIN, INT32_MAX));
}

// Not a plain query: each call sets m_LastTime and may move m_StartTime. With sound, the time is
// what was queued less what is unheard: at 44100 Hz in stereo, 88200 frames queued and 88200 bytes
// (22050 frames) unheard give 66150 / 44100 = 1.5 seconds.
double MoviePlayback::GetTime()
{
    const MovieClock& clock = GetMovieClock();
    const double now = clock.GetRealtimeSinceStartup();
    if (m_VorbisHeaders != 0 && m_SoundOutputAvailable && m_AudioChannel != nullptr && !m_ClockPastSound)
    {
        const vorbis_info& info = m_Decoders->vorbisInfo;
        const size_t frameBytes = 2 * size_t(info.channels);
        const int64_t unheard =
            int64_t(std::min<size_t>(m_AudioChannel->GetUnheardMovieAudioBytes() / frameBytes, size_t(INT64_MAX)));
        // After a rewind the channel may still be playing the end of the
        // last pass: this pass is at its start until that is heard.
        const int64_t heard = std::max<int64_t>(m_QueuedSoundGranule - unheard, 0);
        m_LastTime = double(heard) / double(info.rate);
        // Once the last sound was heard, real time goes on from there (the
        // pictures may outlast the sound).
        if (m_SoundHandedOver && unheard == 0)
        {
            m_ClockPastSound = true;
            // Lets the real-time branch begin at the time the sound reached: 12 s at a clock
            // reading of 100 s sets the start to 88.
            m_StartTime = now - m_LastTime;
        }
        return m_LastTime;
    }
    double time = now - m_StartTime;
    // A step back, or one of more than 0.1 s, becomes a step of 0.1 s: after 5.0, a raw 8.0 moves
    // the start by 2.9 and gives 5.1. A long gap between two calls thus does not make the movie
    // skip ahead.
    if (time > m_LastTime + kMaxClockStep || time < m_LastTime)
    {
        m_StartTime += time - m_LastTime - kMaxClockStep;
        // Read back from the moved start, so that a second reading at the
        // same moment gives the very same value and is not taken for a step
        // back by a rounding error.
        time = now - m_StartTime;
    }
    m_LastTime = time;
    return time;
}

// Starts the data over without parsing the headers again: the info structures are kept and the
// decoder states rebuilt from them. The header packets come by once more, but do not decode as
// sound or picture, so DecodeSound and DecodeVideo pass over them. m_PlaybackStarted is left
// alone, so another pass does not wait for the buffers to fill.
void MoviePlayback::Rewind()
{
    Decoders& d = *m_Decoders;
    m_ReadPosition = 0;
    ogg_sync_reset(&d.sync);
    if (m_TheoraHeaders != 0)
    {
        ogg_stream_reset(&d.theoraStream);
        if (m_TheoraDecoderReady)
        {
            theora_clear(&d.theoraState);
            // If this fails, the flag keeps DecodeVideo away from the state and ResetDecoders from
            // clearing it.
            m_TheoraDecoderReady = theora_decode_init(&d.theoraState, &d.theoraInfo) == 0;
        }
    }
    if (m_VorbisHeaders != 0)
    {
        ogg_stream_reset(&d.vorbisStream);
        if (m_VorbisDecoderReady)
        {
            vorbis_block_clear(&d.vorbisBlock);
            vorbis_dsp_clear(&d.vorbisDsp);
            vorbis_synthesis_init(&d.vorbisDsp, &d.vorbisInfo);
            vorbis_block_init(&d.vorbisDsp, &d.vorbisBlock);
        }
    }
    m_FrameReady = false;
    m_LastTime = 0;
    m_SoundFill = 0;
    m_SoundBufferFull = false;
    m_SoundGranule = -1;
    m_QueuedSoundGranule = 0;
    m_LastSoundBlock = false;
    m_SoundHandedOver = false;
    m_ClockPastSound = false;
    m_Finished = false;
    m_DataBroken = false;
    m_StartTime = GetMovieClock().GetGameTime();
}

// Fills the sound block, using up samples already decoded before taking another packet. Returns
// whether anything was consumed, which Update needs to tell progress from a standstill; a partly
// filled block is kept for the next call.
bool MoviePlayback::DecodeSound()
{
    Decoders& d = *m_Decoders;
    bool progressed = false;
    while (!m_SoundBufferFull)
    {
        float** pcm = nullptr;
        const int frames = vorbis_synthesis_pcmout(&d.vorbisDsp, &pcm);
        if (frames > 0)
        {
            const int channels = d.vorbisInfo.channels;
            // Counted in sample frames, so that a block never ends between the channels of one
            // frame. What does not fit stays in the decoder.
            const int room = (kSoundBufferBytes - m_SoundFill) / 2 / channels;
            const int taken = std::min(frames, room);
            int16_t* out = reinterpret_cast<int16_t*>(m_SoundBuffer.get() + m_SoundFill);
            for (int frame = 0; frame < taken; ++frame)
                for (int channel = 0; channel < channels; ++channel)
                    *out++ = ConvertMovieSample(pcm[channel][frame]);
            vorbis_synthesis_read(&d.vorbisDsp, taken);
            m_SoundFill += taken * channels * 2;
            // Full once no whole sample frame fits: with 3, 5, 6 or 7
            // channels the block never ends exactly at its size.
            m_SoundBufferFull = m_SoundFill + 2 * channels > kSoundBufferBytes;
            // The decoder's position is the end of all samples pending: 10000 with 1024 pending
            // and 200 taken puts the end of the block at 9176.
            if (d.vorbisDsp.granulepos >= 0)
                m_SoundGranule = d.vorbisDsp.granulepos - frames + taken;
            else // -1 after a rewind: nothing decoded yet
                m_SoundGranule = std::max<int64_t>(m_SoundGranule, 0) + taken;
            progressed = true;
            continue;
        }
        ogg_packet packet;
        const int result = ogg_stream_packetout(&d.vorbisStream, &packet);
        if (result == 0)
            break;
        progressed = true;
        if (result > 0 && vorbis_synthesis(&d.vorbisBlock, &packet) == 0)
            vorbis_synthesis_blockin(&d.vorbisDsp, &d.vorbisBlock);
    }
    return progressed;
}

// Called at the end of the data. A partly filled block is declared full and last, so that Update
// queues it like the others and then marks the sound as handed over; with an empty block that mark
// is set at once. Handed over does not mean heard: GetTime still waits for the channel to run dry.
bool MoviePlayback::EndSound()
{
    if (m_SoundHandedOver || m_LastSoundBlock)
        return false;
    if (m_SoundFill == 0)
    {
        m_SoundHandedOver = true;
        return false;
    }
    m_SoundBufferFull = true;
    m_LastSoundBlock = true;
    return true;
}

// Decodes until one frame is in time to be shown. That frame stays inside the decoder until
// ConvertFrame fetches it, so no packet may be decoded while m_FrameReady is set. Late frames are
// still decoded because later ones build on them.
bool MoviePlayback::DecodeVideo()
{
    Decoders& d = *m_Decoders;
    bool progressed = false;
    while (!m_FrameReady && m_TheoraDecoderReady)
    {
        ogg_packet packet;
        const int result = ogg_stream_packetout(&d.theoraStream, &packet);
        if (result == 0)
            break;
        progressed = true;
        // Packets that fail to decode are never shown.
        if (result < 0 || theora_decode_packetin(&d.theoraState, &packet) != 0)
            continue;
        m_FrameGranule = d.theoraState.granulepos;
        m_FrameTime = theora_granule_time(&d.theoraState, m_FrameGranule);
        // Frames that are already late are decoded and dropped.
        if (GetTime() <= m_FrameTime)
            m_FrameReady = true;
    }
    return progressed;
}

void MoviePlayback::ConvertFrame(MovieFrameBuffer& buffer)
{
    Decoders& d = *m_Decoders;
    yuv_buffer yuv;
    if (theora_decode_YUVout(&d.theoraState, &yuv) != 0)
        return;
    const theora_info& info = d.theoraInfo;
    // Chroma at half resolution across for 4:2:2 and 4:2:0, down only for
    // 4:2:0; the reserved format never gets past the decoder's headers.
    const int shiftX = info.pixelformat == OC_PF_444 ? 0 : 1;
    const int shiftY = info.pixelformat == OC_PF_420 ? 1 : 0;
    const int64_t width = info.frame_width;
    const int64_t height = info.frame_height;
    const int64_t offsetX = info.offset_x;
    const int64_t offsetY = info.offset_y;
    // The decoder's planes must hold the whole picture and the buffer must
    // hold it too; a stream that claims otherwise shows nothing.
    const bool fitsPlanes = offsetX + width <= yuv.y_width && offsetY + height <= yuv.y_height &&
                            (offsetX + width - 1) >> shiftX < yuv.uv_width &&
                            (offsetY + height - 1) >> shiftY < yuv.uv_height;
    // The last picture column decides the chroma width needed: offset 1 and width 4 end at column
    // 4, so halved chroma needs column 2, a width of at least 3.
    if (width <= 0 || height <= 0 || !fitsPlanes || width > buffer.width || height > buffer.height)
        return;
    // Chroma blocks lie on the coded frame's grid, not on the picture's.
    YUVPicture picture;
    picture.y = yuv.y + offsetY * yuv.y_stride + offsetX;
    const int64_t chromaOffset = (offsetY >> shiftY) * yuv.uv_stride + (offsetX >> shiftX);
    picture.u = yuv.u + chromaOffset;
    picture.v = yuv.v + chromaOffset;
    picture.yStride = yuv.y_stride;
    picture.uvStride = yuv.uv_stride;
    picture.width = int(width);
    picture.height = int(height);
    picture.chromaShiftX = shiftX;
    picture.chromaShiftY = shiftY;
    // Tells whether the picture starts on the second pixel of a chroma pair: offset 3 gives chroma
    // column 1 and phase 1.
    picture.chromaPhaseX = int(offsetX & shiftX);
    picture.chromaPhaseY = int(offsetY & shiftY);
    ConvertYUVToARGB(picture, buffer.pixels, buffer.width * 4);
}

// Moves every whole page on to the streams and returns whether there was one. New pages take back
// m_Finished, which may have been set only because a download had run dry; m_DataBroken stays set
// until a rewind or reset.
bool MoviePlayback::TakePages()
{
    bool taken = false;
    ogg_page page;
    int result;
    while ((result = ogg_sync_pageout(&m_Decoders->sync, &page)) != 0)
    {
        if (result < 0)
        {
            // Bytes that are no page were skipped.
            m_DataBroken = true;
            continue;
        }
        HandPageToStreams(&page);
        m_Finished = false;
        taken = true;
    }
    return taken;
}

// Runs passes until a due frame was taken out (true, even with no target to draw it in) or nothing
// is left to do for now (false). One pass fills the sound block and the frame, feeds at most one
// piece of data, then gives out what is due.
bool MoviePlayback::Update()
{
    const bool hasVideo = m_TheoraHeaders != 0;
    const bool hasSound = m_VorbisHeaders != 0;
    for (;;)
    {
        // Taken before the pass, because the pass may feed the last bytes itself, and those need
        // another one to be decoded.
        const bool exhaustedBefore = DataExhausted();
        bool progressed = false;

        // Without data this only asks, and false means that the channel plays movie sound. It must
        // come before DecodeVideo, where GetTime picks its clock by this flag.
        m_SoundOutputAvailable = m_AudioChannel != nullptr && !m_AudioChannel->QueueMovieAudio(nullptr, 0);
        if (hasSound && m_SoundOutputAvailable)
        {
            progressed |= DecodeSound();
            // Decoding stopped short of a full block for want of packets:
            // at the end of the data that is the end of the sound, and what
            // is in the buffer is its last block.
            if (!m_SoundBufferFull && DataExhausted() && DownloadDone())
            {
                // The Ogg layer may still hold whole pages with sound, so the sound ends only when
                // none is left there.
                if (TakePages())
                    continue;
                progressed |= EndSound();
            }
        }
        // Sound that still has to reach the channel.
        const bool soundPlays = hasSound && m_SoundOutputAvailable && !m_SoundHandedOver;
        if (hasVideo)
            progressed |= DecodeVideo();

        bool feed;
        if (!m_FrameReady)
        {
            // A full block still waiting for the channel keeps the movie from ending, even with
            // all data read.
            if (!(m_SoundBufferFull && m_SoundOutputAvailable) && DataExhausted())
            {
                // Pages the header search fed but did not take are still
                // there: a movie that fits in a few pieces is not over yet.
                if (TakePages())
                    continue;
                // During a download this means only that the data ran dry; UpdatePlayback ends the
                // movie once the download is done too.
                m_Finished = true;
                return false;
            }
            feed = hasVideo || (soundPlays && !m_SoundBufferFull);
        }
        else
        {
            feed = soundPlays && !m_SoundBufferFull;
        }
        if (feed)
        {
            if (FeedData() != 0)
                progressed = true;
            if (TakePages())
                progressed = true;
        }

        bool converted = false;
        if (m_PlaybackStarted)
        {
            // A refused block stays full and is offered again later. Only an accepted one moves
            // m_QueuedSoundGranule, from which GetTime subtracts the unheard part.
            if (m_SoundBufferFull && m_SoundOutputAvailable &&
                m_AudioChannel->QueueMovieAudio(m_SoundBuffer.get(), size_t(m_SoundFill)))
            {
                m_QueuedSoundGranule = std::max<int64_t>(m_SoundGranule, 0);
                m_SoundFill = 0;
                m_SoundBufferFull = false;
                m_SoundHandedOver = m_LastSoundBlock;
                m_LastSoundBlock = false;
                progressed = true;
            }
            if (m_FrameReady && GetTime() >= m_FrameTime)
            {
                if (m_Target != nullptr)
                {
                    MovieFrameBuffer buffer = m_Target->GetMovieFrameBuffer();
                    if (buffer.pixels != nullptr)
                        ConvertFrame(buffer);
                }
                converted = true;
                m_FrameReady = false;
            }
            if ((m_SoundBufferFull || !soundPlays) && (m_FrameReady || !hasVideo))
                return converted;
        }

        // Playback begins with a first frame and a full sound block in hand, as far as the movie
        // has them and the sound can play. A movie too short to fill them starts when its data is
        // used up.
        if (!m_PlaybackStarted &&
            (((!hasVideo || m_FrameReady) && (!hasSound || !m_SoundOutputAvailable || m_SoundBufferFull)) ||
             DataExhausted()))
        {
            m_PlaybackStarted = true;
            progressed = true;
        }
        if (converted)
            return true;
        // Nothing more can arrive and nothing changed: another pass would be
        // the same one (a frame not yet due while the sound wants data that
        // is not there, or a channel that takes nothing), so wait for the next
        // frame instead of spinning.
        if (exhaustedBefore && !progressed)
            return false;
    }
}

// Repeats the picture's last row and column one pixel outwards where the buffer is larger, so that
// filtering across the edge finds the picture's own colours. A 100 x 60 picture in a 128 x 64
// buffer fills row 60 and column 100.
void MoviePlayback::RepeatEdges(MovieFrameBuffer& buffer) const
{
    const int width = GetMovieWidth();
    const int height = GetMovieHeight();
    if (width <= 0 || height <= 0 || width > buffer.width || height > buffer.height)
        return;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(buffer.pixels);
    const std::ptrdiff_t rowPixels = buffer.width;
    if (height < buffer.height && buffer.height > 1)
        std::memcpy(pixels + height * rowPixels, pixels + (height - 1) * rowPixels, size_t(rowPixels) * 4);
    // Done after the row, so that the corner beyond both edges is filled too.
    if (width < buffer.width && buffer.width > 1)
        for (int row = 0; row < buffer.height; ++row)
            pixels[row * rowPixels + width] = pixels[row * rowPixels + width - 1];
}

// Advances the movie and returns whether a frame was taken out. The download stays locked through
// the whole of Update, which reads through m_Data, so nothing may return between lock and unlock.
bool MoviePlayback::UpdatePlayback()
{
    if (!m_Loaded || (m_TheoraHeaders == 0 && m_VorbisHeaders == 0) || !m_Playing)
        return false;
    if (m_Download != nullptr)
    {
        m_Download->LockPartialData();
        // Fetched anew on each call, as the pointer was dropped at the last unlock; m_ReadPosition
        // is an offset and carries over.
        m_Data = m_Download->GetPartialData();
        m_DataSize = m_Data != nullptr ? m_Download->GetPartialSize() : 0;
    }
    bool newPicture = false;
    if (Update())
    {
        newPicture = true;
        if (m_Target != nullptr)
        {
            MovieFrameBuffer buffer = m_Target->GetMovieFrameBuffer();
            if (buffer.pixels != nullptr)
                RepeatEdges(buffer);
        }
    }
    if (m_Download != nullptr)
    {
        m_Data = nullptr;
        m_Download->UnlockPartialData();
    }

    if (m_Finished && (m_Download == nullptr || m_Download->IsDone()))
    {
        // Bytes left in the Ogg layer at the end are a page cut off.
        const Decoders& d = *m_Decoders;
        // Tested before m_Loop, so damaged data stops a looping movie as well.
        if (m_DataBroken || d.sync.fill > d.sync.returned)
        {
            ErrorString("The movie data is damaged or ends inside a page; the movie stops.");
            m_Playing = false;
        }
        else if (m_Loop)
        {
            Rewind();
        }
        else
        {
            m_Playing = false;
        }
    }
    return newPicture;
}
