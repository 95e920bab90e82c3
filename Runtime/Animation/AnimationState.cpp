#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationTime.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Threads/ReleaseQueue.h"

#include <cmath>
#include <limits>
#include <unordered_set>

namespace
{
// Script releases waiting for the main thread.
ReleaseQueue<AnimationState> s_ScriptReleases;

// Every state that exists; main thread. Never destroyed: states may still
// be freed while the process ends.
std::unordered_set<const void*>& LiveStates()
{
    static auto* s_States = new std::unordered_set<const void*>;
    return *s_States;
}

// Weights and fade speeds this small count as zero.
constexpr float kWeightEpsilon = 0.0001f;
// A fade this short or shorter moves at 1000 times the distance per second.
constexpr float kShortestFade = 0.001f;
constexpr float kInstantFadeSpeed = 1000.0f;

int32_t PassIndex(double time, CurveTimeRange range)
{
    return static_cast<int32_t>(std::floor((time - range.start) / (range.end - range.start)));
}

// Even passes of a ping-pong run forward at a positive speed.
bool PassRunsForward(int32_t pass, float speed)
{
    const bool even = (pass % 2) == 0;
    return even == (speed >= 0.0f);
}
} // namespace

AnimationState::AnimationState()
{
    LiveStates().insert(this);
}

AnimationState::~AnimationState()
{
    Cleanup();
    LiveStates().erase(this);
}

bool AnimationState::IsLiveState(const void* address)
{
    return address != nullptr && LiveStates().count(address) != 0;
}

void AnimationState::Init(const std::string& name, AnimationClip* clip, double now, int32_t wrapMode, bool isClone)
{
    SetClip(clip);
    m_Name = name;
    m_Flags &= ~(kFading | kEnabled | kStopWhenFaded | kDeleteWhenStopped | kAutomaticFadeOutStarted |
                 kMarkedForDeletion | kQueuedClone);
    if (isClone)
        m_Flags |= kQueuedClone;
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_EventCursor = kCursorSearch;
    m_Layer = 0;
    m_BlendMode = kBlend;
    m_Speed = 1.0f;
    m_EffectiveSpeed = 1.0f;
    m_Time = 0.0;
    m_LastUpdate = now;
    SetWrapMode(wrapMode);
    m_WrappedTime = WrapTime(0.0f, m_ClipRange, m_WrapMode);
    m_ChangeBits = kRebindCurves | kResortStates;
}

void AnimationState::SetClip(AnimationClip* clip)
{
    m_ClipLink.RemoveFromList();
    m_Clip = clip;
    if (clip != nullptr)
        clip->GetUsers().PushBack(m_ClipLink);
    TakeClipRanges();
}

void AnimationState::TakeClipRanges()
{
    m_Flags &= ~kClipHasEvents;
    if (m_Clip == nullptr)
        return;
    m_ClipRange = m_Clip->GetRange();
    m_WrappedClipRange = m_Clip->GetWrappedRange();
    if (!m_Clip->GetEvents().empty())
        m_Flags |= kClipHasEvents;
}

void AnimationState::ReleaseOwner()
{
    if (--m_OwnerReferences == 0)
        Cleanup();
    FreeIfUnreferenced();
}

void AnimationState::ReleaseScript()
{
    --m_ScriptReferences;
    FreeIfUnreferenced();
}

void AnimationState::QueueScriptReleaseFromFinalizer(AnimationState* state)
{
    s_ScriptReleases.Queue(state);
}

void AnimationState::ProcessQueuedScriptReleases()
{
    // A wrapper's address may have been forged; only a state that exists
    // is released.
    s_ScriptReleases.Process(
        [](AnimationState* state)
        {
            if (IsLiveState(state))
                state->ReleaseScript();
        });
}

void AnimationState::FreeIfUnreferenced()
{
    if (m_OwnerReferences <= 0 && m_ScriptReferences <= 0)
        delete this;
}

