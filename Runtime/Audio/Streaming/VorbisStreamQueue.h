#pragma once

#include "PlatformDependent/RuntimeLibraries/OpenALFunctions.h"
#include "Runtime/Audio/Streaming/VorbisMemoryStream.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>

// The sound of an Ogg Vorbis stream on one OpenAL source: the decoder over
// the stream's bytes and three buffers of 16384 bytes that rotate through the
// source's queue, refilled as the source plays them.
//
// Every operation except SetLoop, IsFinished and IsOpen runs with the audio
// mutex held by the caller: the main thread opens, seeks, reads the time and
// closes, the streaming thread refills.
class VorbisStreamQueue
{
public:
    static constexpr int kBufferCount = 3;
    static constexpr int kBufferBytes = 16384;

    VorbisStreamQueue() = default;
    ~VorbisStreamQueue();
    VorbisStreamQueue(const VorbisStreamQueue&) = delete;
    VorbisStreamQueue& operator=(const VorbisStreamQueue&) = delete;

    // Decodes over data (borrowed until Close) and queues what the three
    // buffers take on source. False, nothing queued, when the bytes are no
    // Ogg Vorbis stream.
    bool Open(ALuint source, const uint8_t* data, size_t size, bool loop);
    // Takes every buffer off the source (which must be stopped) and deletes
    // them; the decoder lets go of the data.
    void Close();
    bool IsOpen() const { return m_Open.load(std::memory_order_acquire); }

    // Refills and requeues the buffers the source has played. A buffer that
    // cannot be refilled stays out of the queue.
    void Refill();
    // Stops the source, decodes from seconds on and plays again.
    void Seek(double seconds);
    // Moves the source within its queue when seconds is in the queued sound
    // and answers true; false when it is not (nothing changes then).
    bool MoveWithinQueue(double seconds);
    // Seconds into the stream at the start of the queue: the decoder's
    // position less what is queued. Add the source's sample offset for the
    // time heard.
    double GetQueueStartTime();
    int GetRate() const { return m_Decoder.GetRate(); }

    // No more sound will come: the end of a stream that does not loop, or a
    // decoding error.
    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire); }
    void SetLoop(bool loop) { m_Loop.store(loop, std::memory_order_release); }

private:
    // Fills the buffers in order from the decoder, queues the filled ones and
    // deletes the others.
    void FillAndQueue();
    // One buffer's worth from the decoder: the frames put into buffer, or -1
    // when nothing more can come.
    int FillBuffer(ALuint buffer);

    ALuint m_Source = 0;
    VorbisMemoryStream m_Decoder;
    std::array<ALuint, kBufferCount> m_Buffers{};
    // Frames of each queued buffer, first queued first.
    std::deque<int> m_QueuedFrames;
    std::atomic<bool> m_Open{false};
    std::atomic<bool> m_Loop{false};
    std::atomic<bool> m_Finished{false};
};
