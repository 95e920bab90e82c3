#include "Runtime/GameCode/BaseBehaviourManager.h"

#include "Runtime/GameCode/Behaviour.h"

#include <algorithm>
#include <vector>

KORVA_IMPLEMENT_ABSTRACT_CLASS(BaseBehaviourManager);

namespace
{
// How many members ahead the walk asks for a behaviour. A call takes a few
// nanoseconds and a behaviour that is not in any cache a hundred or more, so
// at a million behaviours eight turns ahead came too late.
constexpr size_t kPrefetchDistance = 32;

// The first two cache lines: the object's virtual table pointer and the
// fields of its base classes and its own first fields. Nothing for a member
// that keeps no behaviour (an offset from null is no address).
void PrefetchBehaviour(const Behaviour* behaviour)
{
    if (behaviour == nullptr)
        return;
    __builtin_prefetch(behaviour);
    __builtin_prefetch(reinterpret_cast<const char*>(behaviour) + 64);
}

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

void BaseBehaviourManager::ForgetBehaviour(InstanceID id)
{
    for (BaseBehaviourManager* manager : LiveManagers())
        manager->m_Behaviours.ClearSlot(id);
}

void BaseBehaviourManager::CallMembers(BehaviourOperation operation)
{
    m_Behaviours.ApplyPending();
    // Calls only queue changes, so the array stays as it is during the walk;
    // only slots change, when a behaviour dies or its membership changes.
    // The size is read every time all the same, and nothing is held across a
    // call, for a run started from inside a call.
    std::vector<DeferredIDSet<MemberSlot>::Member>& members = m_Behaviours.GetMembers();
    for (size_t i = 0; i < members.size(); ++i)
    {
        // Behaviours lie wherever they were made: ask for the ones a few
        // turns ahead now, so their call does not wait for memory.
        if (i + kPrefetchDistance < members.size())
            PrefetchBehaviour(members[i + kPrefetchDistance].slot.behaviour);
        const MemberSlot slot = members[i].slot;
        if (slot.call != nullptr)
        {
            slot.call(*slot.behaviour);
            continue;
        }
        if (slot.behaviour != nullptr)
            continue;
        auto* behaviour = ObjectCast<Behaviour>(LoadObjectByInstanceID(members[i].id));
        if (behaviour == nullptr)
            continue;
        const BehaviourCall call = behaviour->IsAddedToManager() ? behaviour->GetCall(operation) : nullptr;
        members[i].slot = {behaviour, call};
        if (call != nullptr)
            call(*behaviour);
    }
}