void AnimationState::Cleanup()
{
    m_ClipLink.RemoveFromList();
    m_Clip = nullptr;
    m_Flags &= ~kClipHasEvents;
    m_MixingTransforms.clear();
    m_Name.clear();
    FreeCurveArray();
}

void AnimationState::SetEnabled(bool enabled)
{
    if (enabled && !GetEnabled())
        m_LastUpdate = GetGameClock().GetCurTime();
    if (enabled)
        m_Flags |= kEnabled;
    else
        m_Flags &= ~kEnabled;
}

void AnimationState::SetTime(double time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(static_cast<float>(time), m_ClipRange, m_WrapMode);
    m_EventCursor = kCursorSearch;
}

void AnimationState::SetSpeed(float speed)
{
    if ((speed > 0.0f) != (m_Speed > 0.0f))
        m_EventCursor = kCursorSearch;
    m_Speed = speed;
    m_EffectiveSpeed = speed;
}

void AnimationState::SetWrapMode(int32_t wrapMode)
{
    m_WrapMode = wrapMode;
    if (wrapMode == kWrapModeOnce)
        m_StopTime = m_ClipRange.end;
    else if (wrapMode == kWrapModeDefault)
        m_StopTime = m_WrappedClipRange.end;
    else
        m_StopTime = std::numeric_limits<float>::infinity();
}

void AnimationState::SetLayer(int32_t layer)
{
    m_Layer = layer;
    m_ChangeBits |= kResortStates;
}

void AnimationState::Fade(float target, float length, bool stopWhenFaded)
{
    const float speed = length > kShortestFade ? (target - m_Weight) / length : (target - m_Weight) * 1000.0f;
    const bool fading = (m_Flags & kFading) != 0;
    if (!fading || std::fabs(target - m_FadeTarget) >= kWeightEpsilon || !(std::fabs(speed) < std::fabs(m_FadeSpeed)))
        m_FadeSpeed = speed;
    if (std::fabs(m_FadeSpeed) < kWeightEpsilon)
        m_FadeSpeed = kInstantFadeSpeed;
    m_FadeTarget = target;
    m_Flags |= kFading;
    m_Flags &= ~(kStopWhenFaded | kAutomaticFadeOutStarted);
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    m_Flags &= ~(kFading | kStopWhenFaded | kAutomaticFadeOutStarted);
    if (stopWhenFaded)
        m_Flags |= kStopWhenFaded;
}

void AnimationState::Stop()
{
    if (GetEnabled() && (m_Flags & kDeleteWhenStopped))
        m_Flags |= kMarkedForDeletion;
    m_Flags &= ~(kEnabled | kFading | kStopWhenFaded);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0f, m_ClipRange, m_WrapMode);
    m_EventCursor = kCursorSearch;
}

bool AnimationState::IsBlending() const
{
    return m_Clip != nullptr && GetEnabled() && m_Weight > kWeightEpsilon;
}

