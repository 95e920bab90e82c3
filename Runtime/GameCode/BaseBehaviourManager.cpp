#include "Runtime/GameCode/BaseBehaviourManager.h"

#include "Runtime/GameCode/Behaviour.h"

KORVA_IMPLEMENT_ABSTRACT_CLASS(BaseBehaviourManager);

void BaseBehaviourManager::AddBehaviour(Behaviour* behaviour)
{
    m_Behaviours.Add(behaviour != nullptr ? behaviour->GetInstanceID() : 0);
}

void BaseBehaviourManager::RemoveBehaviour(Behaviour* behaviour)
{
    m_Behaviours.Remove(behaviour != nullptr ? behaviour->GetInstanceID() : 0);
}

void BaseBehaviourManager::CallMembers(void (Behaviour::*operation)())
{
    m_Behaviours.ApplyPending();
    // Calls only queue changes, so the set stays as it is during the walk.
    for (const InstanceID id : m_Behaviours.GetIDs())
    {
        Behaviour* behaviour = ObjectCast<Behaviour>(LoadObjectByInstanceID(id));
        if (behaviour == nullptr || !behaviour->IsAddedToManager())
            continue;
        (behaviour->*operation)();
    }
}
