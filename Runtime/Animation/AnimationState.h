#pragma once

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Objects/LazyObjectRef.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AnimationClip;
class AnimationState;
class Transform;

// Whoever plays a state hears its clip's events as playback crosses them.
class AnimationEventReceiver
{
public:
    virtual void FireAnimationEvent(AnimationEvent& event, AnimationState& state) = 0;

protected:
    ~AnimationEventReceiver() = default;
};

// For each bound record of the playing component, the curve of the state's
// clip that animates it (of the record's value type), or null.
struct BoundClipCurves
{
    std::vector<void*> curves;

    template <class T> AnimationCurve<T>* Get(size_t record) const
    {
        return static_cast<AnimationCurve<T>*>(curves[record]);
    }
};

// The playback of one clip inside an animation component: time, speed,
// weight, layer, wrap and blend mode, fades, and the clip's events fired as
// playback crosses them. Reference counted: the component holds one owner
// reference, script wrappers hold script references; the state is cleaned
// up (let go of its clip) when the owner lets go, and freed once nobody
// holds it. Main thread only.
class AnimationState
{
public:
    enum Flags : uint32_t
    {
        kFading = 1,
        kEnabled = 2,
        kStopWhenFaded = 4,
        kDeleteWhenStopped = 8,
        kOwnsCurveArray = 0x10,
        kAutomaticFadeOutStarted = 0x20,
        kMarkedForDeletion = 0x40,
        kClipHasEvents = 0x80,
        kQueuedClone = 0x100,
    };
    enum ChangeBits : uint32_t
    {
        kRebindCurves = 1,
        kResortStates = 2,
    };
    enum BlendMode : int32_t
    {
        kBlend = 0,
        kAdditive = 1,
    };
    // The event cursor: search on the next firing, or none left this pass.
    static constexpr int32_t kCursorSearch = -1;
    static constexpr int32_t kCursorNoneLeft = -2;

    AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // Playing clip from the start at time now, disabled and at weight 0.
    void Init(const std::string& name, AnimationClip* clip, double now, int32_t wrapMode, bool isClone);

    // Reference counts. Releasing the last owner reference cleans up; the
    // state is freed when both counts are zero.
    void RetainOwner() { ++m_OwnerReferences; }
    void ReleaseOwner();
    void RetainScript() { ++m_ScriptReferences; }
    void ReleaseScript();
    // The finaliser of a state's managed wrapper runs on the runtime's
    // finaliser thread: it only queues the script release, which the main
    // thread performs at the next animation update (or in
    // ProcessQueuedScriptReleases). Any thread.
    static void QueueScriptReleaseFromFinalizer(AnimationState* state);
    static void ProcessQueuedScriptReleases();
    // The script reference a new managed wrapper holds (WrapRefCountedObject).
    void Retain() { RetainScript(); }
    // Whether address is a state that exists: a wrapper's record address is
    // trusted only then, so a forged one reaches nothing. Main thread.
    static bool IsLiveState(const void* address);

    void SetEnabled(bool enabled);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    // Playback goes on from now as if no time had passed since the last
    // update: the state stood still meanwhile.
    void ResumeAt(double now) { m_LastUpdate = now; }
    // Sets the time and the wrapped time; events are searched again.
    void SetTime(double time);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrappedTime(float time) { m_WrappedTime = time; }
    void SetSpeed(float speed);
    // Speed and effective speed without searching the events again, as the
    // normalised speed scripts set does.
    void SetSpeedKeepingEventCursor(float speed)
    {
        m_Speed = speed;
        m_EffectiveSpeed = speed;
    }
    float GetSpeed() const { return m_Speed; }
    float GetEffectiveSpeed() const { return m_EffectiveSpeed; }
    void SetEffectiveSpeed(float speed) { m_EffectiveSpeed = speed; }
    void SetWrapMode(int32_t wrapMode);
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetLayer(int32_t layer);
    int32_t GetLayer() const { return m_Layer; }
    void SetBlendMode(int32_t mode) { m_BlendMode = mode; }
    int32_t GetBlendMode() const { return m_BlendMode; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetStopTime() const { return m_StopTime; }
    float GetFadeSpeed() const { return m_FadeSpeed; }

    // Moves the weight towards target over length seconds.
    void Fade(float target, float length, bool stopWhenFaded);
    void SetWeightImmediate(float weight, bool stopWhenFaded);
    // The automatic fade-out before the stop time lasts this long.
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    // Disables and rewinds; a queued clone is marked for deletion.
    void Stop();

    // Advances to global time now; true when a fade-out just stopped the
    // state. Events go to receiver.
    bool UpdateTime(double now, AnimationEventReceiver& receiver);

    // Has a clip, is enabled and weighs something.
    bool IsBlending() const;

    // Mixing transforms restrict the state's transform curves to parts of the
    // hierarchy; none means all of it.
    void AddMixingTransform(Transform& transform, bool includeChildren);
    bool IsMixingTransform(Transform& transform) const;

    void AllocateCurveArray(size_t count);
    void ShareCurveArray(const AnimationState& from);
    void FreeCurveArray();
    const BoundClipCurves* GetCurveArray() const { return m_Curves.get(); }
    // Entry record of the state's own array.
    void SetBoundCurve(size_t record, void* curve) { m_Curves->curves[record] = curve; }

    uint32_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint32_t flag) const { return (m_Flags & flag) != 0; }
    void AddFlags(uint32_t flags) { m_Flags |= flags; }
    void ClearFlags(uint32_t flags) { m_Flags &= ~flags; }
    // Handed to the component each frame, then cleared.
    uint32_t TakeChangeBits()
    {
        const uint32_t bits = m_ChangeBits;
        m_ChangeBits = 0;
        return bits;
    }
    int32_t GetEventCursor() const { return m_EventCursor; }

