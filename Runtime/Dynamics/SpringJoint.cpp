/*
 * Turns four stored settings into a distance joint of the physics layer and keeps that joint in
 * step with them. Create fills a whole descriptor from the members, while each setter stores its
 * value first and then rewrites just its own part of the live descriptor. The members therefore
 * hold the full state even when no joint exists, and a later Create picks them up. Both paths send
 * the distances through WriteDistances.
 */
#include "Runtime/Dynamics/SpringJoint.h"

#include "Backends/Physics/PhysicsSDK.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <algorithm>

KORVA_IMPLEMENT_CLASS(SpringJoint);

template <class TransferFunction> void SpringJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAnchor(transfer);
    transfer.Transfer(m_Spring, "m_Spring", kFieldFlagSetting);
    transfer.Transfer(m_Damper, "m_Damper", kFieldFlagSetting);
    transfer.Transfer(m_MinDistance, "m_MinDistance", kFieldFlagSetting);
    transfer.Transfer(m_MaxDistance, "m_MaxDistance", kFieldFlagSetting);
    TransferBreakLimits(transfer);
}
KORVA_IMPLEMENT_TRANSFER(SpringJoint);

void SpringJoint::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_MinDistance = 0.0f;
    m_MaxDistance = 0.5f;
    m_Spring = 2.0f;
    m_Damper = 0.2f;
}

void SpringJoint::WriteDistances(PhysicsJointDesc& desc) const
{
    // The members keep what was set and only the descriptor is sorted. A minimum of 3 with a
    // maximum of 1 goes out as 1 to 3, so the two distance setters may be called in either order.
    desc.distance.minDistance = std::min(m_MinDistance, m_MaxDistance);
    desc.distance.maxDistance = std::max(m_MinDistance, m_MaxDistance);
}

void SpringJoint::Create()
{
    if (!IsReadyToCreate())
        return;
    PhysicsJointDesc desc = StartDescriptor(PhysicsJointKind::Distance);
    desc.distance.spring.spring = m_Spring;
    desc.distance.spring.damper = m_Damper;
    WriteDistances(desc);
    // Added with |= so that flags already in the descriptor survive.
    desc.distance.flags |= kPhysicsDistanceMaxEnabled | kPhysicsDistanceMinEnabled | kPhysicsDistanceSpringEnabled;
    Joint::Create(desc, false);
    FinishCreation(desc);
}

template <class Change> void SpringJoint::UpdateLiveJoint(Change change)
{
    // Comes before the handle test, so a setting changed without a live joint is marked dirty too.
    SetDirty();
    if (!GetLiveJoint().IsValid())
        return;
    PhysicsSDK& sdk = *GetPhysicsSDK();
    PhysicsJointDesc desc = sdk.GetJointDesc(GetLiveJoint());
    change(desc);
    sdk.SetJointDesc(GetLiveJoint(), desc);
}

void SpringJoint::SetSpring(float spring)
{
    m_Spring = spring;
    UpdateLiveJoint([this](PhysicsJointDesc& desc) { desc.distance.spring.spring = m_Spring; });
}

void SpringJoint::SetDamper(float damper)
{
    m_Damper = damper;
    UpdateLiveJoint([this](PhysicsJointDesc& desc) { desc.distance.spring.damper = m_Damper; });
}

void SpringJoint::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    UpdateLiveJoint([this](PhysicsJointDesc& desc) { WriteDistances(desc); });
}

void SpringJoint::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    UpdateLiveJoint([this](PhysicsJointDesc& desc) { WriteDistances(desc); });
}
