/*
 * Ties the serialized settings of a body to a live actor in the physics SDK. Loading and
 * activation go through Create, which builds the actor or carries it to the other scene by
 * describing, releasing and rebuilding it; Release is the one place that tears it down and sends
 * the attached colliders elsewhere. Stored settings live twice, in the fields and in the actor:
 * their setters write the field first, and getters with an actor to ask read the actor. Poses
 * arrive from the transform through OnTransformChanged or from callers through Place, and
 * m_TransformDriven records which of the two last posed a kinematic body. The depth bucket and the
 * interpolation record exist only for an actor in the main scene, so both are refreshed after
 * m_InMainScene changes.
 */
#include "Runtime/Dynamics/Rigidbody.h"

#include "Backends/Physics/PhysicsSDK.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <limits>

KORVA_IMPLEMENT_CLASS(Rigidbody, &Rigidbody::InitClass);

namespace
{
// The float just below 0.4: how long a woken body stays awake.
constexpr float kWakeCounter = 0.39999998f;
// Keeps the mass above zero: SetMass(-5) and SetMass(0) both end up storing 1e-7.
constexpr float kMinimumMass = 1e-7f;
constexpr float kDefaultMass = 1.0f;
constexpr float kDefaultDrag = 0.0f;
constexpr float kDefaultAngularDrag = 0.05f;
// Changes made by animations that animate physics: kinematic moves only.
constexpr int kChangedByPhysicsAnimation = 0x10;

// A stored value that is not finite becomes the default, with an error; a
// negative one is raised to the minimum.
float CheckedStoredValue(float value, float minimum, float fallback, const char* what, Object* owner)
{
    // This test has to come before the clamp, because std::max(value, minimum) hands a NaN
    // straight back. A stored mass of -2 becomes 1e-7, while an infinite one becomes 1.
    if (!std::isfinite(value))
    {
        ErrorStringObject(FormatString("The stored %s is not finite; using %g.", what, fallback), owner);
        return fallback;
    }
    return std::max(value, minimum);
}
} // namespace

template <class TransferFunction> void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass", kFieldFlagSetting);
    transfer.Transfer(m_Drag, "m_Drag", kFieldFlagSetting);
    transfer.Transfer(m_AngularDrag, "m_AngularDrag", kFieldFlagSetting);
    transfer.Transfer(m_UseGravity, "m_UseGravity", kFieldFlagSetting);
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    // The enum travels through a plain byte, so a file can bring in a number outside the enum;
    // CheckConsistency turns such a value into no interpolation.
    uint8_t interpolate = m_Interpolate;
    transfer.Transfer(interpolate, "m_Interpolate");
    m_Interpolate = static_cast<RigidbodyInterpolation>(interpolate);
    transfer.Transfer(m_FreezeRotation, "m_FreezeRotation");
}
KORVA_IMPLEMENT_TRANSFER(Rigidbody);

void Rigidbody::InitClass()
{
    // Transform changes reach the body through this registration alone; nothing here calls
    // OnTransformChanged directly.
    RegisterMessage<&Rigidbody::OnTransformChanged>(EngineMessages::kOnTransformChanged);
}

Rigidbody::Rigidbody(ObjectCreationMode mode)
    : Component(mode)
    , m_BucketNode(this)
{
}

Rigidbody::~Rigidbody()
{
    Release();
}

// Returns null when there is no game object, so callers test the result before using it.
Transform* Rigidbody::GetTransform() const
{
    GameObject* gameObject = GetGameObjectOrNull();
    return gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
}

void Rigidbody::CheckConsistency()
{
    m_Mass = CheckedStoredValue(m_Mass, kMinimumMass, kDefaultMass, "mass", this);
    m_Drag = CheckedStoredValue(m_Drag, 0.0f, kDefaultDrag, "drag", this);
    m_AngularDrag = CheckedStoredValue(m_AngularDrag, 0.0f, kDefaultAngularDrag, "angular drag", this);
    // The byte is unsigned, so one comparison with the largest mode catches every invalid value.
    if (m_Interpolate > kRigidbodyExtrapolate)
        m_Interpolate = kRigidbodyInterpolateNone;
}

