/*
 * Keeps a frame record and a fixed record, and copies the one in use into the current record.
 * Update moves the frame record; StepFixedTime then walks the fixed record up to it in equal steps
 * and finally makes the frame record current again. A real-time origin ties frame time to the
 * clock. It is taken again whenever the two part ways, so time lost in a stall is not caught up
 * later.
 */
#include "Runtime/Misc/TimeManager.h"

#include "Runtime/Misc/RealtimeClock.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

KORVA_IMPLEMENT_CLASS(TimeManager);

template <class TransferFunction> void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FixedTimestep, "Fixed Timestep", kFieldFlagSetting);
    transfer.Transfer(m_TimeScale, "m_TimeScale", kFieldFlagSetting);
}
KORVA_IMPLEMENT_TRANSFER(TimeManager);

namespace
{
constexpr float kMinimumFixedStep = 0.0001f;
constexpr float kMaximumFixedStep = 10.0f;
constexpr float kDefaultFixedStep = 0.02f;
constexpr float kDefaultTimeScale = 1.0f;
constexpr float kTimeScaleLimit = 100.0f;
// A stall (loading, a breakpoint, a dragged window) moves game time on by
// at most this, scaled.
constexpr float kMaximumFrameStep = 1.0f / 3.0f;
constexpr double kMinimumFrameStep = 1e-5;
constexpr double kNominalFrameStep = 0.02;
constexpr float kSmoothingWeight = 0.2f;

// Delta, inverse and smoothed delta of a record whose times were just set.
void UpdateDeltas(TimeRecord& record)
{
    record.deltaTime = static_cast<float>(record.time - record.lastTime);
    // A step too small to divide by, such as the 0 of a frame at scale 0, gives 1 instead of
    // infinity.
    record.inverseDeltaTime = record.deltaTime > kMinimumFrameStep ? 1.0f / record.deltaTime : 1.0f;
    // Zero means there is no history, so the step is taken whole. Otherwise a smoothed 0.02
    // followed by a 0.1 step gives 0.2 x 0.1 + 0.8 x 0.02 = 0.036.
    if (record.smoothDeltaTime == 0.0f)
        record.smoothDeltaTime = record.deltaTime;
    else
        record.smoothDeltaTime =
            kSmoothingWeight * record.deltaTime + (1.0f - kSmoothingWeight) * record.smoothDeltaTime;
}
} // namespace

TimeManager::TimeManager(ObjectCreationMode mode)
    : GlobalGameManager(mode)
    , m_RealtimeClock(&GetSystemRealtimeClock())
{
    // Reads the clock, which is why the initializer list sets it first.
    ResetTime();
}

void TimeManager::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (!std::isfinite(m_TimeScale))
    {
        ErrorStringObject("The stored time scale is not a finite number; using 1.", this);
        m_TimeScale = kDefaultTimeScale;
    }
    // Has to come before the clamp, because std::clamp hands a NaN back unchanged.
    if (!std::isfinite(m_FixedTimestep))
    {
        ErrorStringObject("The stored fixed timestep is not a finite number; using 0.02.", this);
        m_FixedTimestep = kDefaultFixedStep;
    }
    m_TimeScaleInUse = m_TimeScale;
    m_FixedTimestep = std::clamp(m_FixedTimestep, kMinimumFixedStep, kMaximumFixedStep);
    UseFixedDeltaTime(m_FixedTimestep);
}

void TimeManager::SetRealtimeClock(const RealtimeClock* clock)
{
    // Origins taken from the former clock stay in place until ResetTime, so a clock with another
    // starting point shifts the measured times.
    m_RealtimeClock = clock != nullptr ? clock : &GetSystemRealtimeClock();
}

double TimeManager::ReadRealtime() const
{
    return m_RealtimeClock->GetRealtime();
}

void TimeManager::SetTime(double newTime)
{
    SetTimeAt(newTime, ReadRealtime());
}

