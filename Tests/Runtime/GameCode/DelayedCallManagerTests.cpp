/*
 * Drives a DelayedCallManager with a fake clock and checks which scheduled calls run, in what
 * order, and that each call's cleanup runs once. Schedule hands the manager a TestCall as user
 * data, Pass runs one update with a given mask, and the callbacks append labels to the shared
 * g_Ran, which Pass returns. Nothing runs by itself: a test sets the time or frame, then makes a
 * pass. An action stored in a TestCall runs inside the pass, which is how scheduling and
 * cancelling from a callback are tested.
 */
#include "Runtime/GameCode/DelayedCallManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Support/GameCode/FakeGameClock.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <list>
#include <string>
#include <vector>

namespace
{
// Global because the callbacks are plain functions that get no fixture. SetUp and Pass clear it,
// so no labels carry over between tests or passes.
std::vector<std::string> g_Ran;

// The user data of one scheduled call: its label, what it does when it
// runs, and how often its cleanup ran.
struct TestCall
{
    std::string label;
    std::function<void()> action;
    int cleanups = 0;
};

// Logs the label before running the action, so a call appears in the list ahead of anything its
// action causes.
void RunTestCall(Object* /*object*/, void* userData)
{
    TestCall& call = *static_cast<TestCall*>(userData);
    g_Ran.push_back(call.label);
    if (call.action)
        call.action();
}

// Does the same as RunTestCall but has its own address, which is what cancelling by callback
// compares.
void OtherCallback(Object* object, void* userData)
{
    RunTestCall(object, userData);
}

// Counts instead of setting a flag, so a cleanup that ran twice shows up as 2.
void CountCleanup(void* userData)
{
    ++static_cast<TestCall*>(userData)->cleanups;
}

// A predicate that needs no extra data, so it can be passed with a null predicateData.
bool HasLabelB(void* userData, void* /*predicateData*/)
{
    return static_cast<TestCall*>(userData)->label == "b";
}

class DelayedCallTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Ran.clear();
        m_Manager = CreateObject<DelayedCallManager>();
        m_Target = CreateObjectOfClass(GameObject::kClassID);
    }

    // The manager goes first: destroying it runs the cleanups of calls still waiting, and these
    // write to entries of m_Calls, which lives until the fixture itself is destroyed.
    void TearDown() override
    {
        DestroyObject(m_Manager);
        DestroyObject(m_Target);
    }

    // The default mode 3 runs in both fixed and update passes. The returned reference lets a test
    // set the action after scheduling, which is early enough because the call waits for a pass.
    TestCall& Schedule(const std::string& label, float delay, int mode = 3, float repeatRate = 0.0f,
                       DelayedCallback callback = &RunTestCall)
    {
        TestCall& call = m_Calls.emplace_back();
        call.label = label;
        EXPECT_TRUE(m_Manager->ScheduleCall(callback, m_Target->GetInstanceID(), delay, &call, repeatRate,
                                            &CountCleanup, mode));
        return call;
    }

    // Returns a copy of the labels of this one pass, so a later pass does not change a result
    // already taken.
    std::vector<std::string> Pass(int mask)
    {
        g_Ran.clear();
        m_Manager->Update(mask);
        return g_Ran;
    }

    using Ran = std::vector<std::string>;
    FakeGameClock m_Clock;
    DelayedCallManager* m_Manager = nullptr;
    Object* m_Target = nullptr;
    // A list, because the manager holds pointers to its elements and tests hold references. It
    // also grows while an action stored in it is running; a vector could move that action away in
    // the middle of its call.
    std::list<TestCall> m_Calls;
};

