#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Tests/Runtime/Animation/AnimationCurveTestSupport.h"
#include "Tests/Support/GameCode/FakeGameClock.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The clips' changed function stays installed for the whole test, as the
// engine's wiring installs it for the whole run.
struct ClipUsersWired
{
    ClipUsersWired() { AnimationClip::SetChangedFunction(&AnimationState::OnClipChanged); }
    ~ClipUsersWired() { AnimationClip::SetChangedFunction(nullptr); }
};

// A clip spanning [0, length] through one float curve, with events named
// after their times.
ObjectPtr<AnimationClip> MakeClip(std::initializer_list<float> eventTimes, float length = 1.0f)
{
    ObjectPtr<AnimationClip> clip = CreateOwnedObject<AnimationClip>();
    const AnimationCurve<float> curve = MakeCurve({{0.0f, 0.0f}, {length, 1.0f}});
    clip->SetCurve("", ClassIDs::kLight, 0, "m_Intensity", &curve);
    for (float time : eventTimes)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = "At" + std::to_string(time);
        clip->AddEvent(event);
    }
    return clip;
}

struct EventLog final : AnimationEventReceiver
{
    void FireAnimationEvent(AnimationEvent& event, AnimationState& state) override
    {
        EXPECT_EQ(event.firingState, &state);
        times.push_back(event.time);
    }
    std::vector<float> times;
};

// A state the test owns; its owner reference goes when the test ends.
struct OwnedState
{
    OwnedState() = default;
    ~OwnedState() { state->ReleaseOwner(); }
    OwnedState(const OwnedState&) = delete;
    OwnedState& operator=(const OwnedState&) = delete;
    AnimationState* operator->() const { return state; }
    AnimationState& operator*() const { return *state; }
    AnimationState* state = new AnimationState;
};

class AnimationStateTest : public ::testing::Test
{
protected:
    // Playing at full weight from time 0 of the clock.
    void Play(AnimationState& state, AnimationClip& clip, int32_t wrapMode)
    {
        state.Init("Take", &clip, clock.GetCurTime(), wrapMode, false);
        state.SetEnabled(true);
        state.SetWeightImmediate(1.0f, false);
    }
    bool Advance(AnimationState& state, double seconds)
    {
        clock.Advance(seconds);
        return state.UpdateTime(clock.GetCurTime(), events);
    }

    ClipUsersWired wired;
    FakeGameClock clock;
    EventLog events;
};

