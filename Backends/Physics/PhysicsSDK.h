#pragma once

#include "Backends/Physics/PhysicsJointTypes.h"
#include "Backends/Physics/PhysicsTypes.h"

#include <cstdint>
#include <vector>

class CookingMemoryStream;

// The rigid-body layer, in the terms of the SDK the physics components were
// written against: scenes hold actors, actors hold shapes, materials are
// indices into a scene's table. One flat list of operations on typed handles.
//
// Contracts shared by every operation:
// - Main thread only, never from inside a report receiver.
// - A stale or invalid handle, and a pose, size, mass, force or velocity with
//   a non-finite number, are refused with an error line; nothing changes and
//   the answer is the operation's "nothing" (false, an invalid handle, zero).
//   So are sizes, radii, heights, shape centres and joint distances longer
//   than kPhysicsMaxExtent (PhysicsValidation.h).
// - Poses of actors are the actor's frame; the centre of mass is a pose in
//   that frame of its own (GetCenterOfMassLocalPose).
// - A sleeping body wakes when the world about it changes: placing an actor
//   that is not kinematic wakes it and the bodies about it where it was and
//   where it lands; making, resizing, moving or releasing a solid shape
//   (releasing its actor too), or changing what it collides with (its group,
//   an ignored pair, an actor's collisions), wakes the shape's body and the
//   bodies about the shape. "About" is within the shapes' bounds.
class PhysicsSDK
{
public:
    virtual ~PhysicsSDK() = default;

    virtual void SetParameter(PhysicsParameter parameter, float value) = 0;
    virtual float GetParameter(PhysicsParameter parameter) const = 0;

    // Scenes. A new scene has gravity zero, every actor-group pair flag 0,
    // every collision group pair colliding and material 0 in its table.
    virtual PhysicsSceneHandle CreateScene() = 0;
    // Releases the scene with everything in it.
    virtual void ReleaseScene(PhysicsSceneHandle scene) = 0;
    virtual void SetGravity(PhysicsSceneHandle scene, const Vector3f& gravity) = 0;
    virtual Vector3f GetGravity(PhysicsSceneHandle scene) const = 0;
    virtual void SetActorGroupPairFlags(PhysicsSceneHandle scene, uint16_t group0, uint16_t group1, uint32_t flags) = 0;
    virtual uint32_t GetActorGroupPairFlags(PhysicsSceneHandle scene, uint16_t group0, uint16_t group1) const = 0;
    // Collision groups are 0 to 31; the setting holds both ways.
    virtual void SetGroupCollisionFlag(PhysicsSceneHandle scene, uint16_t group0, uint16_t group1, bool collide) = 0;
    virtual bool GetGroupCollisionFlag(PhysicsSceneHandle scene, uint16_t group0, uint16_t group1) const = 0;
    // kPhysicsIgnorePair or 0 for one pair of shapes of the same scene.
    virtual void SetShapePairFlags(PhysicsShapeHandle shape0, PhysicsShapeHandle shape1, uint32_t flags) = 0;
    virtual uint32_t GetShapePairFlags(PhysicsShapeHandle shape0, PhysicsShapeHandle shape1) const = 0;
    // Null detaches. The receiver is borrowed and must outlive the setting.
    virtual void SetReportReceiver(PhysicsSceneHandle scene, PhysicsReportReceiver* receiver) = 0;
    // One step of the given length; the receiver hears the step's reports
    // before this returns.
    virtual void Simulate(PhysicsSceneHandle scene, float timeStep) = 0;
    virtual uint32_t GetActorCount(PhysicsSceneHandle scene) const = 0;
    virtual uint32_t GetStaticShapeCount(PhysicsSceneHandle scene) const = 0;

    // Materials: the index of a new material, or 0 when it is refused.
    virtual uint16_t CreateMaterial(PhysicsSceneHandle scene, const PhysicsMaterialDesc& desc) = 0;
    virtual void SetMaterial(PhysicsSceneHandle scene, uint16_t index, const PhysicsMaterialDesc& desc) = 0;
    virtual PhysicsMaterialDesc GetMaterial(PhysicsSceneHandle scene, uint16_t index) const = 0;
    // Material 0 cannot be released; its index is free for the next material.
    virtual void ReleaseMaterial(PhysicsSceneHandle scene, uint16_t index) = 0;

