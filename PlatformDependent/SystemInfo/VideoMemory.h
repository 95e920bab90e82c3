#pragma once

// The video memory the graphics back ends size their buffers and
// anti-aliasing by. It is a setting rather than a hardware query, so every
// machine makes the same memory-dependent choices.

constexpr int kDefaultVideoMemorySizeMB = 64;

// Always positive; kDefaultVideoMemorySizeMB until set. Safe from any thread.
int GetVideoMemorySizeMB();
// Refuses values below 1 with an error, keeping the current size.
void SetVideoMemorySizeMB(int megabytes);