TEST_F(AnimationStateTest, EventsFireInclusivelyOncePerPass)
{
    const struct
    {
        const char* name;
        int32_t wrapMode;
        float speed;
        std::vector<double> steps;
        std::vector<float> fired;
    } cases[] = {
        // Up through both events, back down through both, up to the first.
        {"ping-pong", kWrapModePingPong, 1.0f, {0.1, 0.3, 0.3, 0.4, 0.4, 0.4, 0.4}, {0.2f, 0.8f, 0.8f, 0.2f, 0.2f}},
        // A frame across the end fires the events after the old time, then
        // those from the start up to the new time.
        {"repeat across the end", kWrapModeLoop, 1.0f, {0.1, 0.4, 0.8}, {0.2f, 0.8f, 0.2f}},
        {"repeat, two frames per pass", kWrapModeLoop, 1.0f, {0.1, 0.4, 0.5, 0.5, 0.5}, {0.2f, 0.8f, 0.2f, 0.8f}},
        // The first firing searches from the time it fires up to: what the
        // first frame jumped over stays silent.
        {"first frame past an event", kWrapModeLoop, 1.0f, {0.5, 0.4}, {0.8f}},
        // Landing exactly on an event fires it, and only once.
        {"exact hit", kWrapModeClampForever, 1.0f, {0.1, 0.1, 0.1}, {0.2f}},
        {"once past the end", kWrapModeOnce, 1.0f, {0.1, 2.0, 1.0}, {0.2f, 0.8f}},
        // Backwards from the start turns at once: the next pass runs
        // forward.
        {"ping-pong turning at the start", kWrapModePingPong, -1.0f, {0.3, 0.6}, {0.2f, 0.8f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ObjectPtr<AnimationClip> clip = MakeClip({0.2f, 0.8f});
        OwnedState state;
        Play(*state, *clip, c.wrapMode);
        state->SetSpeed(c.speed);
        events.times.clear();
        for (double step : c.steps)
            Advance(*state, step);
        EXPECT_EQ(events.times, c.fired);
    }
}

TEST_F(AnimationStateTest, ReversingTheSpeedSearchesBackwardFromTheCurrentTime)
{
    ObjectPtr<AnimationClip> clip = MakeClip({0.2f, 0.8f});
    OwnedState state;
    Play(*state, *clip, kWrapModeClampForever);
    Advance(*state, 0.1);
    Advance(*state, 0.8);
    ASSERT_EQ(events.times, (std::vector<float>{0.2f, 0.8f}));
    // Without the reset the cursor would stay past the last event.
    state->SetSpeed(-1.0f);
    EXPECT_EQ(state->GetEventCursor(), AnimationState::kCursorSearch);
    Advance(*state, 0.05);
    Advance(*state, 0.1);
    Advance(*state, 0.6);
    EXPECT_EQ(events.times, (std::vector<float>{0.2f, 0.8f, 0.8f, 0.2f}));
    EXPECT_NEAR(state->GetWrappedTime(), 0.15f, 1e-5f);
}

TEST_F(AnimationStateTest, SetTimeSkipsTheEventsBeforeTheNewTime)
{
    ObjectPtr<AnimationClip> clip = MakeClip({0.2f, 0.5f, 0.8f});
    OwnedState state;
    Play(*state, *clip, kWrapModeLoop);
    Advance(*state, 0.1);
    Advance(*state, 0.2);
    // The cursor stood at 0.5; the jump places it again, past 0.5.
    state->SetTime(0.6);
    Advance(*state, 0.1);
    Advance(*state, 0.2);
    EXPECT_EQ(events.times, (std::vector<float>{0.2f, 0.8f}));
    EXPECT_NEAR(state->GetTime(), 0.9, 1e-6);
}

// A script's event handler that sets the time of the state firing it, or
// stops it, as an event half way through a clip may.
struct ActingEventLog final : AnimationEventReceiver
{
    void FireAnimationEvent(AnimationEvent& event, AnimationState& state) override
    {
        times.push_back(event.time);
        if (event.time != actAt || acted)
            return;
        acted = true;
        if (stop)
            state.Stop();
        else
            state.SetTime(newTime);
    }
    float actAt = 0.0f;
    bool stop = false;
    double newTime = 0.0;
    bool acted = false;
    std::vector<float> times;
};

TEST_F(AnimationStateTest, AnEventThatSetsTheTimeOrStopsHasTheLastWord)
{
    const struct
    {
        const char* name;
        int32_t wrapMode;
        std::initializer_list<float> eventTimes;
        float actAt;
        bool stop;
        double newTime;
        std::vector<double> steps;
        std::vector<float> fired;
        float wrapped;
        bool enabled;
    } cases[] = {
        {"rewound half way through a loop",
         kWrapModeLoop,
         {0.5f},
         0.5f,
         false,
         0.0,
         {0.3, 0.3, 0.1},
         {0.5f},
         0.1f,
         true},
        {"stopped half way through a loop", kWrapModeLoop, {0.5f}, 0.5f, true, 0.0, {0.3, 0.3}, {0.5f}, 0.0f, false},
        // The frame crosses the end: the next pass starts where the handler
        // put the time, not after the end.
        {"set back at the last event of a loop",
         kWrapModeLoop,
         {0.9f},
         0.9f,
         false,
         0.5,
         {0.5, 0.6, 0.3},
         {0.9f},
         0.8f,
         true},
        // Rewound at its end, a one-shot plays again with its events.
        {"replayed from the end of a one-shot",
         kWrapModeOnce,
         {0.5f, 1.0f},
         1.0f,
         false,
         0.0,
         {0.5, 0.6, 0.2, 0.4},
         {0.5f, 1.0f, 0.5f},
         0.6f,
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ObjectPtr<AnimationClip> clip = MakeClip(c.eventTimes);
        OwnedState state;
        Play(*state, *clip, c.wrapMode);
        ActingEventLog log;
        log.actAt = c.actAt;
        log.stop = c.stop;
        log.newTime = c.newTime;
        for (double step : c.steps)
        {
            clock.Advance(step);
            state->UpdateTime(clock.GetCurTime(), log);
        }
        EXPECT_EQ(log.times, c.fired);
        // What is drawn follows the time the handler set.
        EXPECT_NEAR(state->GetWrappedTime(), c.wrapped, 1e-5f);
        EXPECT_NEAR(state->GetTime(), c.wrapped, 1e-5);
        EXPECT_EQ(state->GetEnabled(), c.enabled);
    }
}

TEST_F(AnimationStateTest, StopAtEndFadesOutBeforeTheStopTimeAndHoldsTheEnd)
{
    ObjectPtr<AnimationClip> clip = MakeClip({0.85f});
    OwnedState state;
    Play(*state, *clip, kWrapModeOnce);
    state->SetFadeOutLength(0.5f);
    EXPECT_FLOAT_EQ(state->GetStopTime(), 1.0f);

    const struct
    {
        double step;
        bool stopped;
        float weight;
        bool enabled;
    } frames[] = {
        {0.5, false, 1.0f, true},
        // 0.7 passes stop time - fade-out length (0.5): a 0.5 s fade to 0
        // begins and already takes this frame's share.
        {0.2, false, 0.6f, true},
        {0.2, false, 0.2f, true},
        // Past the end: the end value is held, the last event fires, the
        // fade ends and stops the state.
        {0.2, true, 0.0f, false},
    };
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(state->GetTime());
        EXPECT_EQ(Advance(*state, frame.step), frame.stopped);
        EXPECT_NEAR(state->GetWeight(), frame.weight, 1e-5f);
        EXPECT_EQ(state->GetEnabled(), frame.enabled);
    }
    EXPECT_EQ(events.times, (std::vector<float>{0.85f}));
    EXPECT_FLOAT_EQ(state->GetStoppedWrappedTime(), 1.0f);
    // Stopping rewinds.
    EXPECT_EQ(state->GetTime(), 0.0);
}

TEST_F(AnimationStateTest, FadeSpeedFollowsTheLength)
{
    const struct
    {
        float from;
        float target;
        float length;
        float speed;
    } cases[] = {
        {0.0f, 1.0f, 0.0f, 1000.0f},
        {0.0f, 1.0f, 0.001f, 1000.0f},
        {0.0f, 1.0f, 0.002f, 500.0f},
        {1.0f, 0.0f, 0.5f, -2.0f},
        {0.2f, 0.6f, 2.0f, 0.2f},
        // Nothing to fade: the fade ends in the next update.
        {0.5f, 0.5f, 2.0f, 1000.0f},
    };
    ObjectPtr<AnimationClip> clip = MakeClip({});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.length);
        OwnedState state;
        Play(*state, *clip, kWrapModeLoop);
        state->SetWeightImmediate(c.from, false);
        state->Fade(c.target, c.length, false);
        EXPECT_FLOAT_EQ(state->GetFadeSpeed(), c.speed);
        Advance(*state, 0.016);
        if (c.length <= 0.001f || c.from == c.target)
        {
            EXPECT_FLOAT_EQ(state->GetWeight(), c.target);
            EXPECT_FALSE(state->HasFlag(AnimationState::kFading));
        }
    }
}

