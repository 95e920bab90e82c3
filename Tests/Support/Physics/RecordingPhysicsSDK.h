/*
 * Lets tests drive code written against PhysicsSDK and check what it asked for, with no physics
 * library behind it. Handles stand for ids in maps kept per kind of object, which setters write
 * and getters read, so a value set in one call can come back in a later one. Answers that a
 * simulation would compute wait in queues instead: a test fills them first, and the next matching
 * query, controller move or step uses them up. The call log and the query queues are mutable
 * because const methods record lines and consume answers too.
 */
#pragma once

#include "Backends/Physics/PhysicsSDK.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

// The rigid-body layer without a simulation: every call, getters included,
// is appended to a call list as one line with its arguments
// ("SetGravity scene 1 (0, -9.81, 0)"), and the state callers read back
// (scenes, actors, shapes, materials, poses, flags, parameters) is kept as
// it was set. Queries answer what a test queued for them, and a step hands
// the queued reports to the scene's receiver. Poses do not move on their own.
class RecordingPhysicsSDK final : public PhysicsSDK
{
public:
    // Refers to the live log, not a copy. Another SDK call, even a const getter, appends to it and
    // can invalidate iterators and element references, so copy the lines before making calls while
    // walking through them.
    const std::vector<std::string>& GetCalls() const { return m_Calls; }
    // The call list, one line each, every line ended by a line feed.
    std::string GetCallText() const;
    // Empties the log alone. Scenes, actors, joints, queued answers and the id counter stay, so a
    // test can build its world, clear the setup lines and then check just the calls that follow.
    void ClearCalls() { m_Calls.clear(); }
    // Some operation names begin alike: "GetWheel" also starts "GetWheelContact" and
    // "GetWheelAxleSpeed". A prefix that runs on into the argument text tells them apart.
    int CountCalls(const std::string& prefix) const;