// Each row gives a call's mode, the mask of the pass and whether the two meet. Mode 3 is reached
// by the fixed and the update pass but not by the early one, while 7 is reached by the early one
// as well.
TEST_F(DelayedCallTest, ACallRunsOnlyInPassesItsModeNames)
{
    const struct
    {
        int mode;
        int mask;
        bool runs;
    } cases[] = {
        {kDelayedCallFixedPass, kDelayedCallFixedPass, true},
        {kDelayedCallFixedPass, kDelayedCallUpdatePass, false},
        {kDelayedCallUpdatePass, kDelayedCallUpdatePass, true},
        {kDelayedCallEarlyPass, kDelayedCallEarlyPass, true},
        {kDelayedCallEarlyPass, kDelayedCallEndOfFramePass, false},
        {kDelayedCallLevelLoadPass, kDelayedCallLevelLoadPass, true},
        {kDelayedCallLevelLoadPass, kDelayedCallUpdatePass, false},
        {kDelayedCallEndOfFramePass, kDelayedCallEndOfFramePass, true},
        {3, kDelayedCallFixedPass, true},
        {3, kDelayedCallUpdatePass, true},
        {3, kDelayedCallEarlyPass, false},
        {7, kDelayedCallEarlyPass, true},
        // "Next frame" is no pass of its own.
        {kDelayedCallNextFrame, kDelayedCallNextFrame, true},
        {10, kDelayedCallFixedPass, false},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << test.mode << " mask " << test.mask);
        TestCall& call = Schedule("call", 0.0f, test.mode);
        // Every row moves on one frame before its pass; without that, the next-frame rows could
        // not run in the frame they were scheduled in.
        m_Clock.NextFrame();
        EXPECT_EQ(Pass(test.mask), test.runs ? Ran{"call"} : Ran{});
        // Removes the calls that the mask did not reach and runs their cleanup. That is why the
        // count is 1 for every row, whether the call ran or not, and the next row starts with an
        // empty manager.
        m_Manager->ClearAll();
        EXPECT_EQ(call.cleanups, 1);
    }
}

// With the clock at 10, the delays 0.5 and 2.0 give due times of 10.5 and 12. The 10.5 calls are
// scheduled first yet run in the second pass, and calls that share a due time keep the order in
// which they were scheduled.
TEST_F(DelayedCallTest, DueCallsRunInTimeOrderAndEqualTimesInSchedulingOrder)
{
    m_Clock.SetTime(10.0);
    Schedule("b at 10.5", 0.5f);
    Schedule("c at 10.5", 0.5f);
    Schedule("later", 2.0f);
    Schedule("a at once", 0.0f);
    Schedule("d at once", 0.0f);
    Schedule("negative", -0.25f);
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), (Ran{"a at once", "d at once", "negative"}));
    m_Clock.SetTime(10.5);
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), (Ran{"b at 10.5", "c at 10.5"}));
    // Only "later", due at 12, is still waiting.
    EXPECT_EQ(m_Manager->GetCallCount(), 1u);
}

// Both inner calls are already due when they are scheduled, yet they must not join the running
// pass. Otherwise a callback that schedules itself again without delay would keep one pass going
// forever.
TEST_F(DelayedCallTest, ACallScheduledDuringAPassWaitsForTheNextPass)
{
    TestCall& outer = Schedule("outer", 0.0f);
    outer.action = [&]
    {
        Schedule("inner zero", 0.0f);
        Schedule("inner past", -5.0f);
    };
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), (Ran{"outer"}));
    // Same clock, same mask: the next pass takes them.
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), (Ran{"inner past", "inner zero"}));
}

// Mode 10 adds the next-frame rule to the update pass. Both such calls are scheduled in frame 5,
// one before the pass and one from inside it, and neither may run before frame 6.
TEST_F(DelayedCallTest, NextFrameModeNeverRunsInTheFrameItWasScheduledIn)
{
    m_Clock.SetFrameCount(5);
    Schedule("outside", 0.0f, 10);
    TestCall& starter = Schedule("starter", 0.0f, kDelayedCallUpdatePass);
    starter.action = [&] { Schedule("from pass", 0.0f, 10); };
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), (Ran{"starter"}));
    // A second pass in the same frame must not let them through either.
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{});
    m_Clock.NextFrame();
    // The new frame alone is not enough: the fixed pass is not in their mode, so they go on
    // waiting for the update pass.
    EXPECT_EQ(Pass(kDelayedCallFixedPass), Ran{});
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), (Ran{"outside", "from pass"}));
}