bool AnimationState::UpdateTime(double now, AnimationEventReceiver& receiver)
{
    const float dt = static_cast<float>(now - m_LastUpdate);
    m_LastUpdate = now;
    const float delta = m_EffectiveSpeed * dt;
    const double oldTime = m_Time;
    m_Time += delta;

    if (m_WrapMode == kWrapModePingPong)
        AdvancePingPong(oldTime, receiver);
    else
        AdvanceWrappedTime(delta, receiver);

    if (m_StopTime - m_FadeOutLength < m_Time && !(m_Flags & kAutomaticFadeOutStarted))
    {
        Fade(0.0f, m_FadeOutLength, true);
        m_Flags |= kAutomaticFadeOutStarted;
    }

    if (!(m_Flags & kFading))
        return false;
    m_Weight += m_FadeSpeed * dt;
    const bool ended = m_FadeSpeed > 0.0f ? m_FadeTarget < m_Weight : m_FadeTarget > m_Weight;
    if (!ended)
        return false;
    m_Weight = m_FadeTarget;
    m_Flags &= ~(kFading | kAutomaticFadeOutStarted);
    if (!(m_Flags & kStopWhenFaded))
        return false;
    m_StoppedWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

void AnimationState::AdvancePingPong(double oldTime, AnimationEventReceiver& receiver)
{
    const CurveTimeRange range = m_ClipRange;
    const float time = static_cast<float>(m_Time);
    m_WrappedTime = WrapTime(time, range, kWrapModePingPong);
    if (!(m_Flags & kClipHasEvents) || !(range.end > range.start))
        return;
    const int32_t oldPass = PassIndex(oldTime, range);
    const int32_t newPass = PassIndex(m_Time, range);
    const bool forward = PassRunsForward(newPass, m_EffectiveSpeed);
    if (oldPass == newPass)
    {
        FireEvents(m_WrappedTime, forward, receiver);
        return;
    }
    const bool oldForward = PassRunsForward(oldPass, m_EffectiveSpeed);
    FireAcrossEnd(oldForward ? range.end : range.start, oldForward, forward, m_WrappedTime, receiver);
}

void AnimationState::FireAcrossEnd(float end, bool oldForward, bool newForward, float time,
                                   AnimationEventReceiver& receiver)
{
    FireEvents(end, oldForward, receiver);
    // A script the events called set the time or stopped the state: the next
    // pass starts where it says, not here.
    if (m_EventCursor == kCursorSearch)
        return;
    if (m_Clip == nullptr || m_Clip->GetEvents().empty())
        return;
    m_EventCursor = newForward ? 0 : static_cast<int32_t>(m_Clip->GetEvents().size()) - 1;
    FireEvents(time, newForward, receiver);
}

// Fires the events up to the end playback stopped at; the pass has none left
// unless a script the events called set the time or stopped the state.
void AnimationState::FireUpToStop(float end, bool forward, AnimationEventReceiver& receiver)
{
    FireEvents(end, forward, receiver);
    if (m_EventCursor != kCursorSearch)
        m_EventCursor = kCursorNoneLeft;
}

void AnimationState::AdvanceWrappedTime(float delta, AnimationEventReceiver& receiver)
{
    const CurveTimeRange range = m_ClipRange;
    const bool events = (m_Flags & kClipHasEvents) != 0;
    const bool holds = m_WrapMode == kWrapModeOnce || m_WrapMode == kWrapModeClampForever;
    const bool loops = m_WrapMode == kWrapModeLoop;
    float wrapped = m_WrappedTime + delta;
    // A clip with nothing in it has no ends to wrap at.
    if (!(range.end >= range.start))
    {
        m_WrappedTime = wrapped;
        return;
    }
    const bool pastEnd = wrapped > range.end;
    const bool beforeStart = !pastEnd && wrapped < range.start;
    if ((pastEnd || beforeStart) && loops)
        wrapped = WrapTime(static_cast<float>(m_Time), range, kWrapModeLoop);
    else if (pastEnd && holds)
        wrapped = range.end;
    else if (beforeStart && holds)
        wrapped = range.start;
    // The time is the state's before any event fires: a script the events
    // call may rewind or stop the state, and what it sets stands.
    m_WrappedTime = wrapped;
    if (!events)
        return;
    if (pastEnd && loops)
        FireAcrossEnd(range.end, true, true, wrapped, receiver);
    else if (pastEnd)
        FireUpToStop(range.end, true, receiver);
    else if (beforeStart && loops)
        FireAcrossEnd(range.start, false, false, wrapped, receiver);
    else if (beforeStart)
        FireUpToStop(range.start, false, receiver);
    else
        FireEvents(wrapped, m_EffectiveSpeed >= 0.0f, receiver);
}

void AnimationState::FireEvents(float time, bool forward, AnimationEventReceiver& receiver)
{
    if (m_Clip == nullptr)
        return;
    m_EventCursorForward = forward;
    const auto count = [this] { return m_Clip != nullptr ? static_cast<int32_t>(m_Clip->GetEvents().size()) : 0; };
    if (m_EventCursor == kCursorSearch)
    {
        const std::vector<AnimationEvent>& events = m_Clip->GetEvents();
        m_EventCursor = kCursorNoneLeft;
        if (forward)
        {
            for (int32_t i = 0; i < count(); ++i)
            {
                if (!(events[size_t(i)].time < time))
                {
                    m_EventCursor = i;
                    break;
                }
            }
        }
        else
        {
            for (int32_t i = count() - 1; i >= 0; --i)
            {
                if (!(events[size_t(i)].time > time))
                {
                    m_EventCursor = i;
                    break;
                }
            }
        }
    }
    // A script an event calls may add events to the clip or destroy it, so
    // both are read again after every call; an added event moves the cursor
    // with the events it shifted (KeepEventCursorOverInsertion).
    while (m_EventCursor >= 0 && m_EventCursor < count())
    {
        const AnimationEvent& next = m_Clip->GetEvents()[size_t(m_EventCursor)];
        if (forward ? time < next.time : next.time < time)
            return;
        AnimationEvent fired = next;
        m_EventCursor += forward ? 1 : -1;
        if (m_EventCursor < 0 || m_EventCursor >= count())
            m_EventCursor = kCursorNoneLeft;
        fired.firingState = this;
        receiver.FireAnimationEvent(fired, *this);
    }
}

void AnimationState::AddMixingTransform(Transform& transform, bool includeChildren)
{
    m_MixingTransforms.emplace(transform.GetInstanceID(), includeChildren);
    m_ChangeBits = kRebindCurves;
}

bool AnimationState::IsMixingTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (Transform* each = &transform; each != nullptr; each = each->GetFather())
    {
        const auto found = m_MixingTransforms.find(each->GetInstanceID());
        if (found != m_MixingTransforms.end() && (each == &transform || found->second))
            return true;
    }
    return false;
}

