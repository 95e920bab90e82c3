/*
 * Plays a component's clips by keeping one state per clip, plus temporary clones for queued plays,
 * and blending their curves onto the bound targets. Play, fade and queue calls change only
 * weights, flags and the queue; UpdateAnimation later advances the states, removes the finished
 * ones, starts queued plays and calls Sample. Dirty bits let Sample put off rebinding curves and
 * sorting states until a pose is needed. The states are built on first demand, and the manager
 * lists the component for updates according to its enabling, activity, visibility and states. Clip
 * copies made by AddClip belong to the component.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationBlending.h"
#include "Runtime/Animation/AnimationEventFiring.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationTime.h"
#include "Runtime/Animation/CurveBinder.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/GameCode/NotificationManager.h"
#include "Runtime/GameCode/ObjectMemoryCopy.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

KORVA_IMPLEMENT_CLASS(Animation, &Animation::InitClass);

namespace
{
double Now()
{
    return GetGameClock().GetCurTime();
}
} // namespace

template <class TransferFunction> void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    transfer.Transfer(m_Animation, "m_Animation", kFieldFlagSetting);
    transfer.Transfer(m_Animations, "m_Animations", kFieldFlagSetting);
    transfer.TransferWithTypeName(m_WrapMode, "m_WrapMode", "int", kFieldFlagSetting);
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically", kFieldFlagSetting);
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
}
KORVA_IMPLEMENT_TRANSFER(Animation);

void Animation::InitClass()
{
    // Data saved under the older field name still loads into m_AnimatePhysics.
    RegisterFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
}

Animation::Animation(ObjectCreationMode mode)
    : Super(mode)
{
}

Animation::~Animation()
{
    // The manager must forget the component before its parts go, and the curves are cleared last
    // because that also removes the destruction receivers, which carry this pointer as user data.
    RemoveFromManager();
    ReleaseStates();
    ClearBoundCurves();
}

void Animation::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (m_PlayAutomatically && (mode & kAfterLoadFromFile) && IsActive())
        PlayDefaultAnimation(kPlayAllLayers);
}

void Animation::SetEnabled(bool enabled)
{
    // Read before the base class changes the flag; enabling an already enabled component must not
    // resume its states again.
    const bool resumes = enabled && !GetEnabled();
    Super::SetEnabled(enabled);
    if (!resumes)
        return;
    // One reading of the clock for the whole list, so the states resume from the same moment and
    // stay in step.
    const double now = Now();
    for (AnimationState* state : m_States)
        state->ResumeAt(now);
}

void Animation::Activate(ActivationMode mode)
{
    Super::Activate(mode);
    // A kept object coming back from a level load kept its states and goes
    // on with what it played; a fresh copy, or one switched off and on by a
    // script, starts its default clip.
    if (m_PlayAutomatically && (mode != kActivateFromLoad || m_States.empty()))
        PlayDefaultAnimation(kPlayAllLayers);
}

void Animation::Deactivate(ActivationMode mode)
{
    Super::Deactivate(mode);
    // The states survive a level load; Activate recognises a kept object by its list not being
    // empty.
    if (mode == kActivateFromLoad)
        return;
    ReleaseStates();
    ClearBoundCurves();
}

// States

void Animation::BuildAnimationStates()
{
    // Many calls come through here, so a list that already exists is left untouched.
    if (!m_States.empty())
        return;
    bool any = false;
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference.Dereference();
        // An empty or lost reference gets no state, and the others are still built.
        if (clip == nullptr)
            continue;
        auto* state = new AnimationState;
        state->Init(clip->GetName(), clip, Now(), m_WrapMode, false);
        m_States.push_back(state);
        any = true;
    }
    if (!any)
        return;
    // New states have neither bound curves nor a sorted place; the next Sample sees to both.
    m_DirtyBits |= kRebindDirty | kResortDirty;
    AddToManager();
}

AnimationState* Animation::GetState(std::string_view name)
{
    // Looking up a name may be the first use of the component, so the states are built here. A
    // queued clone has its own longer name, so "Walk" finds the original and not "Walk - Queued
    // Clone".
    BuildAnimationStates();
    for (AnimationState* state : m_States)
    {
        if (state->GetName() == name)
            return state;
    }
    return nullptr;
}

bool Animation::OwnsState(const AnimationState& state) const
{
    // Compares addresses, not names: a state of the same name on another component is not owned.
    return std::find(m_States.begin(), m_States.end(), &state) != m_States.end();
}

void Animation::LogNotFound(std::string_view name) const
{
    const std::string text(name);
    ErrorStringObject(FormatString("The animation state %s could not be played because it couldn't be found!\n"
                                   "Please attach the an animation clip with name %s or call this function only "
                                   "for existing animations.",
                                   text.c_str(), text.c_str()),
                      const_cast<Animation*>(this));
}

void Animation::LogNotAttached(const AnimationState& state) const
{
    ErrorStringObject(FormatString("The animation state %s could not be played because it is not attached to the "
                                   "animation component!\nYou have to provide an animation state that is attached "
                                   "to the same animation component.",
                                   state.GetName().c_str()),
                      const_cast<Animation*>(this));
}

bool Animation::Play(std::string_view name, int mode)
{
    // Queueing makes a clone and leaves what is playing alone, so true here means the clone was
    // queued, not that it has started.
    if (mode == kPlayQueued)
        return PlayQueuedByName(name, 0.0f, kQueueWait, kPlayLayer) != nullptr;
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogNotFound(name);
        return false;
    }
    // A fade of 0 is below the shortest fade, so the state jumps to full weight and the others on
    // its layer stop at once.
    CrossFadeState(*state, 0.0f, mode, true);
    return true;
}

bool Animation::PlayDefaultAnimation(int mode)
{
    AnimationClip* clip = m_Animation.Dereference();
    if (clip == nullptr)
        return false;
    BuildAnimationStates();
    for (AnimationState* state : m_States)
    {
        // Matched by clip and not by name, as m_Animation refers to a clip.
        if (state->GetClip() != clip)
            continue;
        if (mode == kPlayQueued)
            QueueState(*state, 0.0f, kQueueWait, kPlayLayer);
        else
            CrossFadeState(*state, 0.0f, mode, true);
        return true;
    }
    LogString("Default clip could not be found in attached animations list.");
    return false;
}

void Animation::CrossFade(std::string_view name, float fadeLength, int mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogNotFound(name);
        return;
    }
    CrossFadeState(*state, fadeLength, mode, true);
}

void Animation::Blend(std::string_view name, float targetWeight, float fadeLength)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogNotFound(name);
        return;
    }
    BlendState(*state, targetWeight, fadeLength);
}

AnimationState* Animation::PlayQueuedByName(std::string_view name, float fadeLength, int queueMode, int mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        LogNotFound(name);
        return nullptr;
    }
    return QueueState(*state, fadeLength, queueMode, mode);
}

// Brings the target up and takes the other states down, on the target's layer or, with
// kPlayAllLayers, on all of them. With a fade of 0.3 the target heads for weight 1 while the rest
// head for 0; with 0 both changes happen at once. States on other layers are skipped.
void Animation::CrossFadeState(AnimationState& target, float fadeLength, int mode, bool clearQueue)
{
    constexpr float kShortestFade = 0.001f;
    bool found = false;
    for (AnimationState* state : m_States)
    {
        if (mode != kPlayAllLayers && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            found = true;
            state->SetEnabled(true);
            if (fadeLength > kShortestFade)
                state->Fade(1.0f, fadeLength, false);
            else
                state->SetWeightImmediate(1.0f, false);
            state->SetFadeOutLength(fadeLength);
        }
        else if (fadeLength > kShortestFade)
        {
            state->Fade(0.0f, fadeLength, true);
        }
        else
        {
            state->Stop();
            state->SetWeight(0.0f);
        }
    }
    // A direct play cancels the plays still waiting on the same layers. UpdateAnimation passes
    // false when it starts a queued play, so the entries behind it survive.
    if (clearQueue)
    {
        for (auto it = m_Queue.begin(); it != m_Queue.end();)
        {
            if (mode == kPlayAllLayers || it->state->GetLayer() == target.GetLayer())
            {
                DropQueuedPlay(*it);
                // The erase hands back the next entry, so the iterator moves on only in the other
                // branch.
                it = m_Queue.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }
    if (!found)
        LogNotAttached(target);
}

void Animation::BlendState(AnimationState& state, float targetWeight, float fadeLength)
{
    if (!OwnsState(state))
    {
        LogNotAttached(state);
        return;
    }
    // Unlike a cross-fade this touches no other state, so several states of a layer can hold
    // partial weights side by side.
    state.SetEnabled(true);
    state.Fade(targetWeight, fadeLength, false);
    state.SetFadeOutLength(fadeLength);
}

AnimationState* Animation::QueueState(AnimationState& state, float fadeLength, int queueMode, int mode)
{
    BuildAnimationStates();
    if (!OwnsState(state))
    {
        LogNotAttached(state);
        return nullptr;
    }
    // A clone has its own time and weight, so a clip can be queued while its original still plays,
    // or several times over.
    auto* clone = new AnimationState;
    clone->Init(state.GetName() + " - Queued Clone", state.GetClip(), Now(), state.GetWrapMode(), true);
    // The parent's name lets stopping, rewinding and the playing test reach the clone through the
    // original's name.
    clone->SetParentName(state.GetName());
    clone->SetLayer(state.GetLayer());
    // With the original's curves shared, the clone needs only a new sorting, not a rebinding.
    clone->ShareCurveArray(state);
    clone->AddFlags(AnimationState::kDeleteWhenStopped);
    m_States.push_back(clone);
    m_DirtyBits |= kResortDirty;
    // The clone is already in m_States, so the cross-fade finds it as its target. A waiting clone
    // is started by UpdateAnimation.
    if (queueMode != kQueueWait)
        CrossFadeState(*clone, fadeLength, mode, true);
    else
        m_Queue.push_back({mode, fadeLength, clone});
    return clone;
}

void Animation::DropQueuedPlay(const QueuedPlay& play)
{
    // Only stops and marks the clone: it stays in m_States until the next UpdateAnimation removes
    // it, so callers may be walking that list. Taking the entry out of m_Queue is the caller's
    // part.
    play.state->Stop();
    play.state->AddFlags(AnimationState::kDeleteWhenStopped | AnimationState::kMarkedForDeletion);
}

void Animation::Stop()
{
    for (AnimationState* state : m_States)
        state->Stop();
    // Once the queue is empty nothing would start these clones, so they are marked for removal as
    // well.
    for (const QueuedPlay& play : m_Queue)
        DropQueuedPlay(play);
    m_Queue.clear();
}

void Animation::StopByName(std::string_view name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
    {
        if (state->GetName() == name || state->GetParentName() == name)
            state->Stop();
    }
    // Entries are matched by the parent's name, because the clones carry a different name. The
    // remaining plays keep their order.
    std::erase_if(m_Queue,
                  [this, name](const QueuedPlay& entry)
                  {
                      if (entry.state->GetParentName() != name)
                          return false;
                      DropQueuedPlay(entry);
                      return true;
                  });
}

void Animation::Rewind()
{
    for (AnimationState* state : m_States)
        state->SetTime(0.0);
}

void Animation::RewindByName(std::string_view name)
{
    // The clones of its queued plays too, as stopping by name stops them.
    BuildAnimationStates();
    for (AnimationState* state : m_States)
    {
        if (state->GetName() == name || state->GetParentName() == name)
            state->SetTime(0.0);
    }
}

bool Animation::IsPlaying() const
{
    // A state counts as playing while it is enabled, whatever its weight is.
    return std::any_of(m_States.begin(), m_States.end(),
                       [](const AnimationState* state) { return state->GetEnabled(); });
}

bool Animation::IsPlayingByName(std::string_view name) const
{
    return std::any_of(m_States.begin(), m_States.end(),
                       [name](const AnimationState* state)
                       { return state->GetEnabled() && (state->GetName() == name || state->GetParentName() == name); });
}

void Animation::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    // The mode also replaces one set on a single state earlier.
    for (AnimationState* state : m_States)
        state->SetWrapMode(mode);
    SetDirty();
}

void Animation::SetClip(AnimationClip* clip)
{
    m_Animation = PPtr<AnimationClip>(clip);
    SetDirty();
}

void Animation::SetClips(const std::vector<AnimationClip*>& clips)
{
    m_Animations.clear();
    for (AnimationClip* clip : clips)
        m_Animations.emplace_back(clip);
    SetDirty();
}

void Animation::AddClip(AnimationClip& clip, const std::string& name, int firstFrame, int lastFrame, bool addLoopFrame)
{
    // The clip itself is listed only when it is taken whole, without a loop frame and under its
    // own name. "Walk" added as "Run" becomes a full copy under the new name; "Walk" with frames
    // 10 to 20 becomes a cropped copy. The given clip is never changed.
    const bool wholeClip = firstFrame == kWholeClipFirst && lastFrame == kWholeClipLast && !addLoopFrame;
    AnimationClip* used = &clip;
    if (!wholeClip || name != clip.GetName())
    {
        used = CreateObject<AnimationClip>();
        CopyObjectBySerialization(clip, *used);
        used->SetName(name);
        if (!wholeClip)
            used->Crop(firstFrame, lastFrame, addLoopFrame);
        // The pair is copy first, source second: RemoveClip finds the copies of a source through
        // it, and DestroyCopiesLetGo learns which clips it owns.
        m_ClipCopies.emplace_back(used->GetInstanceID(), clip.GetInstanceID());
    }
    auto sameName = std::find_if(m_Animations.begin(), m_Animations.end(),
                                 [&name](const PPtr<AnimationClip>& each)
                                 {
                                     const AnimationClip* stored = each.Dereference();
                                     return stored != nullptr && stored->GetName() == name;
                                 });
    // A clip of that name is replaced in its place, so the list keeps its order.
    if (sameName != m_Animations.end())
        *sameName = PPtr<AnimationClip>(used);
    else
        m_Animations.emplace_back(used);
    SetDirty();
    // Without states the first play builds them from the new list; only a copy that was just
    // replaced has to go.
    if (m_States.empty())
    {
        DestroyCopiesLetGo();
        return;
    }
    m_DirtyBits |= kRebindDirty;
    auto named = std::find_if(m_States.begin(), m_States.end(),
                              [&name](const AnimationState* state) { return state->GetName() == name; });
    // The old state of this name goes before the new one is added, or GetState could still find
    // it. Its queue entries go with it.
    if (named != m_States.end())
        RemoveStateAt(size_t(named - m_States.begin()));
    auto* state = new AnimationState;
    state->Init(name, used, Now(), m_WrapMode, false);
    m_States.push_back(state);
    m_DirtyBits |= kResortDirty;
    // Comes last, since the state removed above may have played the copy that is now destroyed.
    DestroyCopiesLetGo();
}

// The clip goes with the copies AddClip made of it under other names.
void Animation::RemoveClip(AnimationClip& clip)
{
    const InstanceID source = clip.GetInstanceID();
    const auto removed = [this, &clip, source](const AnimationClip* each)
    { return each != nullptr && (each == &clip || IsCopyMadeFrom(each, source)); };
    const size_t before = m_Animations.size();
    std::erase_if(m_Animations, [&removed](const PPtr<AnimationClip>& each) { return removed(each.Dereference()); });
    // A clip that was not listed changes nothing, so no rebinding is caused.
    if (m_Animations.size() == before)
        return;
    // Walks backwards because RemoveStateAt closes the gap: only states already looked at move.
    // Queued clones are caught too, as they play the same clip.
    for (size_t i = m_States.size(); i-- > 0;)
    {
        if (removed(m_States[i]->GetClip()))
            RemoveStateAt(i);
    }
    m_DirtyBits |= kRebindDirty;
    SetDirty();
    DestroyCopiesLetGo();
}

bool Animation::IsCopyMadeFrom(const AnimationClip* clip, InstanceID source) const
{
    const InstanceID id = clip->GetInstanceID();
    return std::any_of(m_ClipCopies.begin(), m_ClipCopies.end(),
                       [id, source](const std::pair<InstanceID, InstanceID>& copy)
                       { return copy.first == id && copy.second == source; });
}

// A copy is the component's own: one it no longer lists (nor plays by
// default) would otherwise stay in memory for good.
void Animation::DestroyCopiesLetGo()
{
    // A copy is held while it is the default clip or listed; a state playing it does not count,
    // which is why callers remove such states first.
    const auto held = [this](InstanceID id)
    {
        return m_Animation.GetInstanceID() == id ||
               std::any_of(m_Animations.begin(), m_Animations.end(),
                           [id](const PPtr<AnimationClip>& each) { return each.GetInstanceID() == id; });
    };
    // The ids are gathered first and the objects destroyed afterwards, so m_ClipCopies is already
    // settled when destruction starts.
    std::vector<InstanceID> letGo;
    std::erase_if(m_ClipCopies,
                  [&held, &letGo](const std::pair<InstanceID, InstanceID>& copy)
                  {
                      if (held(copy.first))
                          return false;
                      letGo.push_back(copy.first);
                      return true;
                  });
    for (const InstanceID id : letGo)
    {
        // The copy may have been destroyed elsewhere already; looking it up by id copes with that.
        if (Object* copy = FindObjectByInstanceID(id))
            DestroyObject(copy);
    }
}

void Animation::RemoveClipByName(std::string_view name)
{
    const size_t before = m_Animations.size();
    std::erase_if(m_Animations,
                  [name](const PPtr<AnimationClip>& each)
                  {
                      const AnimationClip* stored = each.Dereference();
                      return stored != nullptr && stored->GetName() == name;
                  });
    if (m_Animations.size() == before)
        return;
    // The clones of its queued plays go with it, as they do when the clip
    // itself is removed.
    for (size_t i = m_States.size(); i-- > 0;)
    {
        if (m_States[i]->GetName() == name || m_States[i]->GetParentName() == name)
            RemoveStateAt(i);
    }
    m_DirtyBits |= kRebindDirty;
    SetDirty();
    DestroyCopiesLetGo();
}

void Animation::RemoveStateAt(size_t index)
{
    AnimationState* state = m_States[index];
    // Queue entries hold plain pointers, so those to this state must go before the component gives
    // it up.
    std::erase_if(m_Queue, [state](const QueuedPlay& entry) { return entry.state == state; });
    m_States.erase(m_States.begin() + std::ptrdiff_t(index));
    m_DirtyBits |= kResortDirty;
    state->ReleaseOwner();
}

void Animation::ReleaseStates()
{
    m_Queue.clear();
    // The list is emptied before the first state is released, so nothing reached from a release
    // finds a half-released list.
    std::vector<AnimationState*> states;
    states.swap(m_States);
    for (AnimationState* state : states)
        state->ReleaseOwner();
    m_BlendingStateMask = 0;
    RemoveFromManager();
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    SetDirty();
    // Adding again moves the component to the list that fits the new flag. If it is not listed
    // now, the flag counts at the next adding.
    if (m_ManagerLink.IsInList())
        AddToManager();
}

void Animation::SyncLayer(int32_t layer)
{
    // A set, so syncing a layer twice has no further effect.
    m_SyncedLayers.insert(layer);
}

// Gives the enabled states of a layer one common position and pace as fractions of their lengths,
// averaged by weight. Take two states of weight 0.5, speed 1 and time 0.5, with lengths 1 and 2:
// the averages are 0.75 for speed and 0.375 for time. The first gets speed 0.75 and time 0.375,
// the second 1.5 and 0.75, so both stand at 37.5% of their clip.
void Animation::SyncLayerTimes(int32_t layer)
{
    float weightSum = 0.0f;
    float speedSum = 0.0f;
    float timeSum = 0.0f;
    for (const AnimationState* state : m_States)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        // A negative weight would pull the average the wrong way, so it counts as 0.
        const float weight = std::max(state->GetWeight(), 0.0f);
        const float length = state->GetLength();
        weightSum += weight;
        speedSum += weight * state->GetSpeed() / length;
        timeSum += weight * static_cast<float>(state->GetTime()) / length;
    }
    // Guards the divisions below when the layer has next to no weight; written as a negation, it
    // also stops at a NaN. The states then keep their own times.
    if (!(weightSum > 0.0001f))
        return;
    for (AnimationState* state : m_States)
    {
        if (!state->GetEnabled() || state->GetLayer() != layer)
            continue;
        const float length = state->GetLength();
        state->SetEffectiveSpeed(length * (speedSum / weightSum));
        state->SetTime(length * (timeSum / weightSum));
    }
}

// Manager lists

void Animation::AddToManager()
{
    AnimationManager* manager = GetAnimationManager();
    if (manager == nullptr)
        return;
    // Removed first so that the component is never listed twice, and so that one no longer meeting
    // the conditions drops out. A renderer count of -1 means culling is off and passes the test.
    manager->Remove(*this);
    if (GetEnabled() && m_VisibleRendererCount != 0 && IsActive() && !m_States.empty())
        manager->Add(*this, m_AnimatePhysics);
}

void Animation::RemoveFromManager()
{
    if (AnimationManager* manager = GetAnimationManager())
        manager->Remove(*this);
    else
        m_ManagerLink.RemoveFromList();
}

void Animation::EnableVisibilityCulling()
{
    // The count is -1 until culling is switched on; a second call must not reset a count already
    // running.
    if (m_VisibleRendererCount != -1)
        return;
    m_VisibleRendererCount = 0;
    RemoveFromManager();
}

void Animation::OnRendererVisibilityChanged(bool visible)
{
    if (m_VisibleRendererCount == -1)
        return;
    m_VisibleRendererCount += visible ? 1 : -1;
    const bool wasListed = m_ManagerLink.IsInList();
    AddToManager();
    // A component that has just come back into view is updated at once, so it does not show the
    // pose from when it was last listed. A count going from 1 to 2 leaves it listed and needs no
    // update.
    if (!wasListed && m_ManagerLink.IsInList())
        UpdateAnimation(Now());
}

// The frame

void Animation::UpdateAnimation(double now)
{
    // Synced before the times advance, so the states of a layer move on from a common position.
    for (int32_t layer : m_SyncedLayers)
        SyncLayerTimes(layer);

    int blendingBefore = 0;
    bool anyBlending = false;
    AnimationState* lastStopped = nullptr;
    const DestructionWatch watch(*this);
    // There is no step in the loop head: removals and scripts change the list, so the index
    // advances only past a state that stays.
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->IsBlending())
            ++blendingBefore;
        if (state->GetEnabled())
        {
            // Scripts the events call may drop this state or the whole
            // component.
            AnimationStateHold hold(*state);
            const bool stopped = state->UpdateTime(now, *this);
            if (watch.IsDestroyed())
                return;
            // An event's script changed the list and this slot no longer holds the state, so the
            // same index is looked at again.
            if (i >= m_States.size() || m_States[i] != state)
                continue;
            if (stopped && !state->HasFlag(AnimationState::kMarkedForDeletion))
                lastStopped = state;
        }
        m_DirtyBits |= state->TakeChangeBits();
        if (state->HasFlag(AnimationState::kMarkedForDeletion))
        {
            // The state is released next, and the last-pose step further down must not use it.
            if (lastStopped == state)
                lastStopped = nullptr;
            RemoveStateAt(i);
            continue;
        }
        anyBlending = anyBlending || state->IsBlending();
        ++i;
    }

    for (auto it = m_Queue.begin(); it != m_Queue.end();)
    {
        AnimationState* clone = it->state;
        // A play waits while an enabled state is on its layer, or on any layer with
        // kPlayAllLayers. A started clone is enabled itself, so a second play for that layer waits
        // behind the first and the queue runs in order.
        const bool waits = std::any_of(
            m_States.begin(), m_States.end(),
            [&](const AnimationState* state)
            { return state->GetEnabled() && (it->mode == kPlayAllLayers || state->GetLayer() == clone->GetLayer()); });
        if (waits)
        {
            ++it;
            continue;
        }
        // Copied out because the erase ends the entry's life before its values are used.
        const QueuedPlay play = *it;
        it = m_Queue.erase(it);
        CrossFadeState(*play.state, play.fadeLength, play.mode, false);
        anyBlending = true;
    }

    if (anyBlending)
    {
        Sample();
    }
    else if (blendingBefore == 1 && lastStopped != nullptr)
    {
        // The state that just faded out is shown once more at full weight
        // where it stopped, so its last pose is not left half blended.
        const float wrapped = lastStopped->GetWrappedTime();
        const bool enabled = lastStopped->GetEnabled();
        const float weight = lastStopped->GetWeight();
        // Time, flag and weight are borrowed for this one Sample and put back afterwards, so the
        // state still counts as stopped.
        lastStopped->SetWrappedTime(lastStopped->GetStoppedWrappedTime());
        lastStopped->AddFlags(AnimationState::kEnabled);
        lastStopped->SetWeight(1.0f);
        Sample();
        lastStopped->SetWrappedTime(wrapped);
        if (!enabled)
            lastStopped->ClearFlags(AnimationState::kEnabled);
        lastStopped->SetWeight(weight);
    }
    ForgetResolvedMaterials();
}

void Animation::SortStates()
{
    std::stable_sort(m_States.begin(), m_States.end(),
                     [](const AnimationState* a, const AnimationState* b)
                     {
                         // Higher layers come first, then names in descending order, so "Walk -
                         // Queued Clone" stands before "Walk". The stable sort keeps states of
                         // equal layer and name in their former order.
                         if (a->GetLayer() != b->GetLayer())
                             return a->GetLayer() > b->GetLayer();
                         return a->GetName() > b->GetName();
                     });
}

void Animation::Sample()
{
    if (m_DirtyBits & kRebindDirty)
        RebuildBoundCurves();
    if (m_DirtyBits & kResortDirty)
    {
        SortStates();
        m_DirtyBits &= ~kResortDirty;
        // The masks were gathered under the former order of the states and mean nothing after
        // sorting.
        m_BlendingStateMask = 0;
        for (BoundCurve& record : m_Bindings.records)
            record.stateMask = 0;
    }
    if (m_Bindings.records.empty())
        return;
    AnimationBlender blender(*this);
    blender.BlendRecords();
    blender.AddAdditiveStates();
    const int changeMask = m_Bindings.changeMask | (m_AnimatePhysics ? 16 : 0);
    // The transforms are notified after both blending passes, so listeners see the finished pose.
    for (Transform* transform : m_Bindings.affectedTransforms)
        transform->SendTransformChanged(changeMask);
}

// Binding

void Animation::RebuildBoundCurves()
{
    CurveBindingKeyMap keys;
    // Numbers the keys in order of first appearance: the size before the insertion is the next
    // free number, and a key already present keeps its own. Two clips that rotate the same path
    // therefore share one record.
    auto add = [&keys](CurveBindingKey key) { keys.emplace(std::move(key), static_cast<int>(keys.size())); };
    for (AnimationState* state : m_States)
    {
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr)
            continue;
        for (const AnimationClip::QuaternionCurve& curve : clip->GetRotationCurves())
            add({ClassIDs::kTransform, curve.path, "m_LocalRotation", 0});
        for (const AnimationClip::Vector3Curve& curve : clip->GetPositionCurves())
            add({ClassIDs::kTransform, curve.path, "m_LocalPosition", 0});
        for (const AnimationClip::Vector3Curve& curve : clip->GetScaleCurves())
            add({ClassIDs::kTransform, curve.path, "m_LocalScale", 0});
        for (const AnimationClip::FloatCurve& curve : clip->GetFloatCurves())
            add({curve.classID, curve.path, curve.attribute, curve.script.GetInstanceID()});
    }

    ClearBoundCurves();
    if (Transform* root = GetGameObject().GetComponent<Transform>())
        CurveBinder::BindCurves(keys, *root, m_Bindings);
    else
        keys.clear();

    if (!m_Bindings.records.empty())
    {
        if (NotificationManager* notifications = GetNotificationManager())
        {
            // The records hold plain pointers to their targets, so the component must hear of a
            // target's destruction before it blends again.
            for (const BoundCurve& record : m_Bindings.records)
                notifications->AddReceiver(EngineMessages::kOnDestroyedComponent, &Animation::OnTargetDestroyed, this,
                                           record.targetObject);
            m_HasDestructionReceivers = true;
        }
    }

    for (AnimationState* state : m_States)
    {
        // Slot i of a state's array belongs to record i, so arrays sized for the former records
        // cannot stay. Clones that shared an array get their own here.
        state->FreeCurveArray();
        state->AllocateCurveArray(m_Bindings.records.size());
        AnimationClip* clip = state->GetClip();
        if (clip == nullptr)
            continue;
        auto set = [&](const CurveBindingKey& key, void* curve, int keyCount)
        {
            // A curve with fewer than two keys is left unbound for this state.
            if (keyCount < 2)
                return;
            const auto found = keys.find(key);
            if (found == keys.end())
                return;
            const BoundCurve& record = m_Bindings.records[size_t(found->second)];
            const int kind = record.Kind();
            // Only transform targets can be left out by mixing; testing the kind first is also
            // what makes the cast valid.
            if ((kind == kBindTransformRotation || kind == kBindTransformPosition || kind == kBindTransformScale) &&
                !state->IsMixingTransform(*static_cast<Transform*>(record.targetObject)))
                return;
            state->SetBoundCurve(size_t(found->second), curve);
        };
        // The keys must be put together exactly as in the first pass, or the lookup misses the
        // record.
        for (const AnimationClip::QuaternionCurve& entry : clip->GetRotationCurves())
            set({ClassIDs::kTransform, entry.path, "m_LocalRotation", 0},
                const_cast<AnimationCurve<Quaternionf>*>(&entry.curve), entry.curve.GetKeyCount());
        for (const AnimationClip::Vector3Curve& entry : clip->GetPositionCurves())
            set({ClassIDs::kTransform, entry.path, "m_LocalPosition", 0},
                const_cast<AnimationCurve<Vector3f>*>(&entry.curve), entry.curve.GetKeyCount());
        for (const AnimationClip::Vector3Curve& entry : clip->GetScaleCurves())
            set({ClassIDs::kTransform, entry.path, "m_LocalScale", 0},
                const_cast<AnimationCurve<Vector3f>*>(&entry.curve), entry.curve.GetKeyCount());
        for (const AnimationClip::FloatCurve& entry : clip->GetFloatCurves())
            set({entry.classID, entry.path, entry.attribute, entry.script.GetInstanceID()},
                const_cast<AnimationCurve<float>*>(&entry.curve), entry.curve.GetKeyCount());
    }
    // Cleared at the end, since ClearBoundCurves above has set this very bit.
    m_DirtyBits &= ~kRebindDirty;
    m_BlendingStateMask = 0;
}

void Animation::ClearBoundCurves()
{
    // The flag saves a search through the receivers when none were added; they are removed
    // together by their user data.
    if (m_HasDestructionReceivers)
    {
        if (NotificationManager* notifications = GetNotificationManager())
            notifications->RemoveReceiversWithUserData(EngineMessages::kOnDestroyedComponent, this);
        m_HasDestructionReceivers = false;
    }
    m_Bindings = CurveBindings{};
    m_BlendingStateMask = 0;
    // The next Sample binds afresh to the targets that exist then.
    m_DirtyBits |= kRebindDirty;
}

void Animation::OnTargetDestroyed(Object* /*object*/, void* userData)
{
    // One lost target discards the whole binding, as its pointer may sit in several records.
    static_cast<Animation*>(userData)->ClearBoundCurves();
}

void Animation::ForgetResolvedMaterials()
{
    // Resolved materials are kept only until the end of an update, so the next one has to look
    // them up again.
    for (BoundMaterial& material : m_Bindings.materials)
        material.resolved = nullptr;
}

void Animation::FireAnimationEvent(AnimationEvent& event, AnimationState& /*state*/)
{
    // Without a game object there are no scripts to call, and the event is dropped.
    if (GameObject* gameObject = GetGameObjectOrNull())
        FireAnimationEventToScripts(*gameObject, event);
}
