#include "Runtime/GameCode/BehaviourManagers.h"

#include "Runtime/GameCode/Behaviour.h"

KORVA_IMPLEMENT_CLASS(BehaviourManager);
KORVA_IMPLEMENT_CLASS(FixedBehaviourManager);
KORVA_IMPLEMENT_CLASS(LateBehaviourManager);
KORVA_IMPLEMENT_CLASS(UpdateManager);

void BehaviourManager::Update()
{
    CallMembers(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    CallMembers(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    CallMembers(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    CallMembers(&Behaviour::Update);
}

namespace
{
BaseBehaviourManager* GetBehaviourManagerInSlot(ManagerSlot slot)
{
    return ObjectCast<BaseBehaviourManager>(GetManager(slot));
}
} // namespace

BaseBehaviourManager* GetBehaviourManager()
{
    return GetBehaviourManagerInSlot(kBehaviourManagerSlot);
}

BaseBehaviourManager* GetFixedBehaviourManager()
{
    return GetBehaviourManagerInSlot(kFixedBehaviourManagerSlot);
}

BaseBehaviourManager* GetLateBehaviourManager()
{
    return GetBehaviourManagerInSlot(kLateBehaviourManagerSlot);
}

BaseBehaviourManager* GetUpdateManager()
{
    return GetBehaviourManagerInSlot(kUpdateManagerSlot);
}