    // Actors.
    virtual PhysicsActorHandle CreateActor(PhysicsSceneHandle scene, const PhysicsActorDesc& desc) = 0;
    // Releases the actor with its shapes.
    virtual void ReleaseActor(PhysicsActorHandle actor) = 0;
    virtual bool IsDynamic(PhysicsActorHandle actor) const = 0;
    virtual void* GetActorUserData(PhysicsActorHandle actor) const = 0;
    virtual void SetActorGroup(PhysicsActorHandle actor, uint16_t group) = 0;
    virtual uint16_t GetActorGroup(PhysicsActorHandle actor) const = 0;
    virtual void SetActorFlag(PhysicsActorHandle actor, uint32_t flag, bool raised) = 0;
    virtual bool ReadActorFlag(PhysicsActorHandle actor, uint32_t flag) const = 0;
    // In the order they were created, a released shape's place taken by the
    // last one.
    virtual std::vector<PhysicsShapeHandle> GetActorShapes(PhysicsActorHandle actor) const = 0;
    // The actor's user data, its first shape and that shape's user data. A
    // receiver reads them for both actors of every report of every step, so
    // a layer may answer with one look-up.
    virtual PhysicsContactSide GetContactSide(PhysicsActorHandle actor) const
    {
        PhysicsContactSide side;
        side.actorUserData = GetActorUserData(actor);
        const std::vector<PhysicsShapeHandle> shapes = GetActorShapes(actor);
        if (!shapes.empty())
        {
            side.firstShape = shapes.front();
            side.firstShapeUserData = GetShapeUserData(shapes.front());
        }
        return side;
    }

    virtual void SetGlobalPose(PhysicsActorHandle actor, const PhysicsPose& pose) = 0;
    virtual void SetGlobalPosition(PhysicsActorHandle actor, const Vector3f& position) = 0;
    virtual void SetGlobalOrientation(PhysicsActorHandle actor, const Quaternionf& rotation) = 0;
    virtual PhysicsPose GetGlobalPose(PhysicsActorHandle actor) const = 0;
    // Kinematic targets: the body reaches the pose over the next step and
    // pushes what it meets. Refused on a body that is not kinematic.
    virtual void MoveGlobalPose(PhysicsActorHandle actor, const PhysicsPose& pose) = 0;
    virtual void MoveGlobalPosition(PhysicsActorHandle actor, const Vector3f& position) = 0;
    virtual void MoveGlobalOrientation(PhysicsActorHandle actor, const Quaternionf& rotation) = 0;