    // Answers of the next queries: a queued hit answers one closest or any
    // ray cast, and every queued hit one RaycastAll; queued shapes answer
    // the next overlap query.
    void QueueRaycastHit(const PhysicsRaycastHit& hit) { m_QueuedHits.push_back(hit); }
    // The queue stores no scene and no query shape, so the shapes go to whichever overlap query
    // comes next. Queue them right before the call under test, or an earlier query may use them
    // up.
    void QueueOverlapShape(PhysicsShapeHandle shape) { m_QueuedOverlaps.push_back(shape); }
    // What every wheel answers as its axle speed from now on.
    void SetWheelAxleSpeedAnswer(float radiansPerSecond) { m_WheelAxleSpeed = radiansPerSecond; }
    // The next controller move: its collision flags, and the hits its
    // receiver hears first (the move then adds the displacement to the
    // position).
    void QueueControllerMove(uint32_t flags, std::vector<PhysicsControllerShapeHit> hits = {})
    {
        // The hits arrive by value and are moved into the queue, so a caller passing a temporary
        // pays for no copy. The entry names no controller: with several controllers, the order of
        // their moves decides which one gets it.
        m_QueuedMoves.push_back({flags, std::move(hits)});
    }
    // Reports the next Simulate of the scene delivers, in this order after
    // the queued triggers.
    void QueueTrigger(PhysicsSceneHandle scene, PhysicsShapeHandle trigger, PhysicsShapeHandle other, uint32_t status);
    // Contacts lie in a list apart from the triggers, so queueing order counts only within one
    // kind. A contact queued first and a trigger queued second are still heard as trigger, then
    // contact.
    void QueueContact(PhysicsSceneHandle scene, const PhysicsContactReport& report);
    // The next Simulate of the joint's scene breaks it after the contacts,
    // releasing it when the receiver answers true.
    void QueueJointBreak(PhysicsJointHandle joint, float impulse);
    // A live joint's descriptor as the last call left it, without a call
    // line; null for a joint that does not exist.
    const PhysicsJointDesc* PeekJointDesc(PhysicsJointHandle joint) const;
    // Not part of the PhysicsSDK interface. It lets a test move a joint out of
    // kPhysicsJointSimulating, the state a joint record starts in, since no simulation is there to
    // do it.
    void SetJointState(PhysicsJointHandle joint, uint32_t state);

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
    // Takes no scene, although the flags are stored per scene. In the records the way there is
    // from the shape to its actor id and from that actor to its scene id, so both links must be
    // intact when pair flags are set or read.
    void SetShapePairFlags(PhysicsShapeHandle shape0, PhysicsShapeHandle shape1, uint32_t flags) override;
    uint32_t GetShapePairFlags(PhysicsShapeHandle shape0, PhysicsShapeHandle shape1) const override;
    void SetReportReceiver(PhysicsSceneHandle scene, PhysicsReportReceiver* receiver) override;
    // Delivers triggers, then contacts, then joint breaks. The reports are the only thing a step
    // produces: a body with a velocity stays where its pose was last set, whatever timeStep is
    // passed.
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
    // Returned by value, so a caller can release shapes while looping over the result without
    // disturbing the loop.
    std::vector<PhysicsShapeHandle> GetActorShapes(PhysicsActorHandle actor) const override;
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
    // Counts live meshes only, so comparing it before and after a piece of work shows a mesh that
    // was created and not released.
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
    // One value serves every wheel, so two wheels cannot be given different speeds at the same
    // moment. Until a test sets it, the stored value is 0.
    float GetWheelAxleSpeed(PhysicsShapeHandle shape) const override;
    PhysicsJointHandle CreateJoint(PhysicsSceneHandle scene, const PhysicsJointDesc& desc) override;
    void ReleaseJoint(PhysicsJointHandle joint) override;
    uint32_t GetJointState(PhysicsJointHandle joint) const override;
    // Leaves a call line, which PeekJointDesc does not. A test that inspects a joint in the middle
    // of a sequence it compares line by line should peek instead.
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
    // Unlike the scene queries this is not const, as it changes the controller's position. The
    // displacement is applied in full: from (1, 0, 0) a move by (0, 0, 2) ends at (1, 0, 2) even
    // when the queued flags report a collision.
    uint32_t MoveController(PhysicsControllerHandle controller, const Vector3f& displacement, uint32_t groupMask,
                            float minDistance) override;
    Vector3f GetControllerPosition(PhysicsControllerHandle controller) const override;
    Vector3f GetControllerFilteredPosition(PhysicsControllerHandle controller) const override;
    void SetControllerPosition(PhysicsControllerHandle controller, const Vector3f& position) override;
    void SetControllerStepOffset(PhysicsControllerHandle controller, float stepOffset) override;
    void SetControllerRadius(PhysicsControllerHandle controller, float radius) override;
    void SetControllerHeight(PhysicsControllerHandle controller, float height) override;
    void SetControllerCollision(PhysicsControllerHandle controller, bool collide) override;
    // Uses up one queued hit although it is const, so asking twice is not the same as asking once.
    // With three hits queued, one RaycastClosest takes a single hit and a RaycastAll after it gets
    // the two that are left.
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
    struct Shape
    {
        PhysicsShapeDesc desc;
        // Id of the owning actor. 0 means no actor, since the id counter starts at 1.
        uint32_t actor = 0;
    };
    struct Actor
    {
        PhysicsActorDesc desc;
        uint32_t scene = 0;
        // Kept beside the descriptor, not in it: code that reads desc alone does not see flags
        // raised later through this field.
        uint32_t actorFlags = 0;
        // Ids of the actor's shapes, the other half of Shape::actor. The two must agree, so adding
        // or releasing a shape has to update both sides, or one of them names a shape that is
        // gone.
        std::vector<uint32_t> shapes;
    };
    struct Joint
    {
        PhysicsJointDesc desc;
        uint32_t scene = 0;
        // A new joint counts as simulating at once, with no step needed first.
        uint32_t state = kPhysicsJointSimulating;
    };
    struct Scene
    {
        // A scene record starts without gravity; a test that expects some has to see it set.
        Vector3f gravity{0.0f, 0.0f, 0.0f};
        // The map compares pairs in order, so (1, 2) and (2, 1) are different keys. Code that
        // writes and code that reads must put the two groups in the same order for the setting to
        // hold both ways. The same goes for the two maps below.
        std::map<std::pair<uint16_t, uint16_t>, uint32_t> actorGroupPairFlags;
        // A pair that was never set has no entry, which is not the same as false. Looking it up
        // with operator[] would insert false, so a plain read should use find.
        std::map<std::pair<uint16_t, uint16_t>, bool> groupCollision;
        // Keyed by 32-bit shape ids, where the maps above use 16-bit group numbers.
        std::map<std::pair<uint32_t, uint32_t>, uint32_t> shapePairFlags;
        // Indices belong to one scene: index 1 may name different materials in two scenes. A map
        // lets an index be released without renumbering the others, which shapes may still refer
        // to.
        std::map<uint16_t, PhysicsMaterialDesc> materials;
        // A plain pointer, null until one is set. Whoever sets it must keep the receiver alive for
        // as long as the scene may step, or replace it before destroying it.
        PhysicsReportReceiver* receiver = nullptr;
        std::vector<uint32_t> actors;
        struct QueuedTrigger
        {
            PhysicsShapeHandle trigger;
            PhysicsShapeHandle other;
            uint32_t status;
        };
        std::vector<QueuedTrigger> triggers;
        std::vector<PhysicsContactReport> contacts;
        // Joint id and the impulse to report. An id is kept instead of a pointer, so a joint
        // released before the step leaves no dangling pointer here.
        std::vector<std::pair<uint32_t, float>> jointBreaks;
    };

