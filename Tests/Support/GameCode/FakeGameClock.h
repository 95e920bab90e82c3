/*
 * Answers the GameClock queries from plain values, so time stands still until a test moves it. The
 * setters are independent: changing the time alters neither the frame count nor the delta time.
 */
#pragma once

#include "Runtime/GameCode/GameClock.h"

// A game clock that tests set by hand; installed while it lives.
class FakeGameClock final : public GameClock
{
public:
    FakeGameClock();
    ~FakeGameClock() override;
    // Not copyable, because the installed clock is a pointer to this very object.
    FakeGameClock(const FakeGameClock&) = delete;
    FakeGameClock& operator=(const FakeGameClock&) = delete;

    double GetCurTime() const override { return m_Time; }
    int32_t GetFrameCount() const override { return m_FrameCount; }
    float GetDeltaTime() const override { return m_DeltaTime; }
    bool IsInsideFixedStep() const override { return m_InsideFixedStep; }

    void SetTime(double time) { m_Time = time; }
    void Advance(double seconds) { m_Time += seconds; }
    void SetFrameCount(int32_t frame) { m_FrameCount = frame; }
    void SetDeltaTime(float seconds) { m_DeltaTime = seconds; }
    void SetInsideFixedStep(bool inside) { m_InsideFixedStep = inside; }
    // One frame later, the time moved on by seconds.
    void NextFrame(double seconds = 0.0)
    {
        // From frame 3 at 2.0, NextFrame(0.5) gives frame 4 at 2.5; the delta time keeps its set
        // value.
        ++m_FrameCount;
        m_Time += seconds;
    }

private:
    double m_Time = 0.0;
    int32_t m_FrameCount = 0;
    float m_DeltaTime = 0.0f;
    bool m_InsideFixedStep = false;
};