    // Bodies (dynamic actors only).
    virtual PhysicsBodyDesc GetBodyDesc(PhysicsActorHandle actor) const = 0;
    virtual void SetBodyFlag(PhysicsActorHandle actor, uint32_t flag, bool raised) = 0;
    virtual bool ReadBodyFlag(PhysicsActorHandle actor, uint32_t flag) const = 0;
    virtual void SetMass(PhysicsActorHandle actor, float mass) = 0;
    virtual float GetMass(PhysicsActorHandle actor) const = 0;
    // Mass, centre of mass and inertia from the solid shapes: with a total
    // mass above 0 the shapes share it by volume, else each weighs density x
    // volume. False when no solid shape has a volume; nothing changes then.
    virtual bool UpdateMassFromShapes(PhysicsActorHandle actor, float density, float totalMass) = 0;
    virtual void SetCenterOfMassLocalPose(PhysicsActorHandle actor, const PhysicsPose& pose) = 0;
    virtual PhysicsPose GetCenterOfMassLocalPose(PhysicsActorHandle actor) const = 0;
    virtual Vector3f GetCenterOfMassGlobalPosition(PhysicsActorHandle actor) const = 0;
    virtual void SetMassSpaceInertia(PhysicsActorHandle actor, const Vector3f& inertia) = 0;
    virtual Vector3f GetMassSpaceInertia(PhysicsActorHandle actor) const = 0;
    virtual void SetLinearDamping(PhysicsActorHandle actor, float damping) = 0;
    virtual float GetLinearDamping(PhysicsActorHandle actor) const = 0;
    virtual void SetAngularDamping(PhysicsActorHandle actor, float damping) = 0;
    virtual float GetAngularDamping(PhysicsActorHandle actor) const = 0;
    virtual void SetLinearVelocity(PhysicsActorHandle actor, const Vector3f& velocity) = 0;
    virtual Vector3f GetLinearVelocity(PhysicsActorHandle actor) const = 0;
    virtual void SetAngularVelocity(PhysicsActorHandle actor, const Vector3f& velocity) = 0;
    virtual Vector3f GetAngularVelocity(PhysicsActorHandle actor) const = 0;
    virtual void SetMaxAngularVelocity(PhysicsActorHandle actor, float velocity) = 0;
    virtual float GetMaxAngularVelocity(PhysicsActorHandle actor) const = 0;
    // Plain (not squared) velocities below which the body may fall asleep.
    virtual void SetSleepLinearVelocity(PhysicsActorHandle actor, float velocity) = 0;
    virtual float GetSleepLinearVelocity(PhysicsActorHandle actor) const = 0;
    virtual void SetSleepAngularVelocity(PhysicsActorHandle actor, float velocity) = 0;
    virtual float GetSleepAngularVelocity(PhysicsActorHandle actor) const = 0;
    virtual void SetSolverIterationCount(PhysicsActorHandle actor, uint32_t count) = 0;
    virtual uint32_t GetSolverIterationCount(PhysicsActorHandle actor) const = 0;
    virtual bool IsSleeping(PhysicsActorHandle actor) const = 0;
    // A body's pose when it is awake; false, and outPose untouched, when it
    // sleeps. The fixed step asks this of every body several times a step,
    // so a layer may answer it with one look-up.
    virtual bool GetAwakePose(PhysicsActorHandle actor, PhysicsPose& outPose) const
    {
        if (IsSleeping(actor))
            return false;
        outPose = GetGlobalPose(actor);
        return true;
    }
    virtual void WakeUp(PhysicsActorHandle actor, float wakeCounter) = 0;
    virtual void PutToSleep(PhysicsActorHandle actor) = 0;
    // Forces and torques on a kinematic body are ignored.
    virtual void AddForce(PhysicsActorHandle actor, const Vector3f& force, PhysicsForceMode mode, bool wakeUp) = 0;
    virtual void AddLocalForce(PhysicsActorHandle actor, const Vector3f& force, PhysicsForceMode mode, bool wakeUp) = 0;
    virtual void AddTorque(PhysicsActorHandle actor, const Vector3f& torque, PhysicsForceMode mode, bool wakeUp) = 0;
    virtual void AddLocalTorque(PhysicsActorHandle actor, const Vector3f& torque, PhysicsForceMode mode,
                                bool wakeUp) = 0;
    virtual void AddForceAtPosition(PhysicsActorHandle actor, const Vector3f& force, const Vector3f& position,
                                    PhysicsForceMode mode, bool wakeUp) = 0;
    virtual Vector3f GetPointVelocity(PhysicsActorHandle actor, const Vector3f& worldPoint) const = 0;
    virtual Vector3f GetLocalPointVelocity(PhysicsActorHandle actor, const Vector3f& localPoint) const = 0;

    // Cooked meshes: made from the one cooked mesh at the stream's read
    // position (PhysicsCooking.h), of the kind the call names; otherwise an
    // invalid handle with an error line. A shape keeps its mesh: a mesh
    // released while shapes use it loses its handle at once and its data
    // with its last shape.
    virtual PhysicsMeshHandle CreateTriangleMesh(CookingMemoryStream& stream) = 0;
    virtual PhysicsMeshHandle CreateConvexMesh(CookingMemoryStream& stream) = 0;
    virtual void ReleaseMesh(PhysicsMeshHandle mesh) = 0;
    // Meshes whose handles are live.
    virtual uint32_t GetMeshCount() const = 0;

