#pragma once

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

// Values exchanged with the rigid-body layer: typed handles, descriptors of
// scenes, actors, shapes and materials, and the records of hits and reports.
// The numbers of flags, modes and statuses are the rigid-body SDK's own, so
// the physics components hand them on unchanged.

template <class Tag> struct PhysicsHandle
{
    uint32_t id = 0;

    bool IsValid() const { return id != 0; }
    bool operator==(const PhysicsHandle&) const = default;
    auto operator<=>(const PhysicsHandle&) const = default;
};

using PhysicsSceneHandle = PhysicsHandle<struct PhysicsSceneTag>;
using PhysicsActorHandle = PhysicsHandle<struct PhysicsActorTag>;
using PhysicsShapeHandle = PhysicsHandle<struct PhysicsShapeTag>;
// A character controller: a capsule moved by sweeps.
using PhysicsControllerHandle = PhysicsHandle<struct PhysicsControllerTag>;
// A cooked triangle or convex mesh that shapes are made from.
using PhysicsMeshHandle = PhysicsHandle<struct PhysicsMeshTag>;

struct PhysicsPose
{
    Vector3f position;
    Quaternionf rotation;

    bool operator==(const PhysicsPose&) const = default;
};

inline constexpr PhysicsPose kIdentityPhysicsPose{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

// SDK parameters of the whole layer. The two sleep velocities are held
// squared and the bounce threshold negated, as the SDK keeps them.
enum class PhysicsParameter : uint8_t
{
    SkinWidth,
    BounceThreshold,
    DefaultSleepLinearVelocitySquared,
    DefaultSleepAngularVelocitySquared,
    MaxAngularVelocity,
};

// Actor-group pair flags: which contact reports a pair of actor groups gets.
enum PhysicsContactEvents : uint32_t
{
    kPhysicsNotifyOnStartTouch = 2,
    kPhysicsNotifyOnEndTouch = 4,
    kPhysicsNotifyOnTouch = 8,
};

// Shape-pair flag that keeps two shapes from colliding.
inline constexpr uint32_t kPhysicsIgnorePair = 1;

// Shape flags: a trigger reports the statuses whose bits it carries and never
// collides. The statuses of trigger reports use the same bits.
enum PhysicsShapeFlags : uint32_t
{
    kPhysicsTriggerOnEnter = 1,
    kPhysicsTriggerOnLeave = 2,
    kPhysicsTriggerOnStay = 4,
    kPhysicsTriggerEnable = 7,
};

enum PhysicsBodyFlags : uint32_t
{
    kPhysicsBodyDisableGravity = 1,
    kPhysicsBodyFrozenRotationX = 0x10,
    kPhysicsBodyFrozenRotationY = 0x20,
    kPhysicsBodyFrozenRotationZ = 0x40,
    kPhysicsBodyFrozenRotation = 0x70,
    kPhysicsBodyKinematic = 0x80,
};

enum PhysicsActorFlags : uint32_t
{
    kPhysicsActorDisableCollision = 1,
    kPhysicsActorForceConeFriction = 0x20,
};

enum class PhysicsForceMode : uint8_t
{
    Force = 0,
    Impulse = 1,
    VelocityChange = 2,
    SmoothImpulse = 3,
    SmoothVelocityChange = 4,
    Acceleration = 5,
};

// The mode of a pair of materials is the larger of the two.
enum class PhysicsCombineMode : uint8_t
{
    Average = 0,
    Min = 1,
    Multiply = 2,
    Max = 3,
};

inline constexpr uint32_t kPhysicsMaterialDisableFriction = 0x10;

struct PhysicsMaterialDesc
{
    float dynamicFriction = 0.0f;
    float staticFriction = 0.0f;
    float restitution = 0.0f;
    float dynamicFrictionV = 0.0f;
    float staticFrictionV = 0.0f;
    Vector3f dirOfAnisotropy{1.0f, 0.0f, 0.0f};
    uint32_t flags = 0;
    PhysicsCombineMode frictionCombineMode = PhysicsCombineMode::Average;
    PhysicsCombineMode restitutionCombineMode = PhysicsCombineMode::Average;

    bool operator==(const PhysicsMaterialDesc&) const = default;
};

enum class PhysicsShapeKind : uint8_t
{
    Box,
    Sphere,
    Capsule,
    Convex,
    TriangleMesh,
    HeightField,
    Wheel,
};

// A spring of joints and wheels: stiffness, damping and the position it
// pulls towards.
struct PhysicsSpring
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetValue = 0.0f;

    bool operator==(const PhysicsSpring&) const = default;
};