void AnimationState::AllocateCurveArray(size_t count)
{
    m_Curves = std::make_shared<BoundClipCurves>();
    m_Curves->curves.assign(count, nullptr);
    m_Flags |= kOwnsCurveArray;
}

void AnimationState::ShareCurveArray(const AnimationState& from)
{
    m_Curves = from.m_Curves;
    m_Flags &= ~kOwnsCurveArray;
}

void AnimationState::FreeCurveArray()
{
    m_Curves.reset();
    m_Flags &= ~kOwnsCurveArray;
}

void AnimationState::KeepEventCursorOverInsertion(int32_t insertedEvent)
{
    if (m_EventCursor < 0)
        return;
    // Forward, the events below the cursor have fired in this pass: one
    // inserted among them waits for the next pass, while one inserted at the
    // cursor is later than all of them and fires when playback reaches it.
    // Backward, the events above the cursor have fired, and one inserted
    // just below them (at cursor + 1) may share the time of the event just
    // fired: it waits for the next pass too. Either way an event fires at
    // most once a pass, whatever its handler adds.
    const bool shifts = m_EventCursorForward ? insertedEvent < m_EventCursor : insertedEvent <= m_EventCursor;
    if (shifts)
        ++m_EventCursor;
}

void AnimationState::OnClipChanged(AnimationClip* clip, IntrusiveList<AnimationState>& users, int32_t insertedEvent)
{
    users.ForEach(
        [clip, insertedEvent](AnimationState& state)
        {
            if (clip == nullptr)
            {
                state.m_Clip = nullptr;
                state.m_Flags &= ~kClipHasEvents;
            }
            else
            {
                state.TakeClipRanges();
                if (insertedEvent != AnimationClip::kNoInsertedEvent)
                    state.KeepEventCursorOverInsertion(insertedEvent);
            }
            state.m_ChangeBits |= kRebindCurves;
        });
    if (clip == nullptr)
        users.Clear();
}
