/*
 * Drives the game's time with a real clock that the tests move by hand. Each frame moves the
 * clock, calls Update once and then asks for fixed steps until none is left, which is the order a
 * game loop needs. After a reset the first frame stands still and the second moves by a nominal
 * step; later frames follow the real clock between a smallest and a largest advance. The remaining
 * tests cover refused and clamped settings, the stored form, and installing the manager as the
 * game's clock.
 */
#include "Runtime/Misc/TimeManager.h"

#include "Player/EngineSubsystems.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/RealtimeClock.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Misc/MiscTestSupport.h"
#include "Tests/Runtime/Serialize/TransferTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Real time moves only when a test changes m_Now. It starts at 100, not 0, so a manager that
// failed to subtract the moment of its reset would give visibly wrong times.
class FakeRealtimeClock final : public RealtimeClock
{
public:
    double GetRealtime() const override { return m_Now; }
    double m_Now = 100.0;
};

// A manager on a fake real clock, reset at real time 100.
class TimeManagerTest : public testing::Test
{
protected:
    TimeManagerTest()
    {
        // The clock has to be set before the reset, since the reset takes the clock's current time
        // as the start.
        manager.SetRealtimeClock(&clock);
        manager.ResetTime();
    }

    // One frame that took realSeconds; answers the fixed steps it ran.
    int Frame(double realSeconds)
    {
        // The fixed steps are taken until the manager refuses one. This also leaves the fixed
        // step, so time values read after the call are those of the frame.
        clock.m_Now += realSeconds;
        manager.Update();
        int steps = 0;
        while (manager.StepFixedTime())
            ++steps;
        return steps;
    }
    // The first frame and the nominal frame after it.
    void StartUp()
    {
        // Together one second of real time passes, but game time moves by the nominal step only,
        // 0.02 at scale 1.
        Frame(0.5);
        Frame(0.5);
    }

    // Declared before the manager, which keeps using it, so the clock is destroyed last.
    FakeRealtimeClock clock;
    TimeManager manager{kCreateObjectUnregistered};
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

TEST_F(TimeManagerTest, FirstFrameStandsStillAndTheNextMovesByTheNominalStepWhateverTheLoadingTook)
{
    for (float scale : {1.0f, 2.0f, 0.5f})
    {
        SCOPED_TRACE(scale);
        manager.ResetTime();
        manager.SetTimeScale(scale);
        clock.m_Now += 3.0;
        manager.Update();
        EXPECT_EQ(manager.GetCurTime(), 0.0);
        // The delta is 0.02 at every scale, although game time has not moved in this frame.
        EXPECT_EQ(manager.GetDeltaTime(), 0.02f);
        EXPECT_EQ(manager.GetFrameCount(), 1);
        EXPECT_EQ(manager.GetRenderedFrameCount(), 1);

        // The first fixed test grants one step at fixed time 0, then none.
        ASSERT_TRUE(manager.StepFixedTime());
        EXPECT_EQ(manager.GetFixedTime(), 0.0);
        EXPECT_TRUE(manager.IsInsideFixedStep());
        EXPECT_FALSE(manager.StepFixedTime());
        EXPECT_FALSE(manager.IsInsideFixedStep());

        clock.m_Now += 4.0;
        manager.Update();
        // The 4 seconds that really passed do not count: at scale 2 the time is 0.02 * 2 = 0.04.
        EXPECT_EQ(manager.GetCurTime(), 0.02 * scale);
        EXPECT_EQ(manager.GetFrameCount(), 2);
    }
}

TEST_F(TimeManagerTest, PauseMakesTheNextFrameANominalStep)
{
    StartUp();
    const double before = manager.GetCurTime();
    manager.SetTimeScale(3.0f);
    // Asks for the same treatment as the second frame after a reset. The 60 seconds that follow
    // are ignored and time moves by 0.02 * 3 = 0.06.
    manager.SetNominalStep();
    Frame(60.0);
    EXPECT_DOUBLE_EQ(manager.GetCurTime() - before, 0.06);
}

TEST_F(TimeManagerTest, CaptureFrameRateMakesEveryFrameOneCaptureStepScaled)
{
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        manager.ResetTime();
        manager.SetTimeScale(scale);
        // 25 frames a second make steps of 1 / 25 = 0.04, or 0.08 at scale 2. Neither the frame of
        // no length nor the one of 5 seconds changes that.
        manager.SetCaptureFrameRate(25);
        double expected = 0.0;
        // Real frame lengths do not matter, nor does the first-frame rule.
        for (double realSeconds : {0.0, 5.0, 0.001, 0.04, 1.5})
        {
            Frame(realSeconds);
            expected += scale * 0.04;
            EXPECT_DOUBLE_EQ(manager.GetCurTime(), expected);
            EXPECT_FLOAT_EQ(manager.GetDeltaTime(), scale * 0.04f);
        }
    }
}

