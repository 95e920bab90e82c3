/*
 * Keeps one joint of the rigid-body layer in step with a component and the two bodies it ties.
 * Activation, loading on an active object and a change of connected body lead to the derived
 * Create. As the hinge and fixed joints show, that asks StartDescriptor for a descriptor, fills in
 * its kind's part, calls the shared Create for bodies, break limits and frames, and ends in
 * FinishCreation. They share m_Joint: a valid handle means update, an empty one means make anew.
 * Deactivation and destruction release it.
 */
#include "Runtime/Dynamics/Joint.h"

#include "Backends/Physics/PhysicsSDK.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/VectorRotation.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <utility>

KORVA_IMPLEMENT_ABSTRACT_CLASS(Joint);

template <class TransferFunction> void Joint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody", kFieldFlagSetting);
}
KORVA_IMPLEMENT_TRANSFER(Joint);

Joint::~Joint()
{
    // ReleaseJoint is not virtual, so it can run here after the derived part is gone.
    ReleaseJoint();
}

Transform* Joint::GetTransform() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
}

Rigidbody* Joint::FindConnectedBody() const
{
    return m_ConnectedBody.Dereference();
}

void Joint::ReleaseJoint()
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    // The layer may already be gone; the handle is cleared all the same, so a second call finds
    // nothing to release.
    if (m_Joint.IsValid() && sdk != nullptr)
        sdk->ReleaseJoint(m_Joint);
    m_Joint = {};
}

void Joint::Activate(ActivationMode mode)
{
    Super::Activate(mode);
    Create();
}

void Joint::Deactivate(ActivationMode mode)
{
    ReleaseJoint();
    Super::Deactivate(mode);
}

void Joint::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    GameObject* gameObject = GetGameObjectOrNull();
    // Loading can overwrite the fields of a joint that is already live, so creation runs again to
    // carry them over; an inactive object must hold no joint.
    if (gameObject != nullptr && gameObject->IsActive())
        Create();
    else
        ReleaseJoint();
}

// The anchor starts at the top of what the object shows, on its local y.
void Joint::ResetToDefaults()
{
    m_Axis = Vector3f{1.0f, 0.0f, 0.0f};
    m_Anchor = kZeroVector3f;
    GameObject* gameObject = GetGameObjectOrNull();
    const ColliderFittingBounds query = GetColliderFittingBounds();
    AABB bounds;
    // Without bounds the anchor stays at zero. A centre y of 0.5 and an extent y of 1 give an
    // anchor of (0, 1.5, 0).
    if (gameObject != nullptr && query != nullptr && query(*gameObject, bounds))
        m_Anchor = Vector3f{0.0f, bounds.m_Center.y + bounds.m_Extent.y, 0.0f};
}

void Joint::SetConnectedBody(InstanceID body)
{
    if (body != m_ConnectedBody.GetInstanceID())
    {
        m_ConnectedBody = PPtr<Rigidbody>(body);
        SetDirty();
    }
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject != nullptr && gameObject->IsActive())
        Create();
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    SetDirty();
    UpdateLiveFrames(kFrameAnchors);
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    SetDirty();
    UpdateLiveFrames(kFrameAxes);
}

void Joint::UpdateLiveFrames(int parts)
{
    if (!m_Joint.IsValid() || !IsActive())
        return;
    PhysicsSDK& sdk = *GetPhysicsSDK();
    // Starting from the live descriptor keeps what is not named in parts: a new anchor leaves
    // axes, actors and limits as they are.
    PhysicsJointDesc desc = sdk.GetJointDesc(m_Joint);
    ComputeLocalFrames(desc, parts);
    sdk.SetJointDesc(m_Joint, desc);
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
    ApplyBreakLimits();
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
    ApplyBreakLimits();
}

void Joint::ReportNonFiniteSetting()
{
    ErrorStringObject("Invalid parameter because it was infinity or nan.", this);
}

void Joint::ApplyBreakLimits()
{
    SetDirty();
    if (m_Joint.IsValid())
        GetPhysicsSDK()->SetJointBreakable(m_Joint, JointBreakLimitForLayer(m_BreakForce),
                                           JointBreakLimitForLayer(m_BreakTorque));
}

Vector3f Joint::GetUsableAxis() const
{
    // Compares the squared length, so the cut is at a length of about 0.0032: (0.003, 0, 0) is
    // replaced, (0.004, 0, 0) is kept.
    return SqrMagnitude(m_Axis) < 0.00001f ? Vector3f{1.0f, 0.0f, 0.0f} : m_Axis;
}

void Joint::GetWorldFrame(Vector3f& outAnchor, Vector3f& outAxis, Vector3f& outNormal)
{
    Transform& transform = *GetTransform();
    outAnchor = transform.TransformPoint(m_Anchor);
    outAxis = transform.TransformDirection(GetUsableAxis());
    // The normal points from the anchor's side towards the body's position.
    outNormal = CrossProduct(transform.GetPosition() - outAnchor, outAxis);
    OrthoNormalize2(outAxis, outNormal);
}

