#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/GameClock.h"

#include <cstdint>

class RealtimeClock;

// One clock's reading, copied as a whole.
struct TimeRecord
{
    double time = 0.0;
    double lastTime = 0.0;
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    // 1 / deltaTime, or 1 when deltaTime is 1e-5 or less.
    float inverseDeltaTime = 1.0f;
};

// Game time (manager slot 7, stored in "mainData"). Once per frame Update
// moves the frame time on from the real clock, scaled and bounded against
// stalls; the frame loop then calls StepFixedTime until it answers false,
// and while a fixed step runs the current time is the fixed time. The
// engine's wiring makes the manager in its slot the game clock the update
// code reads. Main thread only.
class TimeManager : public GlobalGameManager, public GameClock
{
    KORVA_SERIALIZED_CLASS(TimeManager, GlobalGameManager)
public:
    explicit TimeManager(ObjectCreationMode mode);

    // Takes the stored scale and step into use; a stored step is clamped
    // like SetFixedDeltaTime does and written back.
    void AfterLoad(AfterLoadMode mode) override;

    // Reads real time from clock (borrowed; it must outlive its use), or
    // from the high-resolution timer with null.
    void SetRealtimeClock(const RealtimeClock* clock);

    // The frame step: counts the frame and moves the frame time on. The
    // first frame after a reset stands still; the first after a nominal-step
    // request moves by 0.02 s x scale; with a capture frame rate n every
    // frame moves by scale / n; otherwise by the real time elapsed x scale,
    // at most a third of a second x scale and at least 1e-5 s.
    void Update();
    // The fixed-step test: true while a fixed step is due (fixed time is then
    // current), false once fixed time has caught up with frame time. Right
    // after a reset it grants one step at fixed time 0.
    bool StepFixedTime();
    // Makes newTime the frame time (delta, smoothing and the real-time origin
    // follow) and the current record the frame record.
    void SetTime(double newTime);
    // Back to time 0 with the stored scale and step; counts restart.
    void ResetTime();
    // The level was loaded now: time since level load restarts.
    void ResetLevelLoadTime();
    // The next Update moves by 0.02 s x scale whatever real time elapsed (set
    // on pause and resume).
    void SetNominalStep() { m_NominalStep = true; }

    // Values of 100 or more and values that are not finite are refused with
    // a logged error, keeping the old scale. The stored "m_TimeScale" is not
    // changed.
    void SetTimeScale(float scale);
    // Clamped to [0.0001, 10]; a value that is not a number is refused with a
    // logged error. The stored "Fixed Timestep" is not changed.
    void SetFixedDeltaTime(float step);

    // The current record: fixed while inside a fixed step, frame otherwise.
    double GetCurTime() const override { return m_Current.time; }
    int32_t GetFrameCount() const override { return m_FrameCount; }
    float GetDeltaTime() const override { return m_Current.deltaTime; }
    float GetSmoothDeltaTime() const { return m_Current.smoothDeltaTime; }
    double GetTimeSinceLevelLoad() const { return m_Current.time + m_LevelLoadOrigin; }
    double GetFixedTime() const { return m_Fixed.time; }
    float GetFixedDeltaTime() const { return m_Fixed.deltaTime; }
    float GetTimeScale() const { return m_TimeScaleInUse; }
    int32_t GetRenderedFrameCount() const { return m_RenderedFrameCount; }
    bool IsInsideFixedStep() const override { return m_InsideFixedStep; }
    // Real time since the last reset.
    double GetRealtimeSinceStartup() const;

    // 0 or less is off.
    int32_t GetCaptureFrameRate() const { return m_CaptureFrameRate; }
    void SetCaptureFrameRate(int32_t framesPerSecond) { m_CaptureFrameRate = framesPerSecond; }

    const TimeRecord& GetFrameRecord() const { return m_Frame; }
    const TimeRecord& GetFixedRecord() const { return m_Fixed; }
    const TimeRecord& GetCurrentRecord() const { return m_Current; }

    float GetStoredTimeScale() const { return m_TimeScale; }
    float GetStoredFixedTimestep() const { return m_FixedTimestep; }

private:
    double ReadRealtime() const;
    // SetTime with the real time already read this frame.
    void SetTimeAt(double newTime, double realtimeNow);
    void UseFixedDeltaTime(float step);

    TimeRecord m_Fixed;
    TimeRecord m_Frame;
    TimeRecord m_Current;
    bool m_FirstFrame = true;
    bool m_NominalStep = true;
    bool m_FirstFixedFrame = true;
    int32_t m_FrameCount = 0;
    int32_t m_RenderedFrameCount = 0;
    int32_t m_CaptureFrameRate = 0;
    // Real time at which frame time 0 would have been.
    double m_RealtimeOrigin = 0.0;
    double m_StartupRealtime = 0.0;
    // Minus the frame time at the last level load.
    double m_LevelLoadOrigin = 0.0;
    bool m_InsideFixedStep = false;
    float m_TimeScaleInUse = 1.0f;
    // Stored values, taken into use at load and reset.
    float m_TimeScale = 1.0f;
    float m_FixedTimestep = 0.02f;
    const RealtimeClock* m_RealtimeClock;
};

// The loaded time manager; null before there is one.
TimeManager* GetTimeManager();
// Real time since the time manager's last reset; the timer's own reading
// while there is no time manager.
double GetRealtimeSinceStartup();
