#pragma once

// The Bullet side of the rigid-body layer: what each handle stands for. Only
// the layer's own sources include this header.

#include "Backends/Physics/PhysicsJointTypes.h"
#include "Backends/Physics/PhysicsTypes.h"

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

static_assert(std::is_same_v<btScalar, float>, "the rigid-body layer needs Bullet built with single precision");

struct BulletActor;
struct BulletJoint;
struct BulletScene;

// What a Bullet collision object's user index says it is.
enum BulletObjectKind : int
{
    kBulletActorBody = 1,
    kBulletShapeObject = 2,
};

// A cooked mesh: its data, and for triangles the tree every static shape of
// the mesh shares.
struct BulletMesh
{
    uint32_t id = 0;
    bool convex = false;
    std::vector<Vector3f> points;
    std::vector<int> triangles;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    std::unique_ptr<btBvhTriangleMeshShape> tree;
    // The tree's internal edges, made when a static shape first uses it.
    std::unique_ptr<btTriangleInfoMap> edgeInfo;
};

// A wheel's settings and what its last step left.
struct BulletWheel
{
    PhysicsWheelDesc desc;
    float axleSpeed = 0.0f;
    bool touching = false;
    PhysicsWheelContact contact;
};

struct BulletShape
{
    // What the contact passes read of every touching shape each step, kept
    // together at the front so a shape costs them one cache line.
    uint32_t id = 0;
    PhysicsShapeKind kind = PhysicsShapeKind::Box;
    BulletActor* actor = nullptr;
    uint32_t flags = 0;
    uint16_t materialIndex = 0;
    uint16_t group = 0;
    void* userData = nullptr;

    Vector3f boxHalfExtents{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    float height = 0.0f;
    // Copies Bullet reads through pointers for the shape's whole life.
    std::vector<Vector3f> points;
    std::vector<int> triangles;
    PhysicsHeightFieldDesc heightField;
    BulletWheel wheel;
    // Bullet's samples: the heights transposed into its row order.
    std::vector<int16_t> bulletSamples;
    int16_t heightRangeMin = 0;
    int16_t heightRangeMax = 0;
    std::unique_ptr<btTriangleIndexVertexArray> meshData;
    // The internal edges of a mesh of the shape's own, or of a height field:
    // a field's are filled a block of cells at a time, and these are the
    // blocks filled (BulletInternalEdges.h).
    std::unique_ptr<btTriangleInfoMap> edgeInfo;
    std::vector<bool> edgeBlocksMade;
    // The cooked mesh the shape was made from, if any.
    std::shared_ptr<BulletMesh> mesh;
    std::unique_ptr<btCollisionShape> collisionShape;
    // From the shape's frame to where Bullet puts the geometry's origin
    // (Bullet centres a height field on its bounds).
    btTransform geometryOffset = btTransform::getIdentity();
    PhysicsPose localPose = kIdentityPhysicsPose;
    // A solid shape of a body is a child of the body's compound; every other
    // shape (static or trigger) is a collision object of its own.
    int childIndex = -1;
    std::unique_ptr<btCollisionObject> object;

    // Wheels are never triggers, whatever their flags say.
    bool IsTrigger() const { return kind != PhysicsShapeKind::Wheel && (flags & kPhysicsTriggerEnable) != 0; }
    const std::vector<Vector3f>& Points() const { return mesh != nullptr ? mesh->points : points; }
    const std::vector<int>& Triangles() const { return mesh != nullptr ? mesh->triangles : triangles; }
};

struct BulletActor
{
    // What the pair filter and the contact passes read of every touching
    // actor each step, kept together at the front so an actor costs them
    // one cache line.
    uint32_t id = 0;
    uint16_t group = 0;
    uint32_t actorFlags = 0;
    uint32_t bodyFlags = 0;
    BulletScene* scene = nullptr;
    void* userData = nullptr;
    // Dynamic actors only.
    std::unique_ptr<btRigidBody> body;
    // The shape the body collides with when that is its one solid shape
    // itself rather than the compound (see UsesCompound); kept with the
    // body's collision shape so contacts find it without reading Bullet's.
    BulletShape* solidShape = nullptr;
    // The linear velocity as the last step began, for contact reports.
    btVector3 velocityBeforeStep{0.0f, 0.0f, 0.0f};

