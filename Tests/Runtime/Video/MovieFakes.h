#pragma once

#include "Runtime/Video/MoviePlayback.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Test doubles of what a movie player talks to.

// Real time and game time moved by hand.
class FakeMovieClock final : public MovieClock
{
public:
    FakeMovieClock() { SetMovieClock(this); }
    ~FakeMovieClock() override { SetMovieClock(nullptr); }
    double GetRealtimeSinceStartup() const override { return realtime; }
    double GetGameTime() const override { return gameTime; }

    double realtime = 0;
    double gameTime = 0;
};

// A channel in movie mode with a source that keeps every block it queued
// and holds up to `capacity` blocks not yet played through; `heardBytes`
// of what it queued have been played.
class FakeAudioChannel final : public MovieAudioChannel
{
public:
    bool QueueMovieAudio(const void* data, size_t byteCount) override
    {
        if (!movieMode)
            return true;
        if (data == nullptr)
            return false;
        if (int(blocks.size()) - PlayedBlocks() >= capacity)
            return false;
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        blocks.emplace_back(bytes, bytes + byteCount);
        return true;
    }
    size_t GetUnheardMovieAudioBytes() const override { return QueuedBytes() - std::min(heardBytes, QueuedBytes()); }

    size_t QueuedBytes() const
    {
        size_t bytes = 0;
        for (const std::vector<uint8_t>& block : blocks)
            bytes += block.size();
        return bytes;
    }
    int PlayedBlocks() const
    {
        size_t end = 0;
        int played = 0;
        for (const std::vector<uint8_t>& block : blocks)
        {
            end += block.size();
            if (end > heardBytes)
                break;
            ++played;
        }
        return played;
    }
    void HearEverything() { heardBytes = QueuedBytes(); }

    bool movieMode = true;
    int capacity = 1 << 20;
    size_t heardBytes = 0;
    std::vector<std::vector<uint8_t>> blocks;
};

class FakeAudioClip final : public MovieAudioClip
{
public:
    void InitStreamFormat(int formatCode, int frequency) override
    {
        format = formatCode;
        rate = frequency;
    }
    MoviePlayback* GetMoviePlayback() const override { return playback; }
    void SetMoviePlayback(MoviePlayback* value) override { playback = value; }

    int format = -1;
    int rate = -1;
    MoviePlayback* playback = nullptr;
};

// A download of `bytes` that has received as many as Receive said. Only
// those are visible, in a buffer of exactly that size, so reading past them
// is caught.
class FakeDownload final : public MovieDownload
{
public:
    explicit FakeDownload(std::vector<uint8_t> movie)
        : bytes(std::move(movie))
    {
    }
    void Receive(size_t count)
    {
        received = std::min(count, bytes.size());
        visible.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(received));
    }

    void LockPartialData() override
    {
        ++locks;
        locked = true;
    }
    void UnlockPartialData() override { locked = false; }
    const uint8_t* GetPartialData() const override { return received == 0 ? nullptr : visible.data(); }
    size_t GetPartialSize() const override { return received; }
    float GetProgress() const override { return progress; }
    float GetETA() const override { return eta; }
    bool IsDone() const override { return done; }

    std::vector<uint8_t> bytes;
    std::vector<uint8_t> visible;
    size_t received = 0;
    float progress = 0;
    float eta = 0;
    bool done = false;
    bool locked = false;
    int locks = 0;
};

// A W x H picture buffer with the row before it, as video textures make it.
class FakeFrameTarget final : public MovieFrameTarget
{
public:
    FakeFrameTarget(int width, int height)
        : m_Width(width)
        , m_Height(height)
        , m_Pixels(size_t(width) * (height + 1), 255u)
    {
    }
    MovieFrameBuffer GetMovieFrameBuffer() override
    {
        return {reinterpret_cast<uint8_t*>(m_Pixels.data() + m_Width), m_Width, m_Height};
    }
    // Bytes A, R, G, B of buffer pixel (x, y), row 0 at the bottom.
    const uint8_t* Pixel(int x, int y) const
    {
        return reinterpret_cast<const uint8_t*>(m_Pixels.data() + m_Width + size_t(y) * m_Width + x);
    }
    uint8_t Red(int x, int y) const { return Pixel(x, y)[1]; }

private:
    int m_Width;
    int m_Height;
    std::vector<uint32_t> m_Pixels;
};