// Covers an object destroyed after scheduling and an ID of 0 that never named one. In both cases
// the callback is skipped but the user data is still cleaned up, and this happens when the call
// falls due, not when the object dies.
TEST_F(DelayedCallTest, ACallWhoseObjectIsGoneIsDroppedWithItsCleanupOnce)
{
    Object* doomed = CreateObjectOfClass(GameObject::kClassID);
    TestCall gone{"gone", nullptr};
    TestCall none{"none", nullptr};
    ASSERT_TRUE(m_Manager->ScheduleCall(&RunTestCall, doomed->GetInstanceID(), 0.0f, &gone, 0.0f, &CountCleanup));
    ASSERT_TRUE(m_Manager->ScheduleCall(&RunTestCall, 0, 0.0f, &none, 0.0f, &CountCleanup));
    DestroyObject(doomed);
    // A pass that does not reach them leaves them alone.
    EXPECT_EQ(Pass(kDelayedCallEndOfFramePass), Ran{});
    EXPECT_EQ(gone.cleanups, 0);
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{});
    EXPECT_EQ(gone.cleanups, 1);
    EXPECT_EQ(none.cleanups, 1);
    // Both TestCalls here are locals, so the manager must have let go of them before the test
    // returns; TearDown would otherwise run cleanups on dead stack objects.
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, AOneShotCallRunsThenItsCleanup)
{
    TestCall& call = Schedule("once", 0.0f);
    // Checked from inside the callback, so user data is proven to be still alive while the
    // callback uses it.
    call.action = [&] { EXPECT_EQ(call.cleanups, 0); };
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{"once"});
    EXPECT_EQ(call.cleanups, 1);
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{});
}

// When "first" runs, "second" is the call the pass would visit next. Cancelling it has to move the
// pass on to "third" rather than leave it at a removed entry, and the cancelled call still gets
// its cleanup.
TEST_F(DelayedCallTest, CancellingTheNextCallFromACallbackStopsIt)
{
    TestCall& first = Schedule("first", 0.0f);
    TestCall& second = Schedule("second", 0.0f, 3, 0.0f, &OtherCallback);
    Schedule("third", 0.0f);
    first.action = [&] { m_Manager->CancelCalls(m_Target->GetInstanceID(), &OtherCallback); };
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), (Ran{"first", "third"}));
    EXPECT_EQ(second.cleanups, 1);
}

// The due times are 0.5, 1.0, 1.5, 2.0 and 2.5, so at 2.5 there are five runs to make up, one for
// each pass. The sixth pass finds the next copy due at 3.0 and runs nothing.
TEST_F(DelayedCallTest, ARepeatingCallCatchesUpOnePassAtATimeWhenAlone)
{
    TestCall& call = Schedule("repeat", 0.5f, 3, 0.5f);
    m_Clock.SetTime(2.5);
    for (int pass = 0; pass < 5; ++pass)
        EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{"repeat"}) << "pass " << pass;
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{});
    m_Clock.SetTime(3.0);
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{"repeat"});
    // A repeating call keeps its user data between runs, so cleanup waits until the call is
    // cancelled or cleared.
    EXPECT_EQ(call.cleanups, 0);
}

TEST_F(DelayedCallTest, ARepeatingCallCatchesUpAcrossOtherDueCallsInOnePass)
{
    Schedule("repeat", 1.0f, 3, 0.5f);
    Schedule("other", 1.0f);
    m_Clock.SetTime(2.0);
    // The copy due at 1.5 lands behind "other", which the pass visits next,
    // so it runs again in this pass; the copy due at 2.0 has nothing left
    // ahead of it and waits for the next pass.
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), (Ran{"repeat", "other", "repeat"}));
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{"repeat"});
    // All copies up to 2.0 have run; the next is due at 2.5.
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{});
}

// The first run is at 10.0 and the next at 10.25, so a pass at 10.2 is still too early.
TEST_F(DelayedCallTest, ARepeatingCallWithoutDelayRunsAtOnceThenEveryRateFromItsStart)
{
    m_Clock.SetTime(10.0);
    Schedule("repeat", 0.0f, 3, 0.25f);
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{"repeat"});
    // No runs to catch up before its start.
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{});
    m_Clock.SetTime(10.2);
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{});
    m_Clock.SetTime(10.25);
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{"repeat"});
}

// The call is cancelled while it is running. It must not be queued again afterwards, and its
// cleanup must run once, not once for the cancel and again when the callback returns.
TEST_F(DelayedCallTest, ARepeatingCallMayCancelItselfFromItsCallback)
{
    TestCall& call = Schedule("repeat", 0.0f, 3, 1.0f);
    call.action = [&] { m_Manager->CancelCalls(m_Target->GetInstanceID(), &RunTestCall); };
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{"repeat"});
    EXPECT_EQ(call.cleanups, 1);
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