// Does nothing when an actor already sits in the wanted scene, so repeated calls are cheap. A
// caller that needs changed fields pushed to an existing actor must do that itself, as AfterLoad
// does.
void Rigidbody::Create(bool inMainScene)
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr || (m_Actor.IsValid() && m_InMainScene == inMainScene))
        return;
    PhysicsActorDesc desc;
    desc.hasBody = true;
    const PhysicsManager* manager = GetPhysicsManager();
    if (m_Actor.IsValid())
    {
        // The description is read from the old actor and not from the fields, so values that live
        // only in the actor's body description survive the change of scene. It must be read before
        // Release destroys that actor.
        desc.body = sdk->GetBodyDesc(m_Actor);
        Release();
    }
    else
    {
        // A new body has no shapes to derive its inertia from yet, so it starts with a unit tensor
        // beside the stored mass.
        desc.body.massSpaceInertia = {1.0f, 1.0f, 1.0f};
        desc.body.mass = m_Mass;
        desc.body.linearDamping = m_Drag;
        desc.body.angularDamping = m_AngularDrag;
        if (!m_UseGravity)
            desc.body.flags |= kPhysicsBodyDisableGravity;
        if (m_IsKinematic)
            desc.body.flags |= kPhysicsBodyKinematic;
        if (m_FreezeRotation)
            desc.body.flags |= kPhysicsBodyFrozenRotation;
    }
    // Without a manager the count falls back to 6.
    desc.body.solverIterationCount = static_cast<uint32_t>(manager != nullptr ? manager->GetSolverIterationCount() : 6);
    desc.userData = this;
    m_Actor = sdk->CreateActor(inMainScene ? GetMainPhysicsScene() : GetSecondPhysicsScene(), desc);
    // Stays false when the actor could not be made, which keeps the bucket and interpolation code
    // from treating the body as simulated.
    m_InMainScene = inMainScene && m_Actor.IsValid();
    if (m_InMainScene)
        ApplyActorGroup();
    // Has to follow the assignment of m_InMainScene, which it reads: a body parked in the second
    // scene loses its interpolation record and one entering the main scene gains it.
    UpdateInterpolationState();
}

// Works in two passes. The colliders first drop their shape handles and are collected, then the
// actor goes, and only then do they build new shapes. Rebuilding inside the first loop would
// happen while this body's actor still existed.
void Rigidbody::Release()
{
    PhysicsSDK* sdk = GetPhysicsSDK();
    if (m_Actor.IsValid() && sdk != nullptr)
    {
        // Raised until the colliders have been rebuilt, so code they call can ask IsBeingReleased
        // and pass over this body.
        m_BeingReleased = true;
        std::vector<Collider*> colliders;
        for (PhysicsShapeHandle shape : sdk->GetActorShapes(m_Actor))
        {
            if (auto* collider = static_cast<Collider*>(sdk->GetShapeUserData(shape)))
            {
                // The shapes belong to the actor and go with it, so each collider has to forget
                // its handle before the actor is released.
                collider->ClearShape();
                colliders.push_back(collider);
            }
        }
        sdk->ReleaseActor(m_Actor);
        // Cleared before the colliders are rebuilt, so GetActor no longer hands out the released
        // actor.
        m_Actor = {};
        m_InMainScene = false;
        GameObject* gameObject = GetGameObjectOrNull();
        // A body without a game object counts as being destroyed; the colliders are told, so they
        // can tell teardown from a mere move to another body.
        const bool beingDestroyed = gameObject == nullptr || gameObject->IsBeingDestroyed();
        for (Collider* collider : colliders)
            collider->RecreateAfterBodyRelease(beingDestroyed);
        m_InterpolationState.reset();
        m_BeingReleased = false;
    }
    // Also reached when the SDK is already gone: the handle is then simply dropped, and the body
    // still leaves its bucket.
    m_Actor = {};
    m_BucketNode.RemoveFromList();
}