// A tire's grip against its slip speed (metres per second): the force rises
// from nothing to the extremum, falls to the asymptote and stays there, and
// is scaled by the stiffness. The defaults are the layer's own.
struct PhysicsTireFunction
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;

    bool operator==(const PhysicsTireFunction&) const = default;
};

// A wheel: a ray down its local -y axis from the shape's pose, as long as
// the suspension travel and the radius, that holds its body up on a spring
// and grips the ground along its local z (turned by the steer angle about
// y) and across it. The suspension spring pulls towards a compression of
// targetValue x travel and only ever pushes. Torques are newton metres, the
// steer angle radians.
struct PhysicsWheelDesc
{
    float radius = 1.0f;
    float suspensionTravel = 1.0f;
    PhysicsSpring suspension;
    float inverseWheelMass = 1.0f;
    uint32_t wheelFlags = 0;
    PhysicsTireFunction longitudinal;
    PhysicsTireFunction lateral;
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;

    bool operator==(const PhysicsWheelDesc&) const = default;
};

// Where a wheel touched the ground in the last step.
struct PhysicsWheelContact
{
    PhysicsShapeHandle shape;
    void* userData = nullptr;
    Vector3f point{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    // The wheel's rolling direction and the one across it, along the ground.
    Vector3f longitudinalDirection{0.0f, 0.0f, 0.0f};
    Vector3f lateralDirection{0.0f, 0.0f, 0.0f};
    // The suspension's push.
    float force = 0.0f;
    // Slip speeds: the tread's speed less the ground's along the rolling
    // direction, and the sideways speed over the ground.
    float longitudinalSlip = 0.0f;
    float lateralSlip = 0.0f;
};

// Heights of a grid: sample (row, column) stands at x = row * rowScale,
// z = column * columnScale, y = height * heightScale in the shape's frame.
// Samples are stored row after row. Each cell is two triangles, split
// along the diagonal from (row, column + 1) to (row + 1, column), or, with
// splitFromFirstCorner, from (row, column) to (row + 1, column + 1).
struct PhysicsHeightFieldDesc
{
    uint32_t rows = 0;
    uint32_t columns = 0;
    std::vector<int16_t> samples;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    bool splitFromFirstCorner = false;
};

struct PhysicsShapeDesc
{
    PhysicsShapeKind kind = PhysicsShapeKind::Box;
    Vector3f boxHalfExtents{0.5f, 0.5f, 0.5f};
    // Sphere and capsule radius.
    float radius = 0.5f;
    // Capsule: the distance between the centres of its caps, along local y.
    float height = 1.0f;
    // Convex and triangle mesh: a cooked mesh of that kind, or, without
    // one, the hull's points (convex) or the vertices with three indices per
    // triangle in `triangles` (triangle mesh). A triangle mesh on a body
    // collides as a moving mesh, one elsewhere as a static tree.
    PhysicsMeshHandle mesh;
    std::vector<Vector3f> points;
    std::vector<uint32_t> triangles;
    PhysicsHeightFieldDesc heightField;
    // Wheel: its settings (the radius among them). A wheel has no volume,
    // is never a trigger and meets nothing but through its ray.
    PhysicsWheelDesc wheel;
    // Relative to the actor; ignored for the shape of a descriptor whose
    // actor places it.
    PhysicsPose localPose = kIdentityPhysicsPose;
    uint32_t flags = 0;
    uint16_t materialIndex = 0;
    // Collision group, 0 to 31.
    uint16_t group = 0;
    void* userData = nullptr;
};

// The state of a body; also what GetBodyDesc saves of a live actor.
struct PhysicsBodyDesc
{
    float mass = 1.0f;
    Vector3f massSpaceInertia{1.0f, 1.0f, 1.0f};
    PhysicsPose massLocalPose = kIdentityPhysicsPose;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    Vector3f linearVelocity{0.0f, 0.0f, 0.0f};
    Vector3f angularVelocity{0.0f, 0.0f, 0.0f};
    uint32_t flags = 0;
    uint32_t solverIterationCount = 4;
    // Negative values take the SDK's parameters.
    float maxAngularVelocity = -1.0f;
    float sleepLinearVelocity = -1.0f;
    float sleepAngularVelocity = -1.0f;
};

// An actor without a body is static.
struct PhysicsActorDesc
{
    PhysicsPose globalPose = kIdentityPhysicsPose;
    bool hasBody = false;
    PhysicsBodyDesc body;
    std::vector<PhysicsShapeDesc> shapes;
    uint16_t group = 0;
    void* userData = nullptr;
};

struct PhysicsBounds
{
    Vector3f min;
    Vector3f max;
};

struct PhysicsRaycastHit
{
    PhysicsShapeHandle shape;
    void* userData = nullptr;
    Vector3f point{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    // The hit triangle of a mesh or height field, else 0; u and v weigh its
    // second and third corner.
    uint32_t faceIndex = 0;
    float distance = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

struct PhysicsContactPoint
{
    PhysicsShapeHandle shapeA;
    PhysicsShapeHandle shapeB;
    Vector3f point;
    // Points from actor B towards actor A.
    Vector3f normal;
    float separation;
};

// What a report's receiver reads of each of the report's actors.
struct PhysicsContactSide
{
    void* actorUserData = nullptr;
    // Invalid, with null user data, when the actor has no shape.
    PhysicsShapeHandle firstShape;
    void* firstShapeUserData = nullptr;
};

// One report of an actor pair after a step. An end of touch carries no
// points.
struct PhysicsContactReport
{
    PhysicsActorHandle actorA;
    PhysicsActorHandle actorB;
    uint32_t events = 0;
    // Summed forces on actor A over the step.
    Vector3f normalForce{0.0f, 0.0f, 0.0f};
    Vector3f frictionForce{0.0f, 0.0f, 0.0f};
    // Velocity of actor A minus that of actor B as the step began, before
    // the contact stopped them; an actor that is not dynamic stands still.
    Vector3f relativeVelocity{0.0f, 0.0f, 0.0f};
    std::vector<PhysicsContactPoint> points;
};

// Receives the reports of a scene's step, on the thread that steps it, from
// inside the step: a receiver only records them. Statuses are those of
// PhysicsShapeFlags.
class PhysicsReportReceiver
{
public:
    virtual ~PhysicsReportReceiver() = default;
    virtual void OnTrigger(PhysicsShapeHandle triggerShape, PhysicsShapeHandle otherShape, uint32_t status) = 0;
    virtual void OnContact(const PhysicsContactReport& report) = 0;
    // A joint broke with this impulse; answering true lets the layer release
    // it. Joints join the layer with the components that make them.
    virtual bool OnJointBreak(float breakingImpulse, void* jointUserData) = 0;
};

// Which passes of a controller's move met something.
enum PhysicsControllerCollisionFlags : uint32_t
{
    kPhysicsControllerCollisionSides = 1,
    kPhysicsControllerCollisionUp = 2,
    kPhysicsControllerCollisionDown = 4,
};

// What a controller does to a shape it ran into.
enum class PhysicsControllerAction : uint8_t
{
    None = 0,
    Push = 1,
};

// A shape a controller met while it moved.
struct PhysicsControllerShapeHit
{
    PhysicsControllerHandle controller;
    void* controllerUserData = nullptr;
    PhysicsShapeHandle shape;
    void* shapeUserData = nullptr;
    Vector3f point{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    // The motion of the pass that met it: unit direction and length.
    Vector3f direction{0.0f, 0.0f, 0.0f};
    float length = 0.0f;
};

// Hears the shapes a controller meets, from inside MoveController, on the
// thread that moves it. The receiver may change the scene (move or release
// shapes, other controllers or this one's own settings) but not release the
// moving controller.
class PhysicsControllerHitReceiver
{
public:
    virtual ~PhysicsControllerHitReceiver() = default;
    virtual PhysicsControllerAction OnShapeHit(const PhysicsControllerShapeHit& hit) = 0;
};

// An upright capsule. Its actor is kinematic and holds one capsule shape
// with the group and user data given here.
struct PhysicsControllerDesc
{
    // The capsule's centre.
    Vector3f position{0.0f, 0.0f, 0.0f};
    float radius = 0.5f;
    // Between the centres of the caps.
    float height = 1.0f;
    // The cosine of the steepest slope it walks up.
    float slopeLimit = 0.707f;
    // The gap it keeps from what it touches.
    float skinWidth = 0.1f;
    // The highest step it climbs.
    float stepOffset = 0.5f;
    uint32_t interactionFlag = 0;
    uint16_t group = 0;
    void* userData = nullptr;
    // Borrowed; null hears nothing.
    PhysicsControllerHitReceiver* hitReceiver = nullptr;
};