TEST_F(AnimationStateTest, ARunningFasterFadeToTheSameTargetKeepsItsSpeed)
{
    ObjectPtr<AnimationClip> clip = MakeClip({});
    OwnedState state;
    Play(*state, *clip, kWrapModeLoop);
    state->Fade(0.0f, 0.1f, true);
    state->Fade(0.0f, 1.0f, true);
    EXPECT_FLOAT_EQ(state->GetFadeSpeed(), -10.0f);
    // Another target takes the new speed even when slower.
    state->Fade(0.5f, 1.0f, false);
    EXPECT_FLOAT_EQ(state->GetFadeSpeed(), -0.5f);
}

TEST_F(AnimationStateTest, EnablingRestartsTheReferenceTime)
{
    ObjectPtr<AnimationClip> clip = MakeClip({});
    OwnedState state;
    Play(*state, *clip, kWrapModeLoop);
    Advance(*state, 0.25);
    state->SetEnabled(false);
    clock.Advance(10.0);
    state->SetEnabled(true);
    Advance(*state, 0.25);
    EXPECT_DOUBLE_EQ(state->GetTime(), 0.5);
}

TEST_F(AnimationStateTest, AStateWhoseClipIsDestroyedStaysWithoutContributing)
{
    ObjectPtr<AnimationClip> clip = MakeClip({0.5f});
    OwnedState state;
    Play(*state, *clip, kWrapModeLoop);
    EXPECT_TRUE(state->IsBlending());
    state->TakeChangeBits();
    clip.reset();
    EXPECT_EQ(state->GetClip(), nullptr);
    EXPECT_FALSE(state->IsBlending());
    EXPECT_NE(state->TakeChangeBits() & AnimationState::kRebindCurves, 0u);
    // Playing on touches no clip (ASan).
    Advance(*state, 0.75);
    EXPECT_TRUE(events.times.empty());
}