    void Record(std::string line) const;
    // The Find methods are const yet hand out writable records, which the mutable maps allow
    // without a cast. Getters and setters can so share one lookup; a const getter must take care
    // not to write through the result.
    Scene* FindScene(PhysicsSceneHandle scene) const;
    Actor* FindActor(PhysicsActorHandle actor) const;
    Shape* FindShape(PhysicsShapeHandle shape) const;
    Joint* FindJoint(PhysicsJointHandle joint) const;
    bool AcceptsJointActors(uint32_t scene, const PhysicsJointDesc& desc) const;
    void RecordJointDesc(const char* operation, uint32_t joint, const PhysicsJointDesc& desc);
    uint32_t AddShape(uint32_t actor, const PhysicsShapeDesc& desc);
    // Shared by the triangle and convex creators, which differ in the convex flag and in the
    // operation name given for the call line.
    PhysicsMeshHandle CreateMesh(CookingMemoryStream& stream, bool convex, const char* operation);
    // Const because the ray casts that consume hits are const; the mutable queue still lets it
    // remove one.
    bool TakeHit(PhysicsRaycastHit& outHit) const;

    mutable std::vector<std::string> m_Calls;
    mutable std::deque<PhysicsRaycastHit> m_QueuedHits;
    mutable std::vector<PhysicsShapeHandle> m_QueuedOverlaps;
    float m_WheelAxleSpeed = 0.0f;
    // A std::map does not move its entries, so a pointer to one record stays valid while others
    // are added or erased. It dies with its own record, which matters where a receiver's answer
    // can release a joint during a step.
    mutable std::map<uint32_t, Scene> m_Scenes;
    mutable std::map<uint32_t, Actor> m_Actors;
    mutable std::map<uint32_t, Shape> m_Shapes;
    mutable std::map<uint32_t, Joint> m_Joints;
    struct Controller
    {
        PhysicsControllerDesc desc;
        // A handle, not a copy, so the actor's own state is found through the actor map and is not
        // duplicated here.
        PhysicsActorHandle actor;
    };
    struct QueuedMove
    {
        uint32_t flags;
        std::vector<PhysicsControllerShapeHit> hits;
    };
    std::map<uint32_t, Controller> m_Controllers;
    // Need not be mutable, as the controller move that consumes an entry is not const.
    std::deque<QueuedMove> m_QueuedMoves;
    // Live meshes: whether each is convex.
    std::map<uint32_t, bool> m_Meshes;
    // Held once for the whole SDK, not per scene, so a parameter set for one scene's sake is seen
    // by all.
    std::map<PhysicsParameter, float> m_Parameters;
    // The single counter for the maps above, so numbering is not per kind: if a scene takes 1, the
    // next object gets 2 whatever it is. Ids appear in call lines, so creating objects in another
    // order changes the expected text.
    uint32_t m_NextId = 1;
};
