#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Utilities/DeferredIDSet.h"

class Behaviour;

// An ordered set of behaviour instance ids whose one operation it calls on
// every member once per run. Membership changes only queue a record; they
// are applied at the start of the next run, so a run is never disturbed by
// what the called behaviours do. Members are walked in ascending id order
// (run-time objects, with negative ids, before loaded ones). Each member
// keeps the behaviour its id was last found to be, forgotten the moment that
// behaviour is destroyed (ForgetDestroyedBehaviour), so the walk needs no
// lookup per member and still skips a member destroyed during it; an id
// without a live behaviour is looked up (and loaded if stored) at its turn.
// Main thread only.
class BaseBehaviourManager : public LevelGameManager
{
    KORVA_CLASS(BaseBehaviourManager, LevelGameManager)
public:
    explicit BaseBehaviourManager(ObjectCreationMode mode);
    ~BaseBehaviourManager() override;

    // Queue a join or a leave of the behaviour's id (0 for null).
    void AddBehaviour(Behaviour* behaviour);
    void RemoveBehaviour(Behaviour* behaviour);

    // One run: apply the queued changes, then call each member.
    virtual void Update() = 0;

    const DeferredIDSet<Behaviour>& GetMembers() const { return m_Behaviours; }

    // Called by a behaviour as it is destroyed: every manager forgets the
    // object it kept for that id.
    static void ForgetDestroyedBehaviour(InstanceID id);

protected:
    void CallMembers(void (Behaviour::*operation)());

private:
    DeferredIDSet<Behaviour> m_Behaviours;
};
