/*
 * Keeps one OpenAL source supplied with decoded Vorbis sound. Open and Seek fill the buffers
 * through FillAndQueue, and Refill later takes played buffers off the source, decodes into them
 * and queues them again at the back. m_QueuedFrames mirrors the source's queue entry by entry, and
 * the time calculations subtract its sum from the decoder's position to find where the queue
 * starts.
 */
#include "Runtime/Audio/Streaming/VorbisStreamQueue.h"

#include "Runtime/Audio/Streaming/OpenALEnums.h"

#include <numeric>

VorbisStreamQueue::~VorbisStreamQueue()
{
    Close();
}

bool VorbisStreamQueue::Open(ALuint source, const uint8_t* data, size_t size, bool loop)
{
    Close();
    m_Finished = false;
    m_Loop = loop;
    if (!m_Decoder.Open(data, size))
        return false;
    m_Source = source;
    OpenALAPI::alGenBuffers(kBufferCount, m_Buffers.data());
    FillAndQueue();
    // Raised only after the first buffers are queued, so another thread that sees IsOpen answer
    // true does not meet a half-built queue.
    m_Open = true;
    return true;
}

void VorbisStreamQueue::Close()
{
    if (!m_Open)
        return;
    m_Open = false;
    // A stopped source has played its whole queue, so all of it comes off.
    ALint queued = 0;
    OpenALAPI::alGetSourcei(m_Source, OpenALEnum::kBuffersQueued, &queued);
    for (ALint i = 0; i < queued; ++i)
    {
        ALuint buffer = 0;
        OpenALAPI::alSourceUnqueueBuffers(m_Source, 1, &buffer);
    }
    // Deletion follows unqueuing because OpenAL refuses to delete a buffer still attached to a
    // source. A name of 0 marks a buffer FillAndQueue has already deleted.
    for (ALuint& buffer : m_Buffers)
    {
        if (buffer != 0)
            OpenALAPI::alDeleteBuffers(1, &buffer);
        buffer = 0;
    }
    m_QueuedFrames.clear();
    m_Decoder.Close();
    m_Source = 0;
}

void VorbisStreamQueue::FillAndQueue()
{
    m_QueuedFrames.clear();
    bool filling = true;
    for (ALuint& buffer : m_Buffers)
    {
        if (filling)
        {
            // After a seek a slot may be 0, because an earlier fill near the end of the stream
            // deleted its buffer.
            if (buffer == 0)
                OpenALAPI::alGenBuffers(1, &buffer);
            const int frames = FillBuffer(buffer);
            if (frames >= 0)
            {
                OpenALAPI::alSourceQueueBuffers(m_Source, 1, &buffer);
                m_QueuedFrames.push_back(frames);
                continue;
            }
            filling = false;
        }
        if (buffer != 0)
            OpenALAPI::alDeleteBuffers(1, &buffer);
        buffer = 0;
    }
}

int VorbisStreamQueue::FillBuffer(ALuint buffer)
{
    uint8_t block[kBufferBytes];
    int filled = 0;
    bool rewound = false;
    while (filled < kBufferBytes)
    {
        const long result = m_Decoder.Read(block + filled, kBufferBytes - filled);
        if (result < 0)
        {
            m_Finished = true;
            return -1;
        }
        if (result > 0)
        {
            filled += int(result);
            continue;
        }
        if (m_Loop && !rewound)
        {
            // One pass over the start per buffer at most: a stream shorter
            // than a buffer does not spin here.
            m_Decoder.Rewind();
            rewound = true;
            continue;
        }
        // The end of the stream leaves a short last buffer, which is still queued. Only the next
        // call, which decodes nothing, reports the end.
        if (filled > 0)
            break;
        if (!m_Loop)
            m_Finished = true;
        return -1;
    }
    // OpenAL copies the samples, so the local block may go out of scope afterwards.
    OpenALAPI::alBufferData(buffer, m_Decoder.GetFormat(), block, filled, m_Decoder.GetRate());
    // A frame is 2 bytes in mono and 4 in stereo, so a full block of 16384 bytes holds 8192 or
    // 4096 frames.
    return filled / (m_Decoder.GetChannels() == 1 ? 2 : 4);
}

void VorbisStreamQueue::Refill()
{
    if (!m_Open)
        return;
    ALint processed = 0;
    OpenALAPI::alGetSourcei(m_Source, OpenALEnum::kBuffersProcessed, &processed);
    for (ALint i = 0; i < processed; ++i)
    {
        ALuint buffer = 0;
        OpenALAPI::alSourceUnqueueBuffers(m_Source, 1, &buffer);
        if (buffer == 0)
            break;
        // Processed buffers come off the front of the queue, so the oldest frame count goes with
        // them; otherwise the computed start time would drift.
        if (!m_QueuedFrames.empty())
            m_QueuedFrames.pop_front();
        const int frames = FillBuffer(buffer);
        if (frames >= 0)
        {
            OpenALAPI::alSourceQueueBuffers(m_Source, 1, &buffer);
            m_QueuedFrames.push_back(frames);
        }
    }
}

void VorbisStreamQueue::Seek(double seconds)
{
    if (!m_Open)
        return;
    // Stopping marks the whole queue as processed; buffers still pending could not be unqueued and
    // refilled.
    OpenALAPI::alSourceStop(m_Source);
    ALint queued = 0;
    OpenALAPI::alGetSourcei(m_Source, OpenALEnum::kBuffersQueued, &queued);
    for (ALint i = 0; i < queued; ++i)
    {
        ALuint buffer = 0;
        OpenALAPI::alSourceUnqueueBuffers(m_Source, 1, &buffer);
    }
    // Cleared before refilling, since FillBuffer may set it again when the target lies at the end.
    m_Finished = false;
    m_Decoder.Seek(seconds);
    FillAndQueue();
    OpenALAPI::alSourcePlay(m_Source);
}

double VorbisStreamQueue::GetQueueStartTime()
{
    if (!m_Open || m_Decoder.GetRate() <= 0)
        return 0.0;
    const int64_t queued = std::accumulate(m_QueuedFrames.begin(), m_QueuedFrames.end(), int64_t(0));
    // With the decoder at 10.0 s and 12288 frames queued at 48000 Hz, the queue holds 0.256 s and
    // starts at 9.744 s. In a looping stream of 5 s with the decoder at 0.1 s, the result of
    // -0.156 s wraps to 4.844 s.
    double time = m_Decoder.GetTime() - double(queued) / m_Decoder.GetRate();
    // A looping decoder may already have started over.
    if (time < 0.0 && m_Loop)
        time += m_Decoder.GetTotalTime();
    return time < 0.0 ? 0.0 : time;
}

bool VorbisStreamQueue::MoveWithinQueue(double seconds)
{
    if (!m_Open || m_Decoder.GetRate() <= 0)
        return false;
    const int64_t queued = std::accumulate(m_QueuedFrames.begin(), m_QueuedFrames.end(), int64_t(0));
    const double end = m_Decoder.GetTime();
    // The start is not wrapped here: after a loop restart it may be negative, and a time near the
    // end of the previous pass answers false.
    const double start = end - double(queued) / m_Decoder.GetRate();
    if (seconds < start || seconds >= end)
        return false;
    // The offset counts from the first queued buffer.
    OpenALAPI::alSourcei(m_Source, OpenALEnum::kSampleOffset, ALint((seconds - start) * m_Decoder.GetRate()));
    return true;
}
