#pragma once

#include <cstddef>
#include <cstdint>

class MoviePlayback;

// What a movie player talks to besides its own data: the sound channel that
// plays its sound, the audio clip that carries that sound, the download that
// supplies a streamed movie, and the clock. Each is a small interface so the
// player runs without audio, network or a running time manager; tests hand
// it fakes.

// The sound channel playing a movie's sound. Main thread only.
class MovieAudioChannel
{
public:
    virtual ~MovieAudioChannel() = default;
    // With null data: false when the channel plays movie sound (it can take
    // some), true otherwise. With data (interleaved signed 16-bit samples in
    // the clip's format): true when the bytes were queued, false when the
    // channel is full and the caller should offer them again later.
    virtual bool QueueMovieAudio(const void* data, size_t byteCount) = 0;
    // Bytes queued that have not been heard yet: the blocks waiting and the
    // rest of the block playing; 0 once the channel has played everything.
    virtual size_t GetUnheardMovieAudioBytes() const = 0;
};

// The audio clip that carries a movie's sound. Main thread only.
class MovieAudioClip
{
public:
    virtual ~MovieAudioClip() = default;
    // formatCode is 2 x channels (16-bit mono 2, stereo 4); both 0 for a
    // movie without sound.
    virtual void InitStreamFormat(int formatCode, int frequency) = 0;
    // The player feeding the clip (borrowed), or null.
    virtual MoviePlayback* GetMoviePlayback() const = 0;
    virtual void SetMoviePlayback(MoviePlayback* playback) = 0;
};

// A download that supplies a streamed movie. The transfer runs on its own
// thread: the data pointer and size may be read only between LockPartialData
// and UnlockPartialData, and the pointer is not kept past the unlock. The
// other queries may be made at any time from the main thread.
class MovieDownload
{
public:
    virtual ~MovieDownload() = default;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    // The bytes received so far.
    virtual const uint8_t* GetPartialData() const = 0;
    virtual size_t GetPartialSize() const = 0;
    // 0 to 1.
    virtual float GetProgress() const = 0;
    // Estimated seconds left; 0 when done.
    virtual float GetETA() const = 0;
    // True unless the transfer still runs.
    virtual bool IsDone() const = 0;
};

// The times a movie player reads. Main thread only.
class MovieClock
{
public:
    virtual ~MovieClock() = default;
    // Seconds of real time from a fixed origin; never goes back.
    virtual double GetRealtimeSinceStartup() const = 0;
    // The game time of the current frame.
    virtual double GetGameTime() const = 0;
};

// The installed clock: the high-resolution timer and the game clock unless a
// test installed its own.
const MovieClock& GetMovieClock();
// Installs clock (borrowed; it must outlive its installation) or, with null,
// goes back to the engine's clock.
void SetMovieClock(const MovieClock* clock);
