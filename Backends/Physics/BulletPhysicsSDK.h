#pragma once

#include "Backends/Physics/PhysicsSDK.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

struct BulletActor;
struct BulletController;
struct ControllerFilter;
struct ControllerHit;
struct ControllerMove;
struct WheelFrame;
struct BulletJoint;
struct BulletMesh;
struct BulletScene;
struct BulletShape;
class btCollisionObject;
class btRigidBody;
class btTransform;
class btVector3;

// The rigid-body layer on Bullet. Each scene is a discrete dynamics world
// stepped once per Simulate without sub-steps; reports come from comparing
// the contact manifolds of one step with those of the step before.
class BulletPhysicsSDK final : public PhysicsSDK
{
public:
    BulletPhysicsSDK();
    ~BulletPhysicsSDK() override;
    BulletPhysicsSDK(const BulletPhysicsSDK&) = delete;
    BulletPhysicsSDK& operator=(const BulletPhysicsSDK&) = delete;

    void SetParameter(PhysicsParameter parameter, float value) override;
    float GetParameter(PhysicsParameter parameter) const override;
    PhysicsSceneHandle CreateScene() override;
    void ReleaseScene(PhysicsSceneHandle scene) override;
    void SetGravity(PhysicsSceneHandle scene, const Vector3f& gravity) override;
    Vector3f GetGravity(PhysicsSceneHandle scene) const override;
    void SetActorGroupPairFlags(PhysicsSceneHandle scene, uint16_t group0, uint16_t group1, uint32_t flags) override;
    uint32_t GetActorGroupPairFlags(PhysicsSceneHandle scene, uint16_t group0, uint16_t group1) const override;
    void SetGroupCollisionFlag(PhysicsSceneHandle scene, uint16_t group0, uint16_t group1, bool collide) override;
    bool GetGroupCollisionFlag(PhysicsSceneHandle scene, uint16_t group0, uint16_t group1) const override;
    void SetShapePairFlags(PhysicsShapeHandle shape0, PhysicsShapeHandle shape1, uint32_t flags) override;
    uint32_t GetShapePairFlags(PhysicsShapeHandle shape0, PhysicsShapeHandle shape1) const override;
    void SetReportReceiver(PhysicsSceneHandle scene, PhysicsReportReceiver* receiver) override;
    void Simulate(PhysicsSceneHandle scene, float timeStep) override;
    uint32_t GetActorCount(PhysicsSceneHandle scene) const override;
    uint32_t GetStaticShapeCount(PhysicsSceneHandle scene) const override;
    uint16_t CreateMaterial(PhysicsSceneHandle scene, const PhysicsMaterialDesc& desc) override;
    void SetMaterial(PhysicsSceneHandle scene, uint16_t index, const PhysicsMaterialDesc& desc) override;
    PhysicsMaterialDesc GetMaterial(PhysicsSceneHandle scene, uint16_t index) const override;
    void ReleaseMaterial(PhysicsSceneHandle scene, uint16_t index) override;
    PhysicsActorHandle CreateActor(PhysicsSceneHandle scene, const PhysicsActorDesc& desc) override;
    void ReleaseActor(PhysicsActorHandle actor) override;
    bool IsDynamic(PhysicsActorHandle actor) const override;
    void* GetActorUserData(PhysicsActorHandle actor) const override;
    void SetActorGroup(PhysicsActorHandle actor, uint16_t group) override;
    uint16_t GetActorGroup(PhysicsActorHandle actor) const override;
    void SetActorFlag(PhysicsActorHandle actor, uint32_t flag, bool raised) override;
    bool ReadActorFlag(PhysicsActorHandle actor, uint32_t flag) const override;
    std::vector<PhysicsShapeHandle> GetActorShapes(PhysicsActorHandle actor) const override;
    PhysicsContactSide GetContactSide(PhysicsActorHandle actor) const override;
    void SetGlobalPose(PhysicsActorHandle actor, const PhysicsPose& pose) override;
    void SetGlobalPosition(PhysicsActorHandle actor, const Vector3f& position) override;
    void SetGlobalOrientation(PhysicsActorHandle actor, const Quaternionf& rotation) override;
    PhysicsPose GetGlobalPose(PhysicsActorHandle actor) const override;
    void MoveGlobalPose(PhysicsActorHandle actor, const PhysicsPose& pose) override;
    void MoveGlobalPosition(PhysicsActorHandle actor, const Vector3f& position) override;
    void MoveGlobalOrientation(PhysicsActorHandle actor, const Quaternionf& rotation) override;
    PhysicsBodyDesc GetBodyDesc(PhysicsActorHandle actor) const override;
    void SetBodyFlag(PhysicsActorHandle actor, uint32_t flag, bool raised) override;
    bool ReadBodyFlag(PhysicsActorHandle actor, uint32_t flag) const override;
    void SetMass(PhysicsActorHandle actor, float mass) override;
    float GetMass(PhysicsActorHandle actor) const override;
    bool UpdateMassFromShapes(PhysicsActorHandle actor, float density, float totalMass) override;
    void SetCenterOfMassLocalPose(PhysicsActorHandle actor, const PhysicsPose& pose) override;
    PhysicsPose GetCenterOfMassLocalPose(PhysicsActorHandle actor) const override;
    Vector3f GetCenterOfMassGlobalPosition(PhysicsActorHandle actor) const override;
    void SetMassSpaceInertia(PhysicsActorHandle actor, const Vector3f& inertia) override;
    Vector3f GetMassSpaceInertia(PhysicsActorHandle actor) const override;
    void SetLinearDamping(PhysicsActorHandle actor, float damping) override;
    float GetLinearDamping(PhysicsActorHandle actor) const override;
    void SetAngularDamping(PhysicsActorHandle actor, float damping) override;
    float GetAngularDamping(PhysicsActorHandle actor) const override;
    void SetLinearVelocity(PhysicsActorHandle actor, const Vector3f& velocity) override;
    Vector3f GetLinearVelocity(PhysicsActorHandle actor) const override;
    void SetAngularVelocity(PhysicsActorHandle actor, const Vector3f& velocity) override;
    Vector3f GetAngularVelocity(PhysicsActorHandle actor) const override;
    void SetMaxAngularVelocity(PhysicsActorHandle actor, float velocity) override;
    float GetMaxAngularVelocity(PhysicsActorHandle actor) const override;
    void SetSleepLinearVelocity(PhysicsActorHandle actor, float velocity) override;
    float GetSleepLinearVelocity(PhysicsActorHandle actor) const override;
    void SetSleepAngularVelocity(PhysicsActorHandle actor, float velocity) override;
    float GetSleepAngularVelocity(PhysicsActorHandle actor) const override;
    void SetSolverIterationCount(PhysicsActorHandle actor, uint32_t count) override;
    uint32_t GetSolverIterationCount(PhysicsActorHandle actor) const override;
    bool IsSleeping(PhysicsActorHandle actor) const override;
    bool GetAwakePose(PhysicsActorHandle actor, PhysicsPose& outPose) const override;
    void WakeUp(PhysicsActorHandle actor, float wakeCounter) override;
    void PutToSleep(PhysicsActorHandle actor) override;
    void AddForce(PhysicsActorHandle actor, const Vector3f& force, PhysicsForceMode mode, bool wakeUp) override;
    void AddLocalForce(PhysicsActorHandle actor, const Vector3f& force, PhysicsForceMode mode, bool wakeUp) override;
    void AddTorque(PhysicsActorHandle actor, const Vector3f& torque, PhysicsForceMode mode, bool wakeUp) override;
    void AddLocalTorque(PhysicsActorHandle actor, const Vector3f& torque, PhysicsForceMode mode, bool wakeUp) override;
    void AddForceAtPosition(PhysicsActorHandle actor, const Vector3f& force, const Vector3f& position,
                            PhysicsForceMode mode, bool wakeUp) override;
    Vector3f GetPointVelocity(PhysicsActorHandle actor, const Vector3f& worldPoint) const override;
    Vector3f GetLocalPointVelocity(PhysicsActorHandle actor, const Vector3f& localPoint) const override;
    PhysicsMeshHandle CreateTriangleMesh(CookingMemoryStream& stream) override;
    PhysicsMeshHandle CreateConvexMesh(CookingMemoryStream& stream) override;
    void ReleaseMesh(PhysicsMeshHandle mesh) override;
    uint32_t GetMeshCount() const override;
    PhysicsShapeHandle CreateShape(PhysicsActorHandle actor, const PhysicsShapeDesc& desc) override;
    void ReleaseShape(PhysicsShapeHandle shape) override;
    PhysicsActorHandle GetShapeActor(PhysicsShapeHandle shape) const override;
    void* GetShapeUserData(PhysicsShapeHandle shape) const override;
    void SetShapeFlag(PhysicsShapeHandle shape, uint32_t flag, bool raised) override;
    uint32_t GetShapeFlags(PhysicsShapeHandle shape) const override;
    void SetShapeGroup(PhysicsShapeHandle shape, uint16_t group) override;
    uint16_t GetShapeGroup(PhysicsShapeHandle shape) const override;
    void SetShapeMaterial(PhysicsShapeHandle shape, uint16_t materialIndex) override;
    uint16_t GetShapeMaterial(PhysicsShapeHandle shape) const override;
    void SetShapeLocalPose(PhysicsShapeHandle shape, const PhysicsPose& pose) override;
    PhysicsPose GetShapeLocalPose(PhysicsShapeHandle shape) const override;
    void SetShapeGlobalPose(PhysicsShapeHandle shape, const PhysicsPose& pose) override;
    PhysicsBounds GetShapeWorldBounds(PhysicsShapeHandle shape) const override;
    void SetBoxDimensions(PhysicsShapeHandle shape, const Vector3f& halfExtents) override;
    void SetSphereRadius(PhysicsShapeHandle shape, float radius) override;
    void SetCapsuleRadius(PhysicsShapeHandle shape, float radius) override;
    void SetCapsuleHeight(PhysicsShapeHandle shape, float height) override;
    void UpdateHeightField(PhysicsShapeHandle shape, uint32_t firstRow, uint32_t firstColumn, uint32_t rows,
                           uint32_t columns, const std::vector<int16_t>& samples) override;
    bool RaycastShape(PhysicsShapeHandle shape, const Ray& ray, float maxDistance,
                      PhysicsRaycastHit& outHit) const override;
    bool CheckShapeOverlapSphere(PhysicsShapeHandle shape, const Vector3f& centre, float radius) const override;
    void SetWheel(PhysicsShapeHandle shape, const PhysicsWheelDesc& desc) override;
    PhysicsWheelDesc GetWheel(PhysicsShapeHandle shape) const override;
    bool GetWheelContact(PhysicsShapeHandle shape, PhysicsWheelContact& outContact) const override;
    float GetWheelAxleSpeed(PhysicsShapeHandle shape) const override;
    PhysicsJointHandle CreateJoint(PhysicsSceneHandle scene, const PhysicsJointDesc& desc) override;
    void ReleaseJoint(PhysicsJointHandle joint) override;
    uint32_t GetJointState(PhysicsJointHandle joint) const override;
    PhysicsJointDesc GetJointDesc(PhysicsJointHandle joint) const override;
    void SetJointDesc(PhysicsJointHandle joint, const PhysicsJointDesc& desc) override;
    void SetJointBreakable(PhysicsJointHandle joint, float maxForce, float maxTorque) override;
    void SetRevoluteLimits(PhysicsJointHandle joint, const PhysicsJointLimitPair& limits) override;
    void SetRevoluteSpring(PhysicsJointHandle joint, const PhysicsSpring& spring) override;
    void SetRevoluteMotor(PhysicsJointHandle joint, const PhysicsMotor& motor) override;
    uint32_t GetRevoluteFlags(PhysicsJointHandle joint) const override;
    void SetRevoluteFlags(PhysicsJointHandle joint, uint32_t flags) override;
    float GetRevoluteAngle(PhysicsJointHandle joint) const override;
    float GetRevoluteVelocity(PhysicsJointHandle joint) const override;
    void SetDrivePosition(PhysicsJointHandle joint, const Vector3f& position) override;
    void SetDriveOrientation(PhysicsJointHandle joint, const Quaternionf& orientation) override;
    void SetDriveLinearVelocity(PhysicsJointHandle joint, const Vector3f& velocity) override;
    void SetDriveAngularVelocity(PhysicsJointHandle joint, const Vector3f& velocity) override;
    PhysicsControllerHandle CreateController(PhysicsSceneHandle scene, const PhysicsControllerDesc& desc) override;
    void ReleaseController(PhysicsControllerHandle controller) override;
    PhysicsActorHandle GetControllerActor(PhysicsControllerHandle controller) const override;
    uint32_t MoveController(PhysicsControllerHandle controller, const Vector3f& displacement, uint32_t groupMask,
                            float minDistance) override;
    Vector3f GetControllerPosition(PhysicsControllerHandle controller) const override;
    Vector3f GetControllerFilteredPosition(PhysicsControllerHandle controller) const override;
    void SetControllerPosition(PhysicsControllerHandle controller, const Vector3f& position) override;
    void SetControllerStepOffset(PhysicsControllerHandle controller, float stepOffset) override;
    void SetControllerRadius(PhysicsControllerHandle controller, float radius) override;
    void SetControllerHeight(PhysicsControllerHandle controller, float height) override;
    void SetControllerCollision(PhysicsControllerHandle controller, bool collide) override;
    bool RaycastClosest(PhysicsSceneHandle scene, const Ray& ray, float maxDistance, uint32_t groupMask,
                        PhysicsRaycastHit& outHit) const override;
    bool RaycastAny(PhysicsSceneHandle scene, const Ray& ray, float maxDistance, uint32_t groupMask) const override;
    void RaycastAll(PhysicsSceneHandle scene, const Ray& ray, float maxDistance, uint32_t groupMask,
                    std::vector<PhysicsRaycastHit>& outHits) const override;
    void OverlapSphereShapes(PhysicsSceneHandle scene, const Vector3f& centre, float radius, uint32_t groupMask,
                             std::vector<PhysicsShapeHandle>& outShapes) const override;
    bool CheckOverlapSphere(PhysicsSceneHandle scene, const Vector3f& centre, float radius,
                            uint32_t groupMask) const override;
    bool CheckOverlapCapsule(PhysicsSceneHandle scene, const Vector3f& start, const Vector3f& end, float radius,
                             uint32_t groupMask) const override;

private:
    BulletScene* FindScene(PhysicsSceneHandle scene, const char* operation) const;
    BulletActor* FindActor(PhysicsActorHandle actor, const char* operation) const;
    BulletActor* FindBody(PhysicsActorHandle actor, const char* operation) const;
    BulletShape* FindShape(PhysicsShapeHandle shape, const char* operation) const;
    BulletJoint* FindJoint(PhysicsJointHandle joint, const char* operation) const;