    // What the step's own passes over the bodies read, next to the above:
    // they need neither the shapes nor the compound of a body that has no
    // trigger and no wheel.
    uint32_t solverIterationCount = 4;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float maxAngularVelocity = -1.0f;
    // Shapes that are collision objects of their own (a body's triggers,
    // every shape of a static actor), and wheels.
    uint16_t shapeObjectCount = 0;
    uint16_t wheelCount = 0;

    // Dynamic actors only; the compound is the body's shape only when
    // UsesCompound says so.
    std::unique_ptr<btCompoundShape> compound;
    // Shapes in the order GetActorShapes gives them.
    std::vector<BulletShape*> shapes;
    // Static actors only: their pose (a body's pose lives in the body).
    PhysicsPose staticPose = kIdentityPhysicsPose;
    // Joints that hold this actor.
    std::vector<BulletJoint*> joints;

    // Dynamic actors only: the centre-of-mass frame in the actor's frame. Bullet's body transform
    // is the centre of mass: actor pose = body transform x inverse(this).
    btTransform massLocal = btTransform::getIdentity();
    float mass = 1.0f;
    btVector3 inertia{1.0f, 1.0f, 1.0f};
    float sleepLinearVelocity = -1.0f;
    float sleepAngularVelocity = -1.0f;
    // Where the body came to rest, while it counts towards sleep
    // (BulletSleep.h).
    bool resting = false;
    btTransform restingPose = btTransform::getIdentity();

    bool IsDynamic() const { return body != nullptr; }
    // A body of one solid shape sitting on its centre of mass collides with
    // that shape itself: Bullet's compound pairs cost twice as much.
    bool UsesCompound() const { return body != nullptr && solidShape == nullptr; }
    bool IsKinematic() const { return (bodyFlags & kPhysicsBodyKinematic) != 0; }
};

// A character controller: where its capsule is, and the kinematic actor
// that stands there for every other query and contact.
struct BulletController
{
    uint32_t id = 0;
    BulletScene* scene = nullptr;
    PhysicsControllerDesc desc;
    PhysicsActorHandle actor;
    PhysicsShapeHandle shape;
    bool collide = true;
    // Its last move ended on the ground.
    bool grounded = false;
    // Released from inside its own move: the record goes when the move ends.
    bool moving = false;
    bool released = false;
};

// What a controller's capsule met first along one straight sweep: how far
// along, the shape, and the point and normal there (the normal points back
// at the capsule).
struct ControllerHit
{
    bool found = false;
    float distance = 0.0f;
    btVector3 normal{0.0f, 0.0f, 0.0f};
    btVector3 point{0.0f, 0.0f, 0.0f};
    uint32_t shape = 0;
};

// Which shapes stop a controller: solid ones of the groups its move and its
// own group take, and not those of its own actor or of controllers it does
// not collide with.
struct ControllerFilter
{
    bool Blocks(const BulletShape& shape) const;