// The order matters: the actor must be in the main scene before the colliders are told to recreate
// themselves, and JoinDepthBucket adds nothing until m_InMainScene is set.
void Rigidbody::Activate(ActivationMode mode)
{
    Super::Activate(mode);
    Create(true);
    if (Transform* transform = GetTransform())
        transform->BroadcastMessage(EngineMessages::kForceRecreateCollider);
    UpdatePoseFromTransform();
    JoinDepthBucket();
}

// A game object that is merely switched off keeps its actor, parked in the second scene with its
// body state. One that is being destroyed releases it.
void Rigidbody::Deactivate(ActivationMode mode)
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject == nullptr || gameObject->IsBeingDestroyed())
        Release();
    else
        Create(false);
    // Needed even after Create(false), which returns early and leaves the list alone if the actor
    // was already parked.
    m_BucketNode.RemoveFromList();
    Super::Deactivate(mode);
}

void Rigidbody::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    const bool active = IsActive();
    Create(active);
    // An existing actor still holds its old values after Create, so fields changed by other means
    // than a file are pushed to it one by one. After a load from file this step is skipped.
    if (m_Actor.IsValid() && (mode & kAfterLoadFromFile) == 0)
    {
        PhysicsSDK& sdk = *GetPhysicsSDK();
        SetMass(m_Mass);
        sdk.SetLinearDamping(m_Actor, m_Drag);
        sdk.SetAngularDamping(m_Actor, m_AngularDrag);
        SetUseGravity(m_UseGravity);
        sdk.SetBodyFlag(m_Actor, kPhysicsBodyKinematic, m_IsKinematic);
        // Cleared because the kinematic flag was just rewritten; UpdatePoseFromTransform below
        // sets it again for an active kinematic body.
        m_TransformDriven = false;
        sdk.SetBodyFlag(m_Actor, kPhysicsBodyFrozenRotation, m_FreezeRotation);
        SetDirty();
    }
    // Create may have returned early, so a changed interpolation mode would otherwise go
    // unnoticed.
    UpdateInterpolationState();
    if (active)
        UpdatePoseFromTransform();
    if (!m_IsKinematic)
        m_TransformDriven = false;
    JoinDepthBucket();
}

void Rigidbody::ResetToDefaults()
{
    m_Mass = kDefaultMass;
    m_FreezeRotation = false;
    m_IsKinematic = false;
    m_AngularDrag = kDefaultAngularDrag;
    m_UseGravity = true;
    m_Drag = kDefaultDrag;
    // The fields alone would not alter a live actor, so each default is also sent to it. The
    // wake-up lets a sleeping body respond to its restored gravity.
    if (m_Actor.IsValid())
    {
        PhysicsSDK& sdk = *GetPhysicsSDK();
        SetMass(kDefaultMass);
        sdk.SetAngularDamping(m_Actor, kDefaultAngularDrag);
        sdk.SetLinearDamping(m_Actor, kDefaultDrag);
        sdk.SetBodyFlag(m_Actor, kPhysicsBodyFrozenRotation, false);
        sdk.SetBodyFlag(m_Actor, kPhysicsBodyKinematic, false);
        m_TransformDriven = false;
        sdk.SetBodyFlag(m_Actor, kPhysicsBodyDisableGravity, false);
        sdk.WakeUp(m_Actor, kWakeCounter);
    }
    m_Interpolate = kRigidbodyInterpolateNone;
    UpdateInterpolationState();
}

// Files the body under its transform's current depth. Leaving the old list first makes the call
// repeatable, with no double entry and no stale depth. A parked body ends up in no bucket.
void Rigidbody::JoinDepthBucket()
{
    m_BucketNode.RemoveFromList();
    PhysicsManager* manager = GetPhysicsManager();
    Transform* transform = GetTransform();
    if (manager != nullptr && transform != nullptr && m_InMainScene)
        manager->AddToDepthBucket(transform->GetDepth(), m_BucketNode);
}

