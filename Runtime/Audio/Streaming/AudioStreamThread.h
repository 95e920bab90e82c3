#pragma once

class VorbisStreamQueue;

// The streaming thread: while it runs it refills the buffer queue of every
// Vorbis-stream channel, one pass every 4096/44100 s, holding the audio mutex
// for the whole pass. It starts when the first stream opens (and sound is
// not paused), stops while sound is paused and at shut-down.

// Stores the wish; once the thread has been started it is stopped (waited
// for) or started again to match. Main thread.
void SetAudioStreamThreadStopped(bool stop);
// Called by a stream as it opens, before it takes the audio mutex: the first
// call starts the thread unless it is meant to be stopped. Main thread.
void StartAudioStreamThreadOnce();
bool IsAudioStreamThreadRunning();

// The set of playing streams; the caller holds the audio mutex.
void AddStreamingQueue(VorbisStreamQueue& stream);
void RemoveStreamingQueue(VorbisStreamQueue& stream);

// One refill pass over the playing streams under the audio mutex: what the
// thread runs between its sleeps, and what a test runs while the thread is
// stopped to step the streams in its own time.
void RefillAudioStreams();