    // Shapes. A trigger shape adds no mass and never collides.
    virtual PhysicsShapeHandle CreateShape(PhysicsActorHandle actor, const PhysicsShapeDesc& desc) = 0;
    virtual void ReleaseShape(PhysicsShapeHandle shape) = 0;
    virtual PhysicsActorHandle GetShapeActor(PhysicsShapeHandle shape) const = 0;
    virtual void* GetShapeUserData(PhysicsShapeHandle shape) const = 0;
    virtual void SetShapeFlag(PhysicsShapeHandle shape, uint32_t flag, bool raised) = 0;
    virtual uint32_t GetShapeFlags(PhysicsShapeHandle shape) const = 0;
    virtual void SetShapeGroup(PhysicsShapeHandle shape, uint16_t group) = 0;
    virtual uint16_t GetShapeGroup(PhysicsShapeHandle shape) const = 0;
    virtual void SetShapeMaterial(PhysicsShapeHandle shape, uint16_t materialIndex) = 0;
    virtual uint16_t GetShapeMaterial(PhysicsShapeHandle shape) const = 0;
    virtual void SetShapeLocalPose(PhysicsShapeHandle shape, const PhysicsPose& pose) = 0;
    virtual PhysicsPose GetShapeLocalPose(PhysicsShapeHandle shape) const = 0;
    // Moves the shape's actor so that the shape lands at the pose; meant for
    // the one shape of a static actor.
    virtual void SetShapeGlobalPose(PhysicsShapeHandle shape, const PhysicsPose& pose) = 0;
    virtual PhysicsBounds GetShapeWorldBounds(PhysicsShapeHandle shape) const = 0;
    virtual void SetBoxDimensions(PhysicsShapeHandle shape, const Vector3f& halfExtents) = 0;
    virtual void SetSphereRadius(PhysicsShapeHandle shape, float radius) = 0;
    virtual void SetCapsuleRadius(PhysicsShapeHandle shape, float radius) = 0;
    virtual void SetCapsuleHeight(PhysicsShapeHandle shape, float height) = 0;
    // Writes a block of a height field's samples, row after row.
    virtual void UpdateHeightField(PhysicsShapeHandle shape, uint32_t firstRow, uint32_t firstColumn, uint32_t rows,
                                   uint32_t columns, const std::vector<int16_t>& samples) = 0;
    virtual bool RaycastShape(PhysicsShapeHandle shape, const Ray& ray, float maxDistance,
                              PhysicsRaycastHit& outHit) const = 0;
    virtual bool CheckShapeOverlapSphere(PhysicsShapeHandle shape, const Vector3f& centre, float radius) const = 0;

    // Wheels: shapes of kind Wheel. Every Simulate first casts the rays of
    // the wheels of awake, non-kinematic bodies against what their group
    // collides with (not their own actor, not triggers), then pushes each
    // body up on the springs of the wheels that touch, turns the wheels by
    // their motor and brake torques and grips the ground. A wheel on a
    // static or kinematic actor does nothing.
    virtual void SetWheel(PhysicsShapeHandle shape, const PhysicsWheelDesc& desc) = 0;
    virtual PhysicsWheelDesc GetWheel(PhysicsShapeHandle shape) const = 0;
    // False, leaving outContact untouched, when the wheel touched nothing in
    // the last step.
    virtual bool GetWheelContact(PhysicsShapeHandle shape, PhysicsWheelContact& outContact) const = 0;
    // How fast the wheel turns about its axle, radians per second; forward
    // rolling is positive.
    virtual float GetWheelAxleSpeed(PhysicsShapeHandle shape) const = 0;

    // Joints. Creation is refused (an invalid handle and an error line) when
    // both actors are the same, when neither is dynamic, or when an actor is
    // not in the scene. A joint whose actor is released breaks without a
    // report; a broken joint holds nothing until it is released or given a
    // descriptor again.
    virtual PhysicsJointHandle CreateJoint(PhysicsSceneHandle scene, const PhysicsJointDesc& desc) = 0;
    virtual void ReleaseJoint(PhysicsJointHandle joint) = 0;
    virtual uint32_t GetJointState(PhysicsJointHandle joint) const = 0;
    // The joint's descriptor as it stands, actors and frames included.
    virtual PhysicsJointDesc GetJointDesc(PhysicsJointHandle joint) const = 0;
    // Updates the joint in place, its kind kept; a descriptor that creation
    // would refuse leaves the joint as it was.
    virtual void SetJointDesc(PhysicsJointHandle joint, const PhysicsJointDesc& desc) = 0;
    virtual void SetJointBreakable(PhysicsJointHandle joint, float maxForce, float maxTorque) = 0;
    virtual void SetRevoluteLimits(PhysicsJointHandle joint, const PhysicsJointLimitPair& limits) = 0;
    virtual void SetRevoluteSpring(PhysicsJointHandle joint, const PhysicsSpring& spring) = 0;
    virtual void SetRevoluteMotor(PhysicsJointHandle joint, const PhysicsMotor& motor) = 0;
    virtual uint32_t GetRevoluteFlags(PhysicsJointHandle joint) const = 0;
    virtual void SetRevoluteFlags(PhysicsJointHandle joint, uint32_t flags) = 0;
    // Actor 0 turned against actor 1 about the axis, and how fast.
    virtual float GetRevoluteAngle(PhysicsJointHandle joint) const = 0;
    virtual float GetRevoluteVelocity(PhysicsJointHandle joint) const = 0;
    virtual void SetDrivePosition(PhysicsJointHandle joint, const Vector3f& position) = 0;
    virtual void SetDriveOrientation(PhysicsJointHandle joint, const Quaternionf& orientation) = 0;
    virtual void SetDriveLinearVelocity(PhysicsJointHandle joint, const Vector3f& velocity) = 0;
    virtual void SetDriveAngularVelocity(PhysicsJointHandle joint, const Vector3f& velocity) = 0;