TEST_F(TimeManagerTest, StallAdvancesAThirdOfASecondTimesTheScaleAndFixedTimeCatchesUp)
{
    manager.SetTimeScale(2.0f);
    StartUp();
    ASSERT_NEAR(manager.GetFixedTime(), manager.GetCurTime(), 1e-6);

    const double before = manager.GetCurTime();
    clock.m_Now += 5.0;
    manager.Update();
    // Five seconds are cut to a third of a second before the scale of 2 is applied, which gives
    // 0.6666667.
    EXPECT_EQ(manager.GetDeltaTime(), 0.6666667f);
    EXPECT_DOUBLE_EQ(manager.GetCurTime() - before, double(2.0f / 3.0f));

    int steps = 0;
    while (manager.StepFixedTime())
    {
        ++steps;
        // Fixed-rate code reads fixed time.
        EXPECT_EQ(manager.GetCurTime(), manager.GetFixedTime());
        EXPECT_EQ(manager.GetDeltaTime(), 0.02f);
    }
    // 0.6667 / 0.02 is 33.3, so 33 whole steps fit and the rest waits for later frames.
    EXPECT_EQ(steps, 33);
    // Fixed time never passes the frame's time and stays less than one step behind it. The frame
    // record keeps the frame's own values even while fixed steps run.
    EXPECT_LE(manager.GetFixedTime(), manager.GetFrameRecord().time);
    EXPECT_GT(manager.GetFixedTime() + 0.02f, manager.GetFrameRecord().time);
    // After the loop the frame values are current again.
    EXPECT_EQ(manager.GetCurTime(), manager.GetFrameRecord().time);
    EXPECT_EQ(manager.GetDeltaTime(), 0.6666667f);
}

TEST_F(TimeManagerTest, AtScaleOneGameTimeFollowsTheRealClockWithoutRounding)
{
    Frame(0.5);
    clock.m_Now += 0.5;
    manager.Update();
    // The nominal frame fixed the origin: real time now minus game time.
    const double origin = clock.m_Now - manager.GetCurTime();
    for (int frame = 0; frame < 2000; ++frame)
    {
        // All three lengths lie between the smallest and the largest advance, so none is clamped.
        // Equality is exact: adding up 2000 separate deltas would collect rounding errors, whereas
        // real time minus a fixed origin does not.
        Frame(frame % 3 == 0 ? 0.0166667 : (frame % 3 == 1 ? 0.0012345 : 0.1));
        ASSERT_EQ(manager.GetCurTime(), clock.m_Now - origin);
    }
}

TEST_F(TimeManagerTest, ShortFrameAdvancesTheMinimumWhateverTheScale)
{
    for (float scale : {1.0f, 2.0f, 0.0f})
    {
        SCOPED_TRACE(scale);
        manager.ResetTime();
        manager.SetTimeScale(scale);
        StartUp();
        const double before = manager.GetCurTime();
        Frame(1e-7);
        // A frame of 1e-7 seconds still moves time by 1e-5, even at scale 0, so the minimum is not
        // multiplied by the scale. The inverse delta is then 1, not 100000.
        EXPECT_NEAR(manager.GetCurTime() - before, 1e-5, 1e-12);
        EXPECT_EQ(manager.GetFrameRecord().inverseDeltaTime, 1.0f);
    }
}

TEST_F(TimeManagerTest, ZeroScaleStopsGameTimeAndFixedSteps)
{
    StartUp();
    manager.SetTimeScale(0.0f);
    const double before = manager.GetCurTime();
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_EQ(Frame(0.1), 0);
    EXPECT_EQ(manager.GetCurTime(), before);
    // Real time goes on while game time stands: one second from the start-up frames and ten times
    // 0.1 make 2.
    EXPECT_NEAR(manager.GetRealtimeSinceStartup(), 2.0, 1e-9);
}