void Rigidbody::UpdateInterpolationState()
{
    PhysicsManager* manager = GetPhysicsManager();
    if (m_Interpolate == kRigidbodyInterpolateNone || !m_InMainScene || manager == nullptr)
    {
        m_InterpolationState.reset();
        return;
    }
    // An existing record is kept when the mode changes between interpolation and extrapolation, so
    // it is registered with the manager once, on creation.
    if (m_InterpolationState == nullptr)
    {
        m_InterpolationState = std::make_unique<RigidbodyInterpolationState>(this);
        manager->AddInterpolationState(*m_InterpolationState);
    }
}

void Rigidbody::OnFeatureMaskChanged(int /*mask*/)
{
    ApplyActorGroup();
}

void Rigidbody::ApplyActorGroup()
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (m_Actor.IsValid() && gameObject != nullptr)
        GetPhysicsSDK()->SetActorGroup(m_Actor, ActorGroupForFeatureMask(gameObject->GetSupportedFeatureMask()));
}

// Asks the actor and not m_IsKinematic. It has no check of its own, so callers must make sure the
// actor is valid first.
bool Rigidbody::IsKinematicNow() const
{
    return GetPhysicsSDK()->ReadBodyFlag(m_Actor, kPhysicsBodyKinematic);
}

void Rigidbody::UpdatePoseFromTransform()
{
    Transform* transform = GetTransform();
    if (!m_Actor.IsValid() || transform == nullptr)
        return;
    PhysicsPose pose;
    transform->GetPositionAndRotation(pose.position, pose.rotation);
    PhysicsSDK& sdk = *GetPhysicsSDK();
    sdk.SetGlobalPose(m_Actor, pose);
    if (IsKinematicNow())
    {
        // A kinematic body also has a target for the next step; setting it to the same pose keeps
        // an earlier target from drawing the body away.
        sdk.MoveGlobalPose(m_Actor, pose);
        m_TransformDriven = true;
    }
}

// Sends only what changed. A kinematic body gets a new target for the next step, and usually an
// immediate placement as well; a dynamic one is simply placed.
void Rigidbody::OnTransformChanged(int changeFlags)
{
    Transform* transform = GetTransform();
    if (!m_Actor.IsValid() || transform == nullptr)
        return;
    PhysicsSDK& sdk = *GetPhysicsSDK();
    const bool kinematic = IsKinematicNow();
    // Only a kinematic body moved by a physics animation is not teleported. With 0x10 in the flags
    // it receives just a target, so it sweeps there during the step and pushes what it meets;
    // without that bit it jumps and gets the target too.
    const bool teleport = !kinematic || (changeFlags & kChangedByPhysicsAnimation) == 0;
    // Both bits must be present here, so a rotation on its own falls through to the next branch. A
    // change of scale sends the full pose even when neither bit is set.
    if ((changeFlags & kPositionAndRotationChanged) == kPositionAndRotationChanged ||
        (changeFlags & kScaleChanged) != 0)
    {
        PhysicsPose pose;
        transform->GetPositionAndRotation(pose.position, pose.rotation);
        if (teleport)
            sdk.SetGlobalPose(m_Actor, pose);
        if (kinematic)
            sdk.MoveGlobalPose(m_Actor, pose);
    }
    else if ((changeFlags & kRotationChanged) != 0)
    {
        const Quaternionf rotation = transform->GetRotation();
        if (teleport)
            sdk.SetGlobalOrientation(m_Actor, rotation);
        if (kinematic)
            sdk.MoveGlobalOrientation(m_Actor, rotation);
    }
    else if ((changeFlags & kPositionChanged) != 0)
    {
        const Vector3f position = transform->GetPosition();
        if (teleport)
            sdk.SetGlobalPosition(m_Actor, position);
        if (kinematic)
            sdk.MoveGlobalPosition(m_Actor, position);
    }
    else
    {
        return;
    }
    // A dynamic body with an interpolation record is marked as teleported instead, so its display
    // does not blend from the old place.
    if (kinematic)
        m_TransformDriven = true;
    else if (m_InterpolationState != nullptr)
        m_InterpolationState->teleported = true;
}

// Properties

float Rigidbody::GetMass() const
{
    // The actor's mass can differ from the stored one, for example after SetDensity, so the actor
    // is asked first.
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetMass(m_Actor) : m_Mass;
}