    // Character controllers. A move sweeps the capsule up by the step
    // offset (and the upward part of the displacement), then sideways,
    // sliding along what it meets while keeping the skin width, then down
    // again (with the downward part): a side hit above the step offset or on
    // ground steeper than the slope limit stops like a wall, and a step that
    // would end on ground too steep is taken back. Moves shorter than the
    // minimum distance are not made. Sweeps pass through triggers and the
    // groups the mask leaves out. The answer is the collision flags.
    virtual PhysicsControllerHandle CreateController(PhysicsSceneHandle scene, const PhysicsControllerDesc& desc) = 0;
    virtual void ReleaseController(PhysicsControllerHandle controller) = 0;
    virtual PhysicsActorHandle GetControllerActor(PhysicsControllerHandle controller) const = 0;
    virtual uint32_t MoveController(PhysicsControllerHandle controller, const Vector3f& displacement,
                                    uint32_t groupMask, float minDistance) = 0;
    // The capsule's centre; the filtered position is where the actor last
    // went (the same here: moves are not smoothed).
    virtual Vector3f GetControllerPosition(PhysicsControllerHandle controller) const = 0;
    virtual Vector3f GetControllerFilteredPosition(PhysicsControllerHandle controller) const = 0;
    virtual void SetControllerPosition(PhysicsControllerHandle controller, const Vector3f& position) = 0;
    virtual void SetControllerStepOffset(PhysicsControllerHandle controller, float stepOffset) = 0;
    virtual void SetControllerRadius(PhysicsControllerHandle controller, float radius) = 0;
    virtual void SetControllerHeight(PhysicsControllerHandle controller, float height) = 0;
    // Whether it meets other controllers.
    virtual void SetControllerCollision(PhysicsControllerHandle controller, bool collide) = 0;

    // Scene queries over static and dynamic shapes, triggers included. Bit n of
    // the group mask admits shapes of collision group n. A ray's direction is
    // of unit length; the largest float as distance means no limit.
    virtual bool RaycastClosest(PhysicsSceneHandle scene, const Ray& ray, float maxDistance, uint32_t groupMask,
                                PhysicsRaycastHit& outHit) const = 0;
    virtual bool RaycastAny(PhysicsSceneHandle scene, const Ray& ray, float maxDistance, uint32_t groupMask) const = 0;
    // Appends one hit per hit shape, nearest first.
    virtual void RaycastAll(PhysicsSceneHandle scene, const Ray& ray, float maxDistance, uint32_t groupMask,
                            std::vector<PhysicsRaycastHit>& outHits) const = 0;
    // Appends every shape that overlaps the sphere, in the order of their
    // handles.
    virtual void OverlapSphereShapes(PhysicsSceneHandle scene, const Vector3f& centre, float radius, uint32_t groupMask,
                                     std::vector<PhysicsShapeHandle>& outShapes) const = 0;
    virtual bool CheckOverlapSphere(PhysicsSceneHandle scene, const Vector3f& centre, float radius,
                                    uint32_t groupMask) const = 0;
    virtual bool CheckOverlapCapsule(PhysicsSceneHandle scene, const Vector3f& start, const Vector3f& end, float radius,
                                     uint32_t groupMask) const = 0;
};
