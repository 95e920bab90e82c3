/*
 * Ties each of the four update managers to the operation its run hands to CallMembers, and finds
 * the loaded level's managers through their slots. The walk itself, with its queued joins and
 * leaves, is shared by all four.
 */
#include "Runtime/GameCode/BehaviourManagers.h"

#include "Runtime/GameCode/Behaviour.h"

KORVA_IMPLEMENT_CLASS(BehaviourManager);
KORVA_IMPLEMENT_CLASS(FixedBehaviourManager);
KORVA_IMPLEMENT_CLASS(LateBehaviourManager);
KORVA_IMPLEMENT_CLASS(UpdateManager);

void BehaviourManager::Update()
{
    CallMembers(BehaviourOperation::kUpdate);
}

void FixedBehaviourManager::Update()
{
    CallMembers(BehaviourOperation::kFixedUpdate);
}

void LateBehaviourManager::Update()
{
    CallMembers(BehaviourOperation::kLateUpdate);
}

void UpdateManager::Update()
{
    // The same operation as BehaviourManager's, so a behaviour that joined both would have Update
    // called by each of them.
    CallMembers(BehaviourOperation::kUpdate);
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