    bool ResolveJointActors(BulletScene& scene, const PhysicsJointDesc& desc, std::array<BulletActor*, 2>& outActors,
                            const char* operation) const;
    void AttachJoint(BulletJoint& joint, const std::array<BulletActor*, 2>& actors);
    // Makes the joint's constraint anew from its descriptor.
    void BuildConstraint(BulletJoint& joint);
    void RemoveConstraint(BulletJoint& joint);
    // Changes the descriptor of a live joint; a simulating one takes it at once.
    void UpdateJoint(PhysicsJointHandle joint, const char* operation,
                     const std::function<void(PhysicsJointDesc&)>& change);
    // An actor going away leaves its joints broken.
    void BreakJointsOf(BulletActor& actor);
    // The joint frames sit on the centre of mass; they follow when it moves.
    void RebuildJointsOf(BulletActor& actor);
    // Motor impulses and the springs of distance joints, before a step.
    void PrepareJoints(BulletScene& scene, float timeStep);
    void CheckJointBreaks(BulletScene& scene);

    BulletController* FindController(PhysicsControllerHandle controller, const char* operation) const;
    // Which shapes stop the controller in a move over the groups of the mask.
    ControllerFilter MakeControllerFilter(const BulletController& controller, uint32_t groupMask) const;
    // Where the capsule at `position` ends once pushed out of the shapes
    // that stop it and overlap it.
    btVector3 PushControllerOut(const BulletController& controller, const ControllerFilter& filter,
                                btVector3 position) const;
    // The first solid shape the controller's capsule meets going from
    // `position` along the unit `direction` within `reach`; surfaces the
    // capsule only slides along are passed through.
    ControllerHit SweepController(const BulletController& controller, const ControllerFilter& filter,
                                  const btVector3& position, const btVector3& direction, float reach) const;
    // One try at a move: up by the rise and the step offset, across, then
    // down by what the step took up and the fall, and by up to `snap` more
    // onto ground it may stand on.
    ControllerMove TryControllerMove(BulletController& controller, const ControllerFilter& filter,
                                     const btVector3& sideways, float rise, float fall, float stepOffset, float snap);
    // Tells the controller's receiver what a pass met and pushes the body
    // hit when the receiver asks and `pushSpeed` is above 0. The receiver
    // may release the controller.
    void ReportControllerHit(BulletController& controller, const ControllerHit& hit, const btVector3& direction,
                             float length, float pushSpeed);
    // Whether the ground a move ended on may be stood on: the face under
    // the contact lies within the slope limit.
    bool IsWalkableGround(const BulletController& controller, const ControllerFilter& filter,
                          const ControllerHit& ground) const;
    // The wheels' rays and forces, before a step.
    void StepWheels(BulletScene& scene, float timeStep);
    // A touching wheel's suspension push on its body (and on the body it
    // stands on), kept in the frame for its contact record.
    void PushOnSpring(btRigidBody& body, WheelFrame& wheel, int touching, float timeStep);
    // Turns a wheel's axle by its motor and slows it by its brake, once a
    // step.
    void TurnAxle(WheelFrame& wheel, float timeStep);
    // One pass of a touching wheel's tires: the grip the slip left by the
    // passes before asks for, and on the first pass the contact record.
    void Grip(btRigidBody& body, WheelFrame& wheel, int touching, float timeStep, bool firstPass);
    // The nearest shape on a ray that is not of the owner actor nor a
    // trigger, among the groups the mask admits.
    bool CastSolidRay(const BulletActor& owner, const btVector3& from, const btVector3& direction, float limit,
                      uint32_t groupMask, PhysicsRaycastHit& outHit) const;
    PhysicsMeshHandle CreateMesh(CookingMemoryStream& stream, bool convex, const char* operation);
    bool AddShape(BulletActor& actor, const PhysicsShapeDesc& desc, PhysicsShapeHandle& outHandle);
    void RemoveShape(BulletShape& shape);
    void RebuildGeometry(BulletShape& shape);
    void PlaceShapeObjects(BulletActor& actor);
    // Bullet leaves a sleeping body asleep whatever changes around it. A
    // solid shape that appears, changes, moves or goes wakes its own body
    // and every body whose bounds meet its own; an actor that moves wakes
    // its body and the bodies about all its solid shapes.
    void WakeBodiesAround(const BulletShape& shape);
    void WakeBodiesAround(const BulletActor& actor);
    // The same about the cells of a height field that samples of the given
    // block shape, between two heights in samples.
    void WakeBodiesAroundCells(const BulletShape& shape, uint32_t firstRow, uint32_t firstColumn, uint32_t rows,
                               uint32_t columns, int16_t lowest, int16_t highest);
    void AttachShape(BulletShape& shape);
    void DetachShape(BulletShape& shape);
    bool ValidateShapeDesc(const PhysicsShapeDesc& desc, const char* operation) const;
    void ApplyMassProperties(BulletActor& actor);
    void RefreshCompoundChildren(BulletActor& actor);
    // Gives the body its one child itself or the compound; true when that
    // changed (the caller refilters the body then).
    bool UpdateBodyShape(BulletActor& actor);
    void UpdateBodyGravity(BulletActor& actor);
    // Bullet filters a pair once, when it starts: after a change of what may
    // collide the objects go out of the broadphase and back in.
    void ForgetShapePairs(BulletShape& shape);
    void RefilterActor(BulletActor& actor);
    void RefilterObject(BulletScene& scene, btCollisionObject& object);
    void DeliverReports(BulletScene& scene);

    std::map<uint32_t, std::unique_ptr<BulletScene>> m_Scenes;
    // Every call by handle looks these up and nothing walks them in order:
    // hashed, so a frame's thousands of look-ups stay cheap.
    std::unordered_map<uint32_t, std::unique_ptr<BulletActor>> m_Actors;
    std::unordered_map<uint32_t, std::unique_ptr<BulletShape>> m_Shapes;
    std::map<uint32_t, std::unique_ptr<BulletController>> m_Controllers;
    // Shapes share their mesh's record; it outlives a released handle.
    std::map<uint32_t, std::shared_ptr<BulletMesh>> m_Meshes;
    std::map<uint32_t, std::unique_ptr<BulletJoint>> m_Joints;
    // What a controller's capsule may overlap, found again in each pass of
    // a move: the list keeps its room, so a frame's moves allocate nothing.
    mutable std::vector<btCollisionObject*> m_NearObjects;
    uint32_t m_NextId = 1;
    float m_SkinWidth = 0.01f;
    float m_BounceThreshold = -2.0f;
    float m_SleepLinearVelocitySquared = 0.15f * 0.15f;
    float m_SleepAngularVelocitySquared = 0.14f * 0.14f;
    float m_MaxAngularVelocity = 7.0f;
};