    const BulletScene* scene = nullptr;
    uint32_t ownActor = 0;
    uint16_t ownGroup = 0;
    uint32_t groupMask = 0;
    std::vector<uint32_t> ignoredActors;
};

// Where one try at a controller's move left the capsule, the passes that met
// something, and the ground it ended on.
struct ControllerMove
{
    btVector3 position{0.0f, 0.0f, 0.0f};
    uint32_t flags = 0;
    ControllerHit ground;
};

struct BulletJoint
{
    uint32_t id = 0;
    BulletScene* scene = nullptr;
    PhysicsJointDesc desc;
    uint32_t state = kPhysicsJointSimulating;
    // Null for the world.
    std::array<BulletActor*, 2> actors{};
    // Null while broken.
    std::unique_ptr<btTypedConstraint> constraint;
    // What the solver applied in the last step, for the break limits.
    btJointFeedback feedback;
};

struct BulletContactKey
{
    uint32_t actorA;
    uint32_t actorB;
    auto operator<=>(const BulletContactKey&) const = default;
};

struct BulletScene
{
    uint32_t id = 0;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    Vector3f gravity{0.0f, 0.0f, 0.0f};
    std::map<std::pair<uint16_t, uint16_t>, uint32_t> actorGroupPairFlags;
    // Bit j of entry i: groups i and j collide.
    std::array<uint32_t, 32> groupCollision{};
    std::set<std::pair<uint32_t, uint32_t>> ignoredShapePairs;
    std::vector<std::pair<bool, PhysicsMaterialDesc>> materials;
    // Bullet gives each contact point it makes the product of its two
    // objects' frictions and of their restitutions. When the default
    // material combined with itself is such a product of one value with
    // itself, and its static friction is its dynamic one, every object of
    // the scene carries that value: while every shape that meets others
    // wears the default, Bullet's points then already hold what the
    // materials pass would write.
    bool objectsCarryDefaultMaterial = false;
    float objectFriction = 0.5f;
    float objectRestitution = 0.0f;
    // Set when a material, a shape's material or the shapes in the world
    // change: points made before may carry old values, and which materials
    // the shapes wear is looked at again, when the next step combines every
    // point.
    bool materialsChanged = true;
    bool shapesWearOtherMaterials = true;
    PhysicsReportReceiver* receiver = nullptr;
    std::map<uint32_t, BulletActor*> actors;
    // The height fields among the static shapes, which keep bodies on top
    // (BulletHeightFields.h).
    std::vector<BulletShape*> heightFields;
    // The dynamic actors among them, for the passes every step makes over
    // the bodies. Handles only grow and a release keeps the others' order,
    // so this is in handle order too: vehicles push each other in the same
    // order as before.
    std::vector<BulletActor*> bodies;
    std::map<uint32_t, BulletJoint*> joints;
    // What touched after the previous step, sorted.
    std::vector<BulletContactKey> touchingPairs;
    std::vector<std::pair<uint32_t, uint32_t>> triggerPairs;
    float lastTimeStep = 0.0f;

    uint32_t PairFlags(uint16_t a, uint16_t b) const
    {
        const auto found = actorGroupPairFlags.find(std::minmax(a, b));
        return found != actorGroupPairFlags.end() ? found->second : 0;
    }

    bool GroupsCollide(uint16_t a, uint16_t b) const
    {
        return a < 32 && b < 32 && (groupCollision[a] & (1u << b)) != 0;
    }
};

inline btVector3 ToBullet(const Vector3f& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBullet(const Quaternionf& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline btTransform ToBullet(const PhysicsPose& pose)
{
    return btTransform(ToBullet(pose.rotation), ToBullet(pose.position));
}
inline Vector3f FromBullet(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}
inline Quaternionf FromBullet(const btQuaternion& q)
{
    return {q.x(), q.y(), q.z(), q.w()};
}
inline PhysicsPose FromBullet(const btTransform& t)
{
    return {FromBullet(t.getOrigin()), FromBullet(t.getRotation())};
}

// Where an actor is: a body's transform is its centre of mass.
inline btTransform ActorTransform(const BulletActor& actor)
{
    return actor.body != nullptr ? actor.body->getWorldTransform() * actor.massLocal.inverse()
                                 : ToBullet(actor.staticPose);
}
// A compound child's transform, relative to the body's centre of mass.
inline btTransform ChildTransform(const BulletShape& shape)
{
    return shape.actor->massLocal.inverse() * ToBullet(shape.localPose) * shape.geometryOffset;
}
// Where Bullet's geometry of a shape is in the world.
inline btTransform ShapeGeometryTransform(const BulletShape& shape)
{
    return ActorTransform(*shape.actor) * ToBullet(shape.localPose) * shape.geometryOffset;
}