TEST_F(TimeManagerTest, SmoothedDeltaFollowsTheFrameDelta)
{
    StartUp();
    // The nominal frame set the smoothed delta from zero to its delta.
    EXPECT_EQ(manager.GetSmoothDeltaTime(), 0.02f);
    Frame(0.1);
    // A fifth of the new delta and four fifths of the old smoothed one: 0.2 * 0.1 + 0.8 * 0.02 =
    // 0.036. The inverse below belongs to the unsmoothed delta, 1 / 0.1.
    EXPECT_FLOAT_EQ(manager.GetSmoothDeltaTime(), 0.2f * 0.1f + 0.8f * 0.02f);
    EXPECT_FLOAT_EQ(manager.GetFrameRecord().inverseDeltaTime, 10.0f);
}

TEST_F(TimeManagerTest, OutOfRangeAndNonFiniteTimeScalesAreRefused)
{
    // The upper limit itself is refused, while 99.9 is accepted further down.
    for (float refused : {100.0f, 1e9f, kInfinity, -kInfinity, kNaN})
    {
        SCOPED_TRACE(refused);
        // A known scale is set first, so the check below shows that a refused value leaves the old
        // one in force.
        manager.SetTimeScale(1.5f);
        LogCapture log;
        manager.SetTimeScale(refused);
        EXPECT_TRUE(log.Contains("Time.timeScale is out of range. Needs to be between 0.01 and 100."));
        EXPECT_EQ(manager.GetTimeScale(), 1.5f);
    }
    for (float accepted : {99.9f, 0.001f, 0.0f, -1.0f})
    {
        LogCapture log;
        manager.SetTimeScale(accepted);
        EXPECT_EQ(manager.GetTimeScale(), accepted);
        EXPECT_EQ(log.GetText(), "");
    }
    // Setting the scale changes the running value only; the stored one is still the default.
    EXPECT_EQ(manager.GetStoredTimeScale(), 1.0f);
}

TEST_F(TimeManagerTest, FixedStepIsClampedAndNonFiniteStepsAreRefused)
{
    const struct
    {
        // Steps are clamped to 0.0001 through 10, so 0 and -1 give the smallest step and 50 the
        // largest.
        float step;
        float expected;
    } clamped[] = {{0.0f, 0.0001f}, {-1.0f, 0.0001f}, {50.0f, 10.0f}, {10.0f, 10.0f}, {0.05f, 0.05f}};
    for (const auto& row : clamped)
    {
        manager.SetFixedDeltaTime(row.step);
        EXPECT_EQ(manager.GetFixedDeltaTime(), row.expected) << row.step;
        // The inverse is taken from the clamped step, so a request for 0 never leads to a division
        // by zero.
        EXPECT_EQ(manager.GetFixedRecord().inverseDeltaTime, 1.0f / row.expected);
    }
    for (float refused : {kNaN, kInfinity, -kInfinity})
    {
        manager.SetFixedDeltaTime(0.05f);
        LogCapture log;
        // Infinity is refused like the others and not clamped to 10; the 0.05 set just before has
        // to remain.
        manager.SetFixedDeltaTime(refused);
        EXPECT_TRUE(log.Contains("Time.fixedDeltaTime needs to be a finite number.")) << refused;
        EXPECT_EQ(manager.GetFixedDeltaTime(), 0.05f);
    }
    EXPECT_EQ(manager.GetStoredFixedTimestep(), 0.02f);
    // The fixed loop still ends.
    StartUp();
    // A frame of 0.1 seconds holds two steps of 0.05.
    EXPECT_EQ(Frame(0.1), 2);
}

TEST_F(TimeManagerTest, LevelLoadAndStartUpOrigins)
{
    StartUp();
    Frame(0.25);
    const double loadedAt = manager.GetCurTime();
    manager.ResetLevelLoadTime();
    EXPECT_EQ(manager.GetTimeSinceLevelLoad(), 0.0);
    Frame(0.25);
    // The level's time counts from the reset in game time. The real time checked next is
    // unaffected by it: 0.5 + 0.5 + 0.25 + 0.25 = 1.5.
    EXPECT_EQ(manager.GetTimeSinceLevelLoad(), manager.GetCurTime() - loadedAt);
    EXPECT_DOUBLE_EQ(manager.GetRealtimeSinceStartup(), 1.5);

    manager.ResetTime();
    EXPECT_EQ(manager.GetRealtimeSinceStartup(), 0.0);
    EXPECT_EQ(manager.GetFrameCount(), 0);
    EXPECT_EQ(manager.GetCurTime(), 0.0);
}

