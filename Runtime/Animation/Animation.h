#pragma once

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/BoundCurve.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Plays clips on its game object's transform hierarchy: one state per
// attached clip plus clones for queued plays, advanced once per frame (or
// per fixed step when it animates physics), blended by weight with higher
// layers first, additive states on top, and written into transforms,
// component fields and materials through bound records. It is in one of the
// animation manager's lists only while it has states, is enabled and
// active, and, with visibility culling on, while a renderer that reports to
// it is visible. Main thread only.
class Animation final : public Behaviour, public AnimationEventReceiver
{
    KORVA_SERIALIZED_CLASS(Animation, Behaviour)
public:
    // Play modes: all layers, or the state's own layer only.
    static constexpr int kPlayAllLayers = 4;
    static constexpr int kPlayLayer = 0;
    // Play(name, kPlayQueued) queues a clone instead of interrupting.
    static constexpr int kPlayQueued = 1;
    // Queue modes: wait in the queue, or start at once.
    static constexpr int kQueueWait = 0;
    static constexpr int kQueueNow = 1;
    // The default first and last frames of AddClip: the whole clip.
    static constexpr int kWholeClipFirst = -2147483647 - 1;
    static constexpr int kWholeClipLast = 2147483647;

    explicit Animation(ObjectCreationMode mode);
    ~Animation() override;

    void AfterLoad(AfterLoadMode mode) override;
    // A component switched off stands still; switched on again, its states go
    // on from where they stood instead of jumping by the time it was off.
    void SetEnabled(bool enabled) override;
    void Activate(ActivationMode mode) override;
    void Deactivate(ActivationMode mode) override;

    // States, built on first need.
    void BuildAnimationStates();
    AnimationState* GetState(std::string_view name);
    const std::vector<AnimationState*>& GetStates() const { return m_States; }

    bool Play(std::string_view name, int mode);
    bool PlayDefaultAnimation(int mode);
    void CrossFade(std::string_view name, float fadeLength, int mode);
    void Blend(std::string_view name, float targetWeight, float fadeLength);
    AnimationState* PlayQueuedByName(std::string_view name, float fadeLength, int queueMode, int mode);
    void CrossFadeState(AnimationState& state, float fadeLength, int mode, bool clearQueue);
    void BlendState(AnimationState& state, float targetWeight, float fadeLength);
    AnimationState* QueueState(AnimationState& state, float fadeLength, int queueMode, int mode);
    void Stop();
    void StopByName(std::string_view name);
    void Rewind();
    void RewindByName(std::string_view name);
    bool IsPlaying() const;
    bool IsPlayingByName(std::string_view name) const;
    size_t GetQueuedCount() const { return m_Queue.size(); }

    void SetWrapMode(int32_t mode);
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Animation.Dereference(); }
    int GetClipCount() const { return static_cast<int>(m_Animations.size()); }
    void SetClips(const std::vector<AnimationClip*>& clips);
    void AddClip(AnimationClip& clip, const std::string& name, int firstFrame = kWholeClipFirst,
                 int lastFrame = kWholeClipLast, bool addLoopFrame = false);
    void RemoveClip(AnimationClip& clip);
    void RemoveClipByName(std::string_view name);
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetAnimatePhysics(bool animatePhysics);
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SyncLayer(int32_t layer);

    // Applies the current time and weight of every state.
    void Sample();
    // One frame at global time now.
    void UpdateAnimation(double now);

    // Renderers that report their visibility turn culling on; -1 means off.
    void EnableVisibilityCulling();
    void OnRendererVisibilityChanged(bool visible);
    int GetVisibleRendererCount() const { return m_VisibleRendererCount; }

    void RebuildBoundCurves();
    void ClearBoundCurves();
    const CurveBindings& GetBindings() const { return m_Bindings; }
    void ReleaseStates();

    void FireAnimationEvent(AnimationEvent& event, AnimationState& state) override;

    ListNode<Animation>& GetManagerLink() { return m_ManagerLink; }

    static void InitClass();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    struct QueuedPlay
    {
        int mode;
        float fadeLength;
        AnimationState* state;
    };
    enum DirtyBits : uint32_t
    {
        kRebindDirty = 1,
        kResortDirty = 2,
    };

    void SyncLayerTimes(int32_t layer);
    void SortStates();
    // A queued play dropped before it started: its clone stops and leaves the
    // states at the next update.
    void DropQueuedPlay(const QueuedPlay& play);
    // Drops state i: its queue entries go, its owner reference is released.
    void RemoveStateAt(size_t index);
    bool IsCopyMadeFrom(const AnimationClip* clip, InstanceID source) const;
    void DestroyCopiesLetGo();
    void LogNotFound(std::string_view name) const;
    void LogNotAttached(const AnimationState& state) const;
    bool OwnsState(const AnimationState& state) const;
    void ForgetResolvedMaterials();
    static void OnTargetDestroyed(Object* object, void* userData);

    int32_t m_WrapMode = kWrapModeDefault;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_VisibleRendererCount = -1;
    CurveBindings m_Bindings;
    std::vector<AnimationState*> m_States;
    uint32_t m_BlendingStateMask = 0;
    uint32_t m_DirtyBits = 0;
    ListNode<Animation> m_ManagerLink{this};
    std::set<int32_t> m_SyncedLayers;
    PPtr<AnimationClip> m_Animation;
    std::vector<PPtr<AnimationClip>> m_Animations;
    // The copies AddClip made (a clip under another name, or a part of it),
    // each with the clip it was made from: removing that clip removes its
    // copies, and a copy the component no longer holds is destroyed.
    std::vector<std::pair<InstanceID, InstanceID>> m_ClipCopies;
    std::vector<QueuedPlay> m_Queue;
    bool m_HasDestructionReceivers = false;

    friend class AnimationBlender;
};