// With a rate of -1 the call is at once due again, so only the next-frame rule holds it back. That
// gives one run per frame however many update passes the frame has.
TEST_F(DelayedCallTest, ANegativeRateWithNextFrameRunsOncePerFrame)
{
    Schedule("poll", 0.0f, 10, -1.0f);
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{});
    m_Clock.NextFrame();
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{"poll"});
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{});
    m_Clock.NextFrame();
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{"poll"});
}

// Neighbouring floats near 1,000,000 are 0.0625 apart, so adding 0.01 gives the same due time
// again. Both copies are then due immediately, and a pass that kept picking them up would never
// end. Each runs once per pass instead.
TEST_F(DelayedCallTest, ARateTooSmallToMoveALargeTimeDoesNotHoldThePass)
{
    // At a million seconds a float cannot tell 0.01 s apart.
    m_Clock.SetTime(1000000.0);
    Schedule("a", 0.0f, 3, 0.01f);
    Schedule("b", 0.0f, 3, 0.01f);
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), (Ran{"a", "b"}));
    EXPECT_EQ(Pass(kDelayedCallUpdatePass), (Ran{"a", "b"}));
}

// At 1.0 the pass runs "repeat" (due 0.5), "d" (0.75) and "a" (1.0). The action of "a" cancels
// "b", which was next in line, and adds "e", which has to wait. "c" and the second "repeat", both
// due at 1.0, follow.
TEST_F(DelayedCallTest, OrderHoldsWhetherCallsWaitAmongManyOrAmongFew)
{
    // With many calls scheduled at once the first pass files them away in
    // bulk and later ones wait apart until they are filed in turn; with few,
    // all wait together. Either way the order is the one of due times, then
    // of scheduling.
    for (const int fillers : {0, 40})
    {
        SCOPED_TRACE(testing::Message() << fillers << " far calls");
        // Drops the calls left over from the previous round, which would otherwise mix with this
        // round's order and counts.
        m_Manager->ClearAll();
        m_Clock.SetTime(0.0);
        TestCall& a = Schedule("a", 1.0f);
        TestCall& b = Schedule("b", 1.0f);
        Schedule("repeat", 0.5f, 3, 0.5f);
        for (int i = 0; i < fillers; ++i)
            Schedule("far", 1000.0f);
        // Nothing is due at time 0. The pass is made so that "c" and "d" are scheduled after the
        // manager has already handled the earlier calls.
        EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{});

        Schedule("c", 1.0f);
        Schedule("d", 0.75f);
        a.action = [&]
        {
            m_Manager->CancelCalls(m_Target->GetInstanceID(), &RunTestCall, &HasLabelB, nullptr);
            Schedule("e", 0.0f);
        };
        m_Clock.SetTime(1.0);
        // The copy of "repeat" due at 1.0 comes after everything else due at
        // 1.0; its next copy, at 1.5, lands ahead of what the pass visits next.
        EXPECT_EQ(Pass(kDelayedCallUpdatePass), (Ran{"repeat", "d", "a", "c", "repeat"}));
        EXPECT_EQ(b.cleanups, 1);
        EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{"e"});
        m_Clock.SetTime(1.5);
        EXPECT_EQ(Pass(kDelayedCallUpdatePass), Ran{"repeat"});
        // What is left is the far calls plus the next copy of "repeat", due at 2.0.
        EXPECT_EQ(m_Manager->GetCallCount(), static_cast<size_t>(fillers) + 1);
        a.action = nullptr;
    }
}

// predicateData must point to a std::string, and the user data of every call it is asked about
// must be a TestCall.
bool HasLabel(void* userData, void* predicateData)
{
    return static_cast<TestCall*>(userData)->label == *static_cast<std::string*>(predicateData);
}

