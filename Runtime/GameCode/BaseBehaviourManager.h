#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/DeferredIDSet.h"

class Behaviour;

// An ordered set of behaviour instance ids whose one operation it calls on
// every member once per run. Membership changes only queue a record; they
// are applied at the start of the next run, so a run is never disturbed by
// what the called behaviours do. Members are walked in ascending id order
// (run-time objects, with negative ids, before loaded ones) and looked up
// by id every time, never through a kept pointer. Main thread only.
class BaseBehaviourManager : public LevelGameManager
{
    KORVA_CLASS(BaseBehaviourManager, LevelGameManager)
public:
    // Queue a join or a leave of the behaviour's id (0 for null).
    void AddBehaviour(Behaviour* behaviour);
    void RemoveBehaviour(Behaviour* behaviour);

    // One run: apply the queued changes, then call each member.
    virtual void Update() = 0;

    const DeferredIDSet& GetMembers() const { return m_Behaviours; }

protected:
    void CallMembers(void (Behaviour::*operation)());

private:
    DeferredIDSet m_Behaviours;
};
