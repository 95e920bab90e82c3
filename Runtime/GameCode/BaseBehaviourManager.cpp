#include "Runtime/GameCode/BaseBehaviourManager.h"

#include "Runtime/GameCode/Behaviour.h"

#include <algorithm>
#include <vector>

KORVA_IMPLEMENT_ABSTRACT_CLASS(BaseBehaviourManager);

namespace
{
// Every live manager, so a dying behaviour reaches the ones outside the
// level's slots too. Never destroyed: objects may still die during the
// program's exit.
std::vector<BaseBehaviourManager*>& LiveManagers()
{
    static std::vector<BaseBehaviourManager*>* const managers = new std::vector<BaseBehaviourManager*>();
    return *managers;
}
} // namespace

BaseBehaviourManager::BaseBehaviourManager(ObjectCreationMode mode)
    : Super(mode)
{
    LiveManagers().push_back(this);
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    std::vector<BaseBehaviourManager*>& managers = LiveManagers();
    managers.erase(std::find(managers.begin(), managers.end(), this));
}

void BaseBehaviourManager::AddBehaviour(Behaviour* behaviour)
{
    m_Behaviours.Add(behaviour != nullptr ? behaviour->GetInstanceID() : 0);
}

void BaseBehaviourManager::RemoveBehaviour(Behaviour* behaviour)
{
    m_Behaviours.Remove(behaviour != nullptr ? behaviour->GetInstanceID() : 0);
}

void BaseBehaviourManager::ForgetDestroyedBehaviour(InstanceID id)
{
    for (BaseBehaviourManager* manager : LiveManagers())
        manager->m_Behaviours.ForgetObject(id);
}

void BaseBehaviourManager::CallMembers(void (Behaviour::*operation)())
{
    m_Behaviours.ApplyPending();
    // Calls only queue changes, so the array stays as it is during the walk;
    // only slots change, when a behaviour dies. The size is read every time
    // all the same, for a run started from inside a call.
    std::vector<DeferredIDSet<Behaviour>::Member>& members = m_Behaviours.GetMembers();
    for (size_t i = 0; i < members.size(); ++i)
    {
        Behaviour* behaviour = members[i].object;
        if (behaviour == nullptr)
        {
            behaviour = ObjectCast<Behaviour>(LoadObjectByInstanceID(members[i].id));
            if (behaviour == nullptr)
                continue;
            members[i].object = behaviour;
        }
        if (!behaviour->IsAddedToManager())
            continue;
        (behaviour->*operation)();
    }
}
