/*
 * Updates the components of one of two intrusive lists, picked by whether the clock is inside a
 * fixed step. Update keeps the walked list and the next node in members, which Remove adjusts so
 * that components can unlink mid-walk. Add unlinks first, so a component never sits in both lists.
 */
#include "Runtime/Animation/AnimationManager.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_CLASS(AnimationManager);

template <class TransferFunction> void AnimationManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
KORVA_IMPLEMENT_TRANSFER(AnimationManager);

AnimationManager::~AnimationManager()
{
    m_Animations.Clear();
    m_PhysicsAnimations.Clear();
}

void AnimationManager::Update()
{
    // Runs before the walk, so states whose last reference was a queued script release are freed
    // before any component updates.
    AnimationState::ProcessQueuedScriptReleases();
    const GameClock& clock = GetGameClock();
    const double now = clock.GetCurTime();
    List& list = clock.IsInsideFixedStep() ? m_PhysicsAnimations : m_Animations;
    m_Walked = &list;
    for (ListNode<Animation>* node = list.First(); node != nullptr; node = m_WalkNext)
    {
        m_WalkNext = list.Next(*node);
        node->GetOwner()->UpdateAnimation(now);
    }
    m_Walked = nullptr;
    m_WalkNext = nullptr;
    SetDirty();
}

void AnimationManager::Add(Animation& animation, bool physics)
{
    Remove(animation);
    (physics ? m_PhysicsAnimations : m_Animations).PushBack(animation.GetManagerLink());
}

void AnimationManager::Remove(Animation& animation)
{
    ListNode<Animation>& node = animation.GetManagerLink();
    // Has to come before the unlink, while the node still leads onward: if A's update removes B
    // from A, B, C, the walk continues at C.
    if (&node == m_WalkNext)
        m_WalkNext = m_Walked->Next(node);
    node.RemoveFromList();
}

bool AnimationManager::Holds(const List& list, const Animation& animation) const
{
    // Compares owners node by node, so the cost grows with the list.
    for (ListNode<Animation>* node = list.First(); node != nullptr; node = list.Next(*node))
    {
        if (node->GetOwner() == &animation)
            return true;
    }
    return false;
}

bool AnimationManager::IsInNormalList(const Animation& animation) const
{
    return Holds(m_Animations, animation);
}

bool AnimationManager::IsInPhysicsList(const Animation& animation) const
{
    return Holds(m_PhysicsAnimations, animation);
}

AnimationManager* GetAnimationManager()
{
    return static_cast<AnimationManager*>(GetManager(kAnimationManagerSlot));
}