void Rigidbody::SetMass(float mass)
{
    // Refused before clamping, since std::max would let a NaN or an infinity through to the
    // solver.
    if (!std::isfinite(mass))
    {
        ErrorStringObject("A mass must be finite.", this);
        return;
    }
    m_Mass = std::max(mass, kMinimumMass);
    SetDirty();
    if (!m_Actor.IsValid())
        return;
    PhysicsSDK& sdk = *GetPhysicsSDK();
    bool hasSolidShape = false;
    // Triggers do not count as solid. A body with nothing but triggers takes the plain SetMass
    // path below and keeps its present inertia.
    for (PhysicsShapeHandle shape : sdk.GetActorShapes(m_Actor))
        hasSolidShape = hasSolidShape || (sdk.GetShapeFlags(shape) & kPhysicsTriggerEnable) == 0;
    // With a solid shape and automatic mass, the SDK recomputes the centre and inertia from the
    // shapes for the given total mass; density is passed as 0 because the mass decides. Once a
    // caller has set either by hand, only the mass is changed.
    if (m_AutomaticMass && hasSolidShape)
        sdk.UpdateMassFromShapes(m_Actor, 0.0f, m_Mass);
    else
        sdk.SetMass(m_Actor, m_Mass);
}

void Rigidbody::SetDensity(float density)
{
    // The reverse of the call in SetMass: the density decides and the mass argument is 0. The
    // field m_Mass is left alone, and GetMass reports the outcome from the actor.
    if (m_Actor.IsValid())
        GetPhysicsSDK()->UpdateMassFromShapes(m_Actor, density, 0.0f);
}

void Rigidbody::UpdateMassFromShapesKeepingMass()
{
    // Uses the actor's present mass and not the field, so a mass that came from a density is kept.
    if (m_Actor.IsValid())
        GetPhysicsSDK()->UpdateMassFromShapes(m_Actor, 0.0f, GetMass());
}

Vector3f Rigidbody::GetCenterOfMass() const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetCenterOfMassLocalPose(m_Actor).position : kZeroVector3f;
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    if (!m_Actor.IsValid())
        return;
    PhysicsSDK& sdk = *GetPhysicsSDK();
    // The position and the rotation of the inertia axes share one pose, so it is read, changed in
    // part and written back. Writing a fresh pose would reset the rotation.
    PhysicsPose pose = sdk.GetCenterOfMassLocalPose(m_Actor);
    pose.position = centre;
    sdk.SetCenterOfMassLocalPose(m_Actor, pose);
    // From now on SetMass leaves the centre and inertia as the caller chose them.
    m_AutomaticMass = false;
}

Vector3f Rigidbody::GetWorldCenterOfMass() const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetCenterOfMassGlobalPosition(m_Actor) : kZeroVector3f;
}

Vector3f Rigidbody::GetInertiaTensor() const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetMassSpaceInertia(m_Actor) : kZeroVector3f;
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    if (!m_Actor.IsValid())
        return;
    GetPhysicsSDK()->SetMassSpaceInertia(m_Actor, tensor);
    // As with the centre of mass, a tensor set by hand ends automatic mass, or the next SetMass
    // would overwrite it.
    m_AutomaticMass = false;
}

Quaternionf Rigidbody::GetInertiaTensorRotation() const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetCenterOfMassLocalPose(m_Actor).rotation : kIdentityQuaternionf;
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    if (!m_Actor.IsValid())
        return;
    PhysicsSDK& sdk = *GetPhysicsSDK();
    PhysicsPose pose = sdk.GetCenterOfMassLocalPose(m_Actor);
    pose.rotation = rotation;
    sdk.SetCenterOfMassLocalPose(m_Actor, pose);
    m_AutomaticMass = false;
}

float Rigidbody::GetDrag() const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetLinearDamping(m_Actor) : m_Drag;
}

void Rigidbody::SetDrag(float drag)
{
    if (!std::isfinite(drag))
    {
        ErrorStringObject("A drag must be finite.", this);
        return;
    }
    m_Drag = std::max(drag, 0.0f);
    SetDirty();
    if (m_Actor.IsValid())
        GetPhysicsSDK()->SetLinearDamping(m_Actor, m_Drag);
}