void Joint::ComputeLocalFrames(PhysicsJointDesc& desc, int parts)
{
    // One world frame is expressed in the space of both bodies, so the two local frames coincide
    // at the pose the bodies have now.
    Vector3f anchor, axis, normal;
    GetWorldFrame(anchor, axis, normal);
    Transform& own = *GetTransform();
    // The connected body's frame follows its transform even while its game
    // object is inactive and it has no actor.
    const Rigidbody* body = FindConnectedBody();
    Transform* other = body != nullptr ? body->GetTransform() : nullptr;
    if ((parts & kFrameAnchors) != 0)
    {
        // A direction transform ignores position, so the offset is taken first: an unrotated,
        // unscaled body at (0, 2, 0) with the world anchor at (0, 3, 0) gets (0, 1, 0).
        desc.localAnchor[0] = own.InverseTransformDirection(anchor - own.GetPosition());
        desc.localAnchor[1] =
            other != nullptr ? other->InverseTransformDirection(anchor - other->GetPosition()) : anchor;
    }
    if ((parts & kFrameAxes) != 0)
    {
        desc.localAxis[0] = own.InverseTransformDirection(axis);
        desc.localNormal[0] = own.InverseTransformDirection(normal);
        desc.localAxis[1] = other != nullptr ? other->InverseTransformDirection(axis) : axis;
        desc.localNormal[1] = other != nullptr ? other->InverseTransformDirection(normal) : normal;
    }
    if (SwapsActors())
    {
        if ((parts & kFrameAnchors) != 0)
            std::swap(desc.localAnchor[0], desc.localAnchor[1]);
        if ((parts & kFrameAxes) != 0)
        {
            std::swap(desc.localAxis[0], desc.localAxis[1]);
            std::swap(desc.localNormal[0], desc.localNormal[1]);
        }
    }
}

bool Joint::IsReadyToCreate() const
{
    return GetPhysicsSDK() != nullptr && GetTransform() != nullptr;
}

bool Joint::HasSimulatingJoint() const
{
    return m_Joint.IsValid() && GetPhysicsSDK()->GetJointState(m_Joint) == kPhysicsJointSimulating;
}

PhysicsJointDesc Joint::StartDescriptor(PhysicsJointKind kind) const
{
    if (HasSimulatingJoint())
        return GetPhysicsSDK()->GetJointDesc(m_Joint);
    PhysicsJointDesc desc;
    desc.kind = kind;
    return desc;
}

namespace
{
// Brings a body into the main scene at its transform's pose; its actor, or
// none for a body that is missing or inactive.
PhysicsActorHandle JoinMainScene(Rigidbody* body)
{
    GameObject* gameObject = body != nullptr ? body->GetGameObjectOrNull() : nullptr;
    if (gameObject == nullptr || !gameObject->IsActive())
        return {};
    // The actor is read last, since Create may be what makes it.
    body->Create(true);
    body->UpdatePoseFromTransform();
    return body->GetActor();
}
} // namespace

void Joint::Create(PhysicsJointDesc& desc, bool actorsSwapped)
{
    desc.maxForce = JointBreakLimitForLayer(m_BreakForce);
    desc.maxTorque = JointBreakLimitForLayer(m_BreakTorque);
    // Stored as an Object pointer, so a reader must cast back to Object before going on to Joint.
    desc.userData = static_cast<Object*>(this);
    GameObject* gameObject = GetGameObjectOrNull();
    const PhysicsActorHandle own =
        JoinMainScene(gameObject != nullptr ? gameObject->GetComponent<Rigidbody>() : nullptr);
    const PhysicsActorHandle connected = JoinMainScene(FindConnectedBody());
    const size_t ownIndex = actorsSwapped ? 1 : 0;
    // Compared before the new actors are written over the old ones. When swapped, own goes to
    // index 1 and connected to index 0.
    bool changed = desc.actors[ownIndex] != own || desc.actors[1 - ownIndex] != connected;
    desc.actors[ownIndex] = own;
    desc.actors[1 - ownIndex] = connected;
    // Releasing empties the handle, which makes the test below compute fresh frames and
    // FinishCreation create instead of update.
    if (changed && m_Joint.IsValid())
        ReleaseJoint();
    // A joint that lives on keeps the frames in its descriptor; taking them anew from the present
    // pose would make that pose the joint's rest and lose any offset it had still to correct.
    if (!m_FramesComputed || !m_Joint.IsValid())
    {
        ComputeLocalFrames(desc, kFrameAll);
        m_FramesComputed = true;
    }
}

void Joint::FinishCreation(const PhysicsJointDesc& desc)
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return;
    if (m_Joint.IsValid())
        sdk->SetJointDesc(m_Joint, desc);
    else
        m_Joint = sdk->CreateJoint(GetMainPhysicsScene(), desc);
}