    AnimationClip* GetClip() const { return m_Clip; }
    CurveTimeRange GetClipRange() const { return m_ClipRange; }
    float GetLength() const { return m_ClipRange.end; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    float GetStoppedWrappedTime() const { return m_StoppedWrappedTime; }
    float GetSavedWeight() const { return m_SavedWeight; }
    void SetSavedWeight(float weight) { m_SavedWeight = weight; }

    // The clips' changed function: a changed clip updates its users' ranges,
    // a dying one (null) leaves them without a clip. An inserted event keeps
    // every user's event cursor between the same fired and unfired events.
    static void OnClipChanged(AnimationClip* clip, IntrusiveList<AnimationState>& users, int32_t insertedEvent);

private:
    ~AnimationState();
    void Cleanup();
    void FreeIfUnreferenced();
    void SetClip(AnimationClip* clip);
    void TakeClipRanges();
    void KeepEventCursorOverInsertion(int32_t insertedEvent);
    void FireEvents(float time, bool forward, AnimationEventReceiver& receiver);
    // Fires the rest of the pass up to the end playback left it by, then the
    // next pass from its first event in its own direction up to time.
    void FireAcrossEnd(float end, bool oldForward, bool newForward, float time, AnimationEventReceiver& receiver);
    // Fires the rest of the pass up to the end a clip that does not loop
    // stopped at; none are left in the pass after it.
    void FireUpToStop(float end, bool forward, AnimationEventReceiver& receiver);
    void AdvanceWrappedTime(float delta, AnimationEventReceiver& receiver);
    void AdvancePingPong(double oldTime, AnimationEventReceiver& receiver);

    int32_t m_OwnerReferences = 1;
    int32_t m_ScriptReferences = 0;
    std::shared_ptr<BoundClipCurves> m_Curves;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastUpdate = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_EffectiveSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_FadeTarget = 0.0f;
    uint32_t m_Flags = 0;
    int32_t m_EventCursor = kCursorSearch;
    // The direction the cursor last walked in.
    bool m_EventCursorForward = true;
    uint32_t m_ChangeBits = 0;
    int32_t m_WrapMode = kWrapModeDefault;
    int32_t m_BlendMode = kBlend;
    float m_FadeSpeed = 0.0f;
    float m_StoppedWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    CurveTimeRange m_ClipRange{0.0f, 0.0f};
    CurveTimeRange m_WrappedClipRange{0.0f, 0.0f};
    AnimationClip* m_Clip = nullptr;
    ListNode<AnimationState> m_ClipLink{this};
    std::string m_Name;
    std::string m_ParentName;
    // Transform instance id to whether its children are included.
    std::map<InstanceID, bool> m_MixingTransforms;
};

// Holds one script reference for as long as it lives, so a state survives
// what the scripts its events call do to its component.
class AnimationStateHold
{
public:
    explicit AnimationStateHold(AnimationState& state)
        : m_State(state)
    {
        m_State.RetainScript();
    }
    ~AnimationStateHold() { m_State.ReleaseScript(); }
    AnimationStateHold(const AnimationStateHold&) = delete;
    AnimationStateHold& operator=(const AnimationStateHold&) = delete;

private:
    AnimationState& m_State;
};