// Four calls differ in owner, callback or label. Each cancel names some of these, and the cleanup
// counts show exactly which calls it took.
TEST_F(DelayedCallTest, CancellingPicksCallsByOwnerCallbackAndUserData)
{
    Object* other = CreateObjectOfClass(GameObject::kClassID);
    TestCall& keep = Schedule("keep", 1.0f);
    TestCall& drop = Schedule("drop", 1.0f);
    TestCall& either = Schedule("either", 1.0f, 3, 0.0f, &OtherCallback);
    TestCall othersCall{"keep", nullptr};
    ASSERT_TRUE(m_Manager->ScheduleCall(&RunTestCall, other->GetInstanceID(), 1.0f, &othersCall, 0.0f, &CountCleanup));
    const InstanceID target = m_Target->GetInstanceID();

    std::string label = "drop";
    EXPECT_TRUE(m_Manager->HasPendingCall(target, &RunTestCall, &HasLabel, &label));
    m_Manager->CancelCalls(target, &RunTestCall, &HasLabel, &label);
    EXPECT_FALSE(m_Manager->HasPendingCall(target, &RunTestCall, &HasLabel, &label));
    EXPECT_EQ(drop.cleanups, 1);
    EXPECT_EQ(keep.cleanups, 0);

    // Takes calls with either callback: "either" uses OtherCallback and "keep" uses RunTestCall,
    // so one request removes both.
    m_Manager->CancelCallsEither(target, &OtherCallback, &RunTestCall);
    EXPECT_EQ(keep.cleanups, 1);
    EXPECT_EQ(either.cleanups, 1);
    EXPECT_FALSE(m_Manager->HasPendingCall(target, &RunTestCall));
    // Another owner's call with the same callback and label stays.
    EXPECT_TRUE(m_Manager->HasPendingCall(other->GetInstanceID(), &RunTestCall, &HasLabel, &label.assign("keep")));
    EXPECT_EQ(othersCall.cleanups, 0);
    // Has to happen before the test ends: othersCall is a local, and its cleanup would otherwise
    // run from TearDown on an object that no longer exists.
    m_Manager->CancelCalls(other->GetInstanceID(), &RunTestCall);
    EXPECT_EQ(othersCall.cleanups, 1);
    DestroyObject(other);
}

TEST_F(DelayedCallTest, DestroyingTheManagerRunsEveryCleanupOnce)
{
    TestCall& once = Schedule("once", 3.0f);
    TestCall& repeating = Schedule("repeating", 0.0f, 3, 1.0f);
    // Runs "repeating" once, so the manager is destroyed while holding a copy that was queued
    // again as well as a call that never ran.
    Pass(kDelayedCallUpdatePass);
    DestroyObject(m_Manager);
    // Keeps TearDown from destroying the same manager a second time.
    m_Manager = nullptr;
    EXPECT_EQ(once.cleanups, 1);
    EXPECT_EQ(repeating.cleanups, 1);
}

// A NaN time compares false with every other time, so it could have no place in a queue ordered by
// time. Infinite values are refused in the same way, as is a missing callback.
TEST_F(DelayedCallTest, ANonFiniteDelayOrRateOrANullCallbackIsRefused)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const struct
    {
        float delay;
        float repeatRate;
    } cases[] = {{kNaN, 0.0f}, {kInfinity, 0.0f}, {-kInfinity, 0.0f}, {1.0f, kNaN}, {1.0f, -kInfinity}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.delay << " " << test.repeatRate);
        TestCall call{"refused", nullptr};
        // A new capture for each row, so the message from an earlier row cannot satisfy the check.
        LogCapture log;
        EXPECT_FALSE(m_Manager->ScheduleCall(&RunTestCall, m_Target->GetInstanceID(), test.delay, &call,
                                             test.repeatRate, &CountCleanup));
        EXPECT_TRUE(log.Contains("A delayed call needs a finite delay and repeat rate"));
        // Refusal still runs the cleanup. The manager takes charge of the user data whatever the
        // outcome, so a caller must not release it again after getting false.
        EXPECT_EQ(call.cleanups, 1);
        EXPECT_EQ(m_Manager->GetCallCount(), 0u);
    }

    TestCall call{"no callback", nullptr};
    LogCapture log;
    EXPECT_FALSE(m_Manager->ScheduleCall(nullptr, m_Target->GetInstanceID(), 1.0f, &call, 0.0f, &CountCleanup));
    EXPECT_TRUE(log.Contains("A delayed call needs a callback"));
    EXPECT_EQ(call.cleanups, 1);
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

TEST_F(DelayedCallTest, TheManagerIsReachedThroughItsSlot)
{
    // Creating a manager, as SetUp does, does not register it; the lookup finds it only after the
    // slot is filled.
    EXPECT_EQ(GetDelayedCallManager(), nullptr);
    GetManagerTable().managers[kDelayedCallManagerSlot] = m_Manager;
    EXPECT_EQ(GetDelayedCallManager(), m_Manager);
}
} // namespace
