#pragma once

#include "Backends/Physics/PhysicsTypes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <memory>

class PhysicsSDK;
class Transform;
struct RigidbodyInterpolationState;

enum RigidbodyInterpolation : uint8_t
{
    kRigidbodyInterpolateNone = 0,
    kRigidbodyInterpolate = 1,
    kRigidbodyExtrapolate = 2,
};

// Makes its game object a dynamic body: one actor with a body, in the main
// scene while the game object is active and parked in the second scene
// while it is not. The colliders of the game object and of those below it
// put their shapes on that actor. The body keeps its stored mass, drag and
// flags, hands forces, velocities and poses to the actor, follows moves of
// its transform, and keeps the record the physics manager smooths its
// displayed pose with. Property and motion operations answer nothing
// (zeros, false) without an actor, which only happens while its game object
// is being destroyed. Main thread only, never during a step.
class Rigidbody final : public Component
{
    KORVA_SERIALIZED_CLASS(Rigidbody, Component)
public:
    explicit Rigidbody(ObjectCreationMode mode);
    ~Rigidbody() override;

    static void InitClass();

    void CheckConsistency() override;
    void AfterLoad(AfterLoadMode mode) override;
    void ResetToDefaults() override;
    void Activate(ActivationMode mode) override;
    void Deactivate(ActivationMode mode) override;
    void OnFeatureMaskChanged(int mask) override;

    // Makes the actor in the main scene or the second one, carrying the
    // body's state over from an actor in the other scene.
    void Create(bool inMainScene);
    // Releases the actor; its colliders move to the next body up or become
    // static.
    void Release();
    // The transform's world pose becomes the actor's.
    void UpdatePoseFromTransform();

    PhysicsActorHandle GetActor() const { return m_Actor; }
    bool IsInMainScene() const { return m_InMainScene; }
    bool IsBeingReleased() const { return m_BeingReleased; }
    // Kinematic and posed from its transform: the fixed step leaves it.
    bool IsTransformDriven() const { return m_TransformDriven; }
    Transform* GetTransform() const;
    ListNode<Rigidbody>& GetBucketNode() { return m_BucketNode; }

    // Properties. Setters of stored values mark the body changed.
    float GetMass() const;
    // Mass is at least 1e-7; a value that is not finite is refused.
    void SetMass(float mass);
    void SetDensity(float density);
    // With automatic mass on, the solid shapes share the present mass.
    void UpdateMassFromShapesKeepingMass();
    Vector3f GetCenterOfMass() const;
    void SetCenterOfMass(const Vector3f& centre);
    Vector3f GetWorldCenterOfMass() const;
    Vector3f GetInertiaTensor() const;
    void SetInertiaTensor(const Vector3f& tensor);
    Quaternionf GetInertiaTensorRotation() const;
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    float GetDrag() const;
    // Drags are at least 0; values that are not finite are refused.
    void SetDrag(float drag);
    float GetAngularDrag() const;
    void SetAngularDrag(float drag);
    bool GetUseGravity() const;
    void SetUseGravity(bool use);
    bool GetIsKinematic() const;
    void SetIsKinematic(bool kinematic);
    bool GetFreezeRotation() const;
    void SetFreezeRotation(bool freeze);
    RigidbodyInterpolation GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(RigidbodyInterpolation mode);
    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    int GetSolverIterationCount() const;
    void SetSolverIterationCount(int count);
    bool GetDetectCollisions() const;
    void SetDetectCollisions(bool detect);
    // The flag's sense is the stored property's: true asks for the layer's
    // default friction, false raises the cone-friction actor flag.
    bool GetUseConeFriction() const;
    void SetUseConeFriction(bool use);
    bool IsSleeping() const;
    void Sleep();
    void WakeUp();

    // Poses and motion. Setting a pose teleports: an interpolating body
    // shows the new pose until the next fixed step. Moving a kinematic body
    // sets its target for the next step, pushing what it meets.
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    Vector3f GetPointVelocity(const Vector3f& worldPoint) const;
    Vector3f GetRelativePointVelocity(const Vector3f& localPoint) const;
    // Forces on a kinematic body are ignored.
    void AddForce(const Vector3f& force, PhysicsForceMode mode = PhysicsForceMode::Force);
    void AddRelativeForce(const Vector3f& force, PhysicsForceMode mode = PhysicsForceMode::Force);
    void AddTorque(const Vector3f& torque, PhysicsForceMode mode = PhysicsForceMode::Force);
    void AddRelativeTorque(const Vector3f& torque, PhysicsForceMode mode = PhysicsForceMode::Force);
    void AddForceAtPosition(const Vector3f& force, const Vector3f& position,
                            PhysicsForceMode mode = PhysicsForceMode::Force);
    // Full force within the radius at the centre, falling off linearly to
    // none at the radius; a radius of (nearly) 0 gives the full force
    // everywhere. The upwards modifier lowers the point the push comes from.
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier = 0.0f,
                           PhysicsForceMode mode = PhysicsForceMode::Force);
    ClosestPointResult ClosestPointOnBounds(const Vector3f& position) const;

private:
    // Sets (a teleport) or moves the actor's pose: a kinematic body gets a
    // target for the next step as well, and follows its own pose again
    // instead of its transform's.
    template <class Value>
    void Place(const Value& value, void (PhysicsSDK::*set)(PhysicsActorHandle, const Value&),
               void (PhysicsSDK::*move)(PhysicsActorHandle, const Value&), bool teleport);
    void OnTransformChanged(int changeFlags);
    void UpdateInterpolationState();
    void JoinDepthBucket();
    bool IsKinematicNow() const;
    // The actor's group from the scripts' wishes.
    void ApplyActorGroup();

    ListNode<Rigidbody> m_BucketNode;
    PhysicsActorHandle m_Actor;
    float m_Mass = 1.0f;
    float m_Drag = 0.0f;
    float m_AngularDrag = 0.05f;
    bool m_InMainScene = false;
    bool m_AutomaticMass = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    bool m_FreezeRotation = false;
    bool m_BeingReleased = false;
    RigidbodyInterpolation m_Interpolate = kRigidbodyInterpolateNone;
    bool m_TransformDriven = false;
    std::unique_ptr<RigidbodyInterpolationState> m_InterpolationState;
};