float Rigidbody::GetAngularDrag() const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetAngularDamping(m_Actor) : m_AngularDrag;
}

void Rigidbody::SetAngularDrag(float drag)
{
    if (!std::isfinite(drag))
    {
        ErrorStringObject("A drag must be finite.", this);
        return;
    }
    m_AngularDrag = std::max(drag, 0.0f);
    SetDirty();
    if (m_Actor.IsValid())
        GetPhysicsSDK()->SetAngularDamping(m_Actor, m_AngularDrag);
}

bool Rigidbody::GetUseGravity() const
{
    return m_Actor.IsValid() ? !GetPhysicsSDK()->ReadBodyFlag(m_Actor, kPhysicsBodyDisableGravity) : m_UseGravity;
}

void Rigidbody::SetUseGravity(bool use)
{
    m_UseGravity = use;
    SetDirty();
    if (!m_Actor.IsValid())
        return;
    PhysicsSDK& sdk = *GetPhysicsSDK();
    // The actor's flag means the opposite of the property, hence the negation.
    sdk.SetBodyFlag(m_Actor, kPhysicsBodyDisableGravity, !use);
    // A sleeping body would hang in place until something touched it, so turning gravity on wakes
    // it. Turning gravity off needs no wake-up.
    if (use)
        sdk.WakeUp(m_Actor, kWakeCounter);
}

bool Rigidbody::GetIsKinematic() const
{
    return m_Actor.IsValid() ? IsKinematicNow() : m_IsKinematic;
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    SetDirty();
    if (m_Actor.IsValid())
        GetPhysicsSDK()->SetBodyFlag(m_Actor, kPhysicsBodyKinematic, kinematic);
    UpdateInterpolationState();
    // The body counts as posed by its transform again only after the next transform change or pose
    // update.
    m_TransformDriven = false;
}

bool Rigidbody::GetFreezeRotation() const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->ReadBodyFlag(m_Actor, kPhysicsBodyFrozenRotation) : m_FreezeRotation;
}

void Rigidbody::SetFreezeRotation(bool freeze)
{
    m_FreezeRotation = freeze;
    SetDirty();
    if (m_Actor.IsValid())
        GetPhysicsSDK()->SetBodyFlag(m_Actor, kPhysicsBodyFrozenRotation, freeze);
}

void Rigidbody::SetInterpolation(RigidbodyInterpolation mode)
{
    m_Interpolate = mode <= kRigidbodyExtrapolate ? mode : kRigidbodyInterpolateNone;
    UpdateInterpolationState();
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetLinearVelocity(m_Actor) : kZeroVector3f;
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor.IsValid())
        GetPhysicsSDK()->SetLinearVelocity(m_Actor, velocity);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetAngularVelocity(m_Actor) : kZeroVector3f;
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor.IsValid())
        GetPhysicsSDK()->SetAngularVelocity(m_Actor, velocity);
}

float Rigidbody::GetMaxAngularVelocity() const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetMaxAngularVelocity(m_Actor) : 0.0f;
}

void Rigidbody::SetMaxAngularVelocity(float velocity)
{
    if (m_Actor.IsValid())
        GetPhysicsSDK()->SetMaxAngularVelocity(m_Actor, velocity);
}

float Rigidbody::GetSleepVelocity() const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetSleepLinearVelocity(m_Actor) : 0.0f;
}

void Rigidbody::SetSleepVelocity(float velocity)
{
    if (m_Actor.IsValid())
        GetPhysicsSDK()->SetSleepLinearVelocity(m_Actor, velocity);
}

float Rigidbody::GetSleepAngularVelocity() const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetSleepAngularVelocity(m_Actor) : 0.0f;
}

void Rigidbody::SetSleepAngularVelocity(float velocity)
{
    if (m_Actor.IsValid())
        GetPhysicsSDK()->SetSleepAngularVelocity(m_Actor, velocity);
}