TEST_F(AnimationStateTest, AChangedClipGivesItsStatesTheNewRangeAndEvents)
{
    ObjectPtr<AnimationClip> clip = MakeClip({});
    OwnedState state;
    Play(*state, *clip, kWrapModeDefault);
    EXPECT_FALSE(state->HasFlag(AnimationState::kClipHasEvents));
    const AnimationCurve<float> longer = MakeCurve({{0.0f, 0.0f}, {2.0f, 1.0f}});
    clip->SetCurve("", ClassIDs::kLight, 0, "m_Intensity", &longer);
    AnimationEvent event;
    event.time = 1.5f;
    clip->AddEvent(event);
    EXPECT_FLOAT_EQ(state->GetLength(), 2.0f);
    EXPECT_TRUE(state->HasFlag(AnimationState::kClipHasEvents));
}

// An event's handler adds an event to the clip that is firing it: the
// cursor stays between the events fired in this pass and those to come, so
// no event fires twice in a pass, none still to come is skipped, and an added
// event later than every fired one fires when playback reaches it.
TEST_F(AnimationStateTest, EventsAddedByAHandlerKeepEveryEventToOneFiringAPass)
{
    struct Adding final : AnimationEventReceiver
    {
        void FireAnimationEvent(AnimationEvent& event, AnimationState&) override
        {
            fired.push_back(event.time);
            // A handler that adds on every call is stopped, so the fault
            // shows as extra firings rather than a hang.
            if (event.time != trigger || (fired.size() > 1 && !everyTime) || fired.size() > 20)
                return;
            AnimationEvent added;
            added.time = addedTime;
            clip->AddEvent(added);
        }
        AnimationClip* clip = nullptr;
        float trigger = 0.0f;
        float addedTime = 0.0f;
        bool everyTime = false;
        std::vector<float> fired;
    };
    const struct
    {
        const char* name;
        float speed;
        std::vector<float> eventTimes;
        float trigger;
        float addedTime;
        bool everyTime;
        std::vector<double> steps;
        std::vector<float> fired;
    } cases[] = {
        // Without the cursor's shift the event just fired is met again.
        {"forward, earlier", 1.0f, {0.2f, 0.5f}, 0.2f, 0.1f, false, {0.1, 0.2, 0.3, 0.55}, {0.2f, 0.5f, 0.1f}},
        {"forward, the same time",
         1.0f,
         {0.2f, 0.5f},
         0.2f,
         0.2f,
         false,
         {0.1, 0.2, 0.3, 0.55, 0.1},
         {0.2f, 0.5f, 0.2f, 0.2f}},
        {"forward, the same time at every call", 1.0f, {0.2f, 0.5f}, 0.2f, 0.2f, true, {0.1, 0.2}, {0.2f}},
        {"forward, later within the frame",
         1.0f,
         {0.2f, 0.5f},
         0.2f,
         0.25f,
         false,
         {0.1, 0.2, 0.3},
         {0.2f, 0.25f, 0.5f}},
        // Backward, the event after the fired one in the direction of play
        // would be skipped.
        {"backward, earlier", -1.0f, {0.5f, 0.8f}, 0.8f, 0.3f, false, {0.1, 0.15, 0.3, 0.2}, {0.8f, 0.5f, 0.3f}},
        {"backward, the same time at every call",
         -1.0f,
         {0.5f, 0.8f},
         0.8f,
         0.8f,
         true,
         {0.1, 0.15, 0.3},
         {0.8f, 0.5f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ObjectPtr<AnimationClip> clip = MakeClip({});
        for (float time : c.eventTimes)
        {
            AnimationEvent event;
            event.time = time;
            clip->AddEvent(event);
        }
        Adding adding;
        adding.clip = clip.get();
        adding.trigger = c.trigger;
        adding.addedTime = c.addedTime;
        adding.everyTime = c.everyTime;
        OwnedState state;
        Play(*state, *clip, kWrapModeLoop);
        state->SetSpeed(c.speed);
        for (double step : c.steps)
        {
            clock.Advance(step);
            state->UpdateTime(clock.GetCurTime(), adding);
        }
        EXPECT_EQ(adding.fired, c.fired);
    }
}

TEST_F(AnimationStateTest, ScriptReferencesKeepAReleasedStateUntilTheyGo)
{
    ObjectPtr<AnimationClip> clip = MakeClip({});
    auto* state = new AnimationState;
    state->Init("Walk", clip.get(), 0.0, kWrapModeLoop, false);
    state->AllocateCurveArray(3);
    state->RetainScript();
    state->ReleaseOwner();
    // Cleaned up: the clip no longer lists it, its name and curves are gone.
    EXPECT_TRUE(clip->GetUsers().IsEmpty());
    EXPECT_EQ(state->GetClip(), nullptr);
    EXPECT_TRUE(state->GetName().empty());
    EXPECT_EQ(state->GetCurveArray(), nullptr);
    state->ReleaseScript();
    // The clip outlives it without reaching back (ASan).
    clip.reset();
}

// A managed wrapper's finaliser gives its reference back from the runtime's
// finaliser thread; the state changes only when the main thread takes the
// queued release, and a state released by its owner meanwhile waits for it.
TEST_F(AnimationStateTest, AScriptReleaseFromAnotherThreadWaitsForTheMainThread)
{
    ObjectPtr<AnimationClip> clip = MakeClip({});
    auto* state = new AnimationState;
    state->Init("Walk", clip.get(), 0.0, kWrapModeLoop, false);
    state->RetainScript();
    std::thread finalizer([state] { AnimationState::QueueScriptReleaseFromFinalizer(state); });
    finalizer.join();
    AnimationState::QueueScriptReleaseFromFinalizer(nullptr);
    EXPECT_EQ(state->GetName(), "Walk") << "untouched until the main thread takes the release";
    state->ReleaseOwner();
    EXPECT_TRUE(state->GetName().empty()) << "cleaned up, still held by the script";
    // Frees the state (a leak or a second release would show under ASan).
    AnimationState::ProcessQueuedScriptReleases();
    AnimationState::ProcessQueuedScriptReleases();
}

TEST_F(AnimationStateTest, StoppingAQueuedCloneMarksItForDeletion)
{
    ObjectPtr<AnimationClip> clip = MakeClip({});
    OwnedState state;
    Play(*state, *clip, kWrapModeLoop);
    state->AddFlags(AnimationState::kDeleteWhenStopped);
    Advance(*state, 0.3);
    state->Stop();
    EXPECT_TRUE(state->HasFlag(AnimationState::kMarkedForDeletion));
    EXPECT_FALSE(state->GetEnabled());
    EXPECT_EQ(state->GetTime(), 0.0);
    // The weight stays.
    EXPECT_EQ(state->GetWeight(), 1.0f);
}
} // namespace