void TimeManager::SetTimeAt(double newTime, double realtimeNow)
{
    m_Frame.lastTime = m_Frame.time;
    m_Frame.time = newTime;
    UpdateDeltas(m_Frame);
    m_Current = m_Frame;
    // Uses the new frame time, so the next Update measures its elapsed time from realtimeNow.
    m_RealtimeOrigin = realtimeNow - m_Frame.time;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderedFrameCount;

    // Elapsed real time plays no part here: a rate of 25 at scale 1 adds 0.04 s each frame. The
    // early return leaves both flags below untouched until capture is off.
    if (m_CaptureFrameRate > 0)
    {
        SetTime(m_Frame.time + static_cast<double>(m_TimeScaleInUse) / m_CaptureFrameRate);
        return;
    }
    // A reset sets this flag and the nominal one, so the first frame stands still and the second
    // moves by the nominal step; real time spent starting up is not counted.
    if (m_FirstFrame)
    {
        m_FirstFrame = false;
        return;
    }
    if (m_NominalStep)
    {
        m_NominalStep = false;
        SetTime(m_Frame.time + kNominalFrameStep * m_TimeScaleInUse);
        return;
    }

    const double realtimeNow = ReadRealtime();
    const double candidate = realtimeNow - m_RealtimeOrigin;
    // Unscaled real time since the last update. At scale 1 a 2 s stall moves time by 1/3 s, and at
    // scale 0.5 an elapsed 0.1 s moves it by 0.05 s. The lower bound is not scaled and also
    // catches a negative value.
    const double elapsed = candidate - m_Frame.time;
    if (elapsed > kMaximumFrameStep)
        SetTimeAt(m_Frame.time + kMaximumFrameStep * m_TimeScaleInUse, realtimeNow);
    else if (elapsed < kMinimumFrameStep)
        SetTimeAt(m_Frame.time + kMinimumFrameStep, realtimeNow);
    else if (std::fabs(m_TimeScaleInUse - 1.0f) >= 1e-6f)
        SetTimeAt(m_Frame.time + static_cast<float>(elapsed) * m_TimeScaleInUse, realtimeNow);
    else
    {
        // At scale 1 the origin stays put, so game time follows the real
        // clock exactly instead of summing rounded deltas.
        m_Frame.lastTime = m_Frame.time;
        m_Frame.time = candidate;
        UpdateDeltas(m_Frame);
        m_Current = m_Frame;
    }
}

bool TimeManager::StepFixedTime()
{
    const double next = m_Fixed.time + m_Fixed.deltaTime;
    // With a step of 0.02 and frame time 0.05 after a reset, the calls grant 0, 0.02 and 0.04,
    // then answer false because 0.06 is past the frame. The remaining 0.01 carries over to the
    // next frame.
    if (next > m_Frame.time && !m_FirstFixedFrame)
    {
        m_Current = m_Frame;
        m_InsideFixedStep = false;
        return false;
    }
    m_Fixed.lastTime = m_Fixed.time;
    if (!m_FirstFixedFrame)
        m_Fixed.time = next;
    m_Current = m_Fixed;
    m_InsideFixedStep = true;
    m_FirstFixedFrame = false;
    return true;
}

void TimeManager::ResetTime()
{
    m_TimeScaleInUse = m_TimeScale;
    m_Frame = TimeRecord();
    m_Frame.deltaTime = kDefaultFixedStep;
    m_Frame.inverseDeltaTime = 1.0f / kDefaultFixedStep;
    // Makes UpdateDeltas start smoothing afresh from the next step.
    m_Frame.smoothDeltaTime = 0.0f;
    m_Fixed = TimeRecord();
    // Replacing the record wiped its step, so the stored one is put back.
    UseFixedDeltaTime(m_FixedTimestep);
    m_Current = m_Frame;
    m_FirstFrame = true;
    m_NominalStep = true;
    m_FirstFixedFrame = true;
    m_InsideFixedStep = false;
    m_FrameCount = 0;
    m_RenderedFrameCount = 0;
    m_RealtimeOrigin = ReadRealtime();
    m_StartupRealtime = m_RealtimeOrigin;
    m_CaptureFrameRate = 0;
    m_LevelLoadOrigin = 0.0;
}

void TimeManager::ResetLevelLoadTime()
{
    // A load at frame time 12 stores -12, so at time 15 the level's age reads 3.
    m_LevelLoadOrigin = -m_Frame.time;
}

void TimeManager::SetTimeScale(float scale)
{
    // The negated comparison also refuses NaN, and the finite test adds minus infinity.
    if (!(scale < kTimeScaleLimit) || !std::isfinite(scale))
    {
        ErrorStringObject("Time.timeScale is out of range. Needs to be between 0.01 and 100.", this);
        return;
    }
    m_TimeScaleInUse = scale;
    SetDirty();
}

void TimeManager::SetFixedDeltaTime(float step)
{
    // A step that is not a number would never let the fixed-step loop end.
    if (!std::isfinite(step))
    {
        ErrorStringObject("Time.fixedDeltaTime needs to be a finite number.", this);
        return;
    }
    UseFixedDeltaTime(std::clamp(step, kMinimumFixedStep, kMaximumFixedStep));
}

// The step must not be zero, as it is divided by. The current record keeps its old copy until
// StepFixedTime next grants a step.
void TimeManager::UseFixedDeltaTime(float step)
{
    m_Fixed.deltaTime = step;
    m_Fixed.smoothDeltaTime = step;
    m_Fixed.inverseDeltaTime = 1.0f / step;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    // Not affected by the time scale, stalls or capture, since it bypasses the frame record.
    return ReadRealtime() - m_StartupRealtime;
}

TimeManager* GetTimeManager()
{
    return ObjectCast<TimeManager>(GetManager(kTimeManagerSlot));
}

double GetRealtimeSinceStartup()
{
    const TimeManager* manager = GetTimeManager();
    return manager != nullptr ? manager->GetRealtimeSinceStartup() : GetSystemRealtimeClock().GetRealtime();
}