int Rigidbody::GetSolverIterationCount() const
{
    return m_Actor.IsValid() ? static_cast<int>(GetPhysicsSDK()->GetSolverIterationCount(m_Actor)) : 0;
}

void Rigidbody::SetSolverIterationCount(int count)
{
    // Clamped before the cast: -1 would otherwise turn into 4294967295 iterations.
    if (m_Actor.IsValid())
        GetPhysicsSDK()->SetSolverIterationCount(m_Actor, static_cast<uint32_t>(std::max(count, 1)));
}

bool Rigidbody::GetDetectCollisions() const
{
    return !m_Actor.IsValid() || !GetPhysicsSDK()->ReadActorFlag(m_Actor, kPhysicsActorDisableCollision);
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    if (m_Actor.IsValid())
        GetPhysicsSDK()->SetActorFlag(m_Actor, kPhysicsActorDisableCollision, !detect);
}

bool Rigidbody::GetUseConeFriction() const
{
    return !m_Actor.IsValid() || !GetPhysicsSDK()->ReadActorFlag(m_Actor, kPhysicsActorForceConeFriction);
}

void Rigidbody::SetUseConeFriction(bool use)
{
    if (m_Actor.IsValid())
        GetPhysicsSDK()->SetActorFlag(m_Actor, kPhysicsActorForceConeFriction, !use);
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor.IsValid() && GetPhysicsSDK()->IsSleeping(m_Actor);
}

void Rigidbody::Sleep()
{
    if (m_Actor.IsValid())
        GetPhysicsSDK()->PutToSleep(m_Actor);
}

void Rigidbody::WakeUp()
{
    if (m_Actor.IsValid())
        GetPhysicsSDK()->WakeUp(m_Actor, kWakeCounter);
}

// Poses and motion

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetGlobalPose(m_Actor).position : kZeroVector3f;
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetGlobalPose(m_Actor).rotation : kIdentityQuaternionf;
}

// Shared by the four pose setters, which pass the matching pair of SDK functions for a position or
// a rotation. Teleport separates the Set methods from the Move methods.
template <class Value>
void Rigidbody::Place(const Value& value, void (PhysicsSDK::*set)(PhysicsActorHandle, const Value&),
                      void (PhysicsSDK::*move)(PhysicsActorHandle, const Value&), bool teleport)
{
    if (!m_Actor.IsValid())
        return;
    PhysicsSDK& sdk = *GetPhysicsSDK();
    // A dynamic body has no target to move towards, so MovePosition places it at once just as
    // SetPosition does. The two differ only in the teleported mark, which SetPosition leaves on an
    // interpolating body.
    if (!IsKinematicNow())
    {
        if (teleport && m_InterpolationState != nullptr)
            m_InterpolationState->teleported = true;
        (sdk.*set)(m_Actor, value);
        return;
    }
    // A kinematic teleport both places the body and aims it at the same pose; a move only aims it,
    // and the body travels there in the next step.
    if (teleport)
        (sdk.*set)(m_Actor, value);
    (sdk.*move)(m_Actor, value);
    m_TransformDriven = false;
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    Place(position, &PhysicsSDK::SetGlobalPosition, &PhysicsSDK::MoveGlobalPosition, true);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    Place(rotation, &PhysicsSDK::SetGlobalOrientation, &PhysicsSDK::MoveGlobalOrientation, true);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    Place(position, &PhysicsSDK::SetGlobalPosition, &PhysicsSDK::MoveGlobalPosition, false);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    Place(rotation, &PhysicsSDK::SetGlobalOrientation, &PhysicsSDK::MoveGlobalOrientation, false);
}

Vector3f Rigidbody::GetPointVelocity(const Vector3f& worldPoint) const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetPointVelocity(m_Actor, worldPoint) : kZeroVector3f;
}

Vector3f Rigidbody::GetRelativePointVelocity(const Vector3f& localPoint) const
{
    return m_Actor.IsValid() ? GetPhysicsSDK()->GetLocalPointVelocity(m_Actor, localPoint) : kZeroVector3f;
}

