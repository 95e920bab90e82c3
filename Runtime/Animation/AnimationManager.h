#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/IntrusiveList.h"

class Animation;

// Advances the animation components in its two lists: the physics list
// inside each fixed step, the normal list once in the frame's update pass. A
// component is in at most one list and links itself in and out; one may
// leave, join or move while the walk updates it or another. Global manager;
// main thread only.
class AnimationManager final : public GlobalGameManager
{
    KORVA_SERIALIZED_CLASS(AnimationManager, GlobalGameManager)
public:
    ~AnimationManager() override;

    // Walks the physics list inside a fixed step of the game clock, the
    // normal list otherwise, at the clock's current time.
    void Update();

    // Moves the component to the end of one list.
    void Add(Animation& animation, bool physics);
    // Harmless for a component in no list.
    void Remove(Animation& animation);

    bool IsInNormalList(const Animation& animation) const;
    bool IsInPhysicsList(const Animation& animation) const;

private:
    using List = IntrusiveList<Animation>;
    bool Holds(const List& list, const Animation& animation) const;

    List m_Animations;
    List m_PhysicsAnimations;
    // The walk's next node, moved on when that component leaves.
    List* m_Walked = nullptr;
    ListNode<Animation>* m_WalkNext = nullptr;
};

// The manager in its slot; null when none is loaded.
AnimationManager* GetAnimationManager();