TEST_F(TimeManagerTest, StoredLayoutIsFixedTimestepThenTimeScale)
{
    TypeTree tree;
    BuildObjectTypeTree(manager, tree, kTransferNoOptions);
    EXPECT_EQ(tree.m_Type, "TimeManager");
    EXPECT_EQ(DescribeFields(tree),
              (std::vector<std::string>{"Fixed Timestep:float:4:800", "m_TimeScale:float:4:800"}));
    // The field names and types are compared above; this pins the bytes themselves, with the
    // defaults of 0.02 and 1.
    EXPECT_EQ(WriteObject(manager), StoredBytes().Float(0.02f).Float(1.0f).Get());
}

TEST_F(TimeManagerTest, LoadTakesTheStoredValuesAndClampsTheStep)
{
    const struct
    {
        // Finite steps out of range are clamped without a message: 0 becomes 0.0001 and 25 becomes
        // 10. A value that is not finite is replaced by the default, 0.02 or 1, and logged; the
        // other value of that row is kept.
        float storedStep;
        float storedScale;
        float step;
        float scale;
        const char* error;
    } rows[] = {
        {0.01f, 0.5f, 0.01f, 0.5f, nullptr},
        {0.0f, 3.0f, 0.0001f, 3.0f, nullptr},
        {25.0f, 1.0f, 10.0f, 1.0f, nullptr},
        {kNaN, 1.0f, 0.02f, 1.0f, "The stored fixed timestep is not a finite number"},
        {0.03f, kInfinity, 0.03f, 1.0f, "The stored time scale is not a finite number"},
    };
    for (const auto& row : rows)
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << row.storedStep << " " << row.storedScale << " " << bigEndian);
            TimeManager loaded(kCreateObjectUnregistered);
            const Bytes bytes = StoredBytes(bigEndian).Float(row.storedStep).Float(row.storedScale).Get();
            EXPECT_EQ(ReadObject(loaded, bytes, bigEndian), 8);
            // Starts after the read, so only messages from the load step are counted.
            LogCapture log;
            loaded.AfterLoad(kAfterLoadFromFile);
            // Works both ways: a row without an error must log nothing, and a row with one must
            // log something.
            EXPECT_EQ(row.error == nullptr, log.GetText().empty()) << log.GetText();
            if (row.error != nullptr)
            {
                EXPECT_TRUE(log.Contains(row.error));
            }
            EXPECT_EQ(loaded.GetFixedDeltaTime(), row.step);
            EXPECT_EQ(loaded.GetTimeScale(), row.scale);
            // The clamped step is written back.
            EXPECT_EQ(WriteObject(loaded), StoredBytes().Float(row.step).Float(row.scale).Get());
        }
    }
}

TEST(TimeManagerClock, TheManagerInItsSlotIsTheGameClockWhileWired)
{
    // The clock in use before the test; it must still answer after the manager is made and again
    // once the wiring is undone.
    const GameClock* standing = &GetGameClock();
    const EngineSubsystem& clock = GetEngineSubsystem(EngineLink::kGameClock);
    // Making a manager is not enough: the wiring picks the one in the slot.
    TimeManager* manager = CreateObject<TimeManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(&GetGameClock(), standing);
    GetManagerTable().managers[kTimeManagerSlot] = manager;
    clock.install();
    EXPECT_EQ(&GetGameClock(), static_cast<const GameClock*>(manager));
    // With 10 captured frames a second the first Update moves time by exactly 0.1, so the result
    // does not depend on the real clock this manager runs on.
    manager->SetCaptureFrameRate(10);
    manager->Update();
    EXPECT_EQ(GetGameClock().GetFrameCount(), 1);
    EXPECT_DOUBLE_EQ(GetGameClock().GetCurTime(), 0.1);
    // The order matters: the clock is unhooked first, then the slot is emptied, and only then is
    // the manager destroyed, so neither is left pointing at a dead object.
    clock.uninstall();
    EXPECT_EQ(&GetGameClock(), standing);
    GetManagerTable().managers[kTimeManagerSlot] = nullptr;
    DestroyObject(manager);
}
} // namespace