void Rigidbody::AddForce(const Vector3f& force, PhysicsForceMode mode)
{
    // Validity is tested first because IsKinematicNow reads the flag from the actor. The other
    // force methods keep the same order.
    if (m_Actor.IsValid() && !IsKinematicNow())
        GetPhysicsSDK()->AddForce(m_Actor, force, mode, true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, PhysicsForceMode mode)
{
    if (m_Actor.IsValid() && !IsKinematicNow())
        GetPhysicsSDK()->AddLocalForce(m_Actor, force, mode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, PhysicsForceMode mode)
{
    if (m_Actor.IsValid() && !IsKinematicNow())
        GetPhysicsSDK()->AddTorque(m_Actor, torque, mode, true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, PhysicsForceMode mode)
{
    if (m_Actor.IsValid() && !IsKinematicNow())
        GetPhysicsSDK()->AddLocalTorque(m_Actor, torque, mode, true);
}

void Rigidbody::AddForceAtPosition(const Vector3f& force, const Vector3f& position, PhysicsForceMode mode)
{
    if (m_Actor.IsValid() && !IsKinematicNow())
        GetPhysicsSDK()->AddForceAtPosition(m_Actor, force, position, mode, true);
}

// Pushes at a single point on the body's bounds, so an off-centre hit also makes the body spin.
void Rigidbody::AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier,
                                  PhysicsForceMode mode)
{
    if (!m_Actor.IsValid() || IsKinematicNow())
        return;
    const Vector3f lowered = position - Vector3f{0.0f, upwardsModifier, 0.0f};
    // The strength goes by the distance to the true centre; the direction
    // from the lowered one.
    const ClosestPointResult fromCentre = ClosestPointOnBounds(position);
    // With a modifier of 2 and a blast at the origin, the push comes from (0, -2, 0). If the
    // nearest point of the bounds to that is (3, 0, 0), the push runs along (3, 2, 0) and so lifts
    // the body.
    const Vector3f point = upwardsModifier != 0.0f ? ClosestPointOnBounds(lowered).point : fromCentre.point;
    // With radius 10 and the bounds 4 away, the falloff is 1 - 4/10 = 0.6, so a force of 500
    // pushes with 300. At 12 away the ratio is capped at 1 and the push is zero, never a pull. The
    // tiny-radius case avoids a division by zero.
    const float falloff = radius > 0.00001f ? 1.0f - std::min(std::sqrt(fromCentre.sqrDistance) / radius, 1.0f) : 1.0f;
    const Vector3f away = point - lowered;
    const float length = Magnitude(away);
    // When the point coincides with the lowered centre there is no direction to normalise, so the
    // push goes straight up.
    const Vector3f direction = length > 0.00001f ? away / length : Vector3f{0.0f, 1.0f, 0.0f};
    GetPhysicsSDK()->AddForceAtPosition(m_Actor, direction * (falloff * force), point, mode, true);
}

// Measures against the world-aligned boxes of the shapes and not their surfaces, so the point can
// lie off a round or rotated shape. The result carries the squared distance, which callers must
// root.
ClosestPointResult Rigidbody::ClosestPointOnBounds(const Vector3f& position) const
{
    const PhysicsSDK& sdk = *GetPhysicsSDK();
    const std::vector<PhysicsShapeHandle> shapes = sdk.GetActorShapes(m_Actor);
    // A body without shapes is treated as a point at its centre of mass.
    if (shapes.empty())
    {
        const Vector3f centre = sdk.GetCenterOfMassGlobalPosition(m_Actor);
        return {centre, SqrMagnitude(centre - position)};
    }
    // Starts at infinity so that the first shape at a finite distance replaces it; on a tie the
    // earlier shape stays.
    ClosestPointResult best{kZeroVector3f, std::numeric_limits<float>::infinity()};
    for (PhysicsShapeHandle shape : shapes)
    {
        const PhysicsBounds bounds = sdk.GetShapeWorldBounds(shape);
        const ClosestPointResult candidate = ClosestPointOnAABB(position, AABB::FromMinMax(bounds.min, bounds.max));
        if (candidate.sqrDistance < best.sqrDistance)
            best = candidate;
    }
    return best;
}
