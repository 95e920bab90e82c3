#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/BehaviourCall.h"
#include "Runtime/Utilities/DeferredIDSet.h"

class Behaviour;

// An ordered set of behaviour instance ids whose one operation it calls on
// every member once per run. Membership changes only queue a record; they
// are applied at the start of the next run, so a run is never disturbed by
// what the called behaviours do. Members are walked in ascending id order
// (run-time objects, with negative ids, before loaded ones). Beside each id
// the set keeps what the walk needs of the member: the behaviour its id was
// last found to be, and the function to call on it, or none while the
// behaviour is not added to its managers. A behaviour has every manager
// forget that the moment it is destroyed or its membership changes
// (ForgetBehaviour), so the walk reads neither the object nor the id table
// before a call and still skips a member destroyed or removed during it; a
// member with nothing kept is looked up (and loaded if stored) at its turn.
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

    // What the walk keeps of a member; empty until its first turn.
    struct MemberSlot
    {
        Behaviour* behaviour = nullptr;
        // Null while the behaviour is not added to its managers.
        BehaviourCall call = nullptr;
    };
    const DeferredIDSet<MemberSlot>& GetMembers() const { return m_Behaviours; }

    // Called by a behaviour as it is destroyed and whenever its membership
    // changes: every manager forgets what it kept for that id.
    static void ForgetBehaviour(InstanceID id);

protected:
    void CallMembers(BehaviourOperation operation);

private:
    DeferredIDSet<MemberSlot> m_Behaviours;
};
