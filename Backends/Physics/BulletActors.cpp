/*
 * Creates, places, weighs, drives and releases the actors of BulletPhysicsSDK. A public call turns
 * a handle into a BulletActor record, checks its input, changes the record and, where Bullet must
 * know, passes the change to the actor's btRigidBody. Static actors have no body and keep a plain
 * pose. The record holds values as given, and ApplyMassProperties derives Bullet's mass, flags,
 * thresholds and gravity from them. Bullet places a body at its centre of mass, so a body's
 * transform is the actor's pose times massLocal, and a change of massLocal must also re-express
 * the compound's children.
 */
#include "Backends/Physics/BulletPhysicsSDK.h"

#include "Backends/Physics/BulletContacts.h"
#include "Backends/Physics/BulletRecords.h"
#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
// Mass may be zero but not negative. The sleep speeds and the maximum angular velocity may be
// negative, which selects the SDK's defaults. Flags and the iteration count are not checked here.
bool IsValidBodyDesc(const PhysicsBodyDesc& body)
{
    return IsFiniteValue(body.mass) && body.mass >= 0.0f && IsFiniteValue(body.massSpaceInertia) &&
           IsValidPose(body.massLocalPose) && IsFiniteValue(body.linearDamping) && IsFiniteValue(body.angularDamping) &&
           IsFiniteValue(body.linearVelocity) && IsFiniteValue(body.angularVelocity) &&
           IsFiniteValue(body.maxAngularVelocity) && IsFiniteValue(body.sleepLinearVelocity) &&
           IsFiniteValue(body.sleepAngularVelocity);
}

// Volume of the geometry that gives a shape its mass; meshes and height
// fields have none.
float ShapeVolume(const BulletShape& shape)
{
    constexpr float kPi = 3.14159265f;
    switch (shape.kind)
    {
    case PhysicsShapeKind::Box:
        // Half extents are doubled on three axes, hence the 8: halves of 1, 2 and 3 make a 2 x 4 x
        // 6 box of volume 48.
        return 8.0f * shape.boxHalfExtents.x * shape.boxHalfExtents.y * shape.boxHalfExtents.z;
    case PhysicsShapeKind::Sphere:
        return 4.0f / 3.0f * kPi * shape.radius * shape.radius * shape.radius;
    case PhysicsShapeKind::Capsule:
        // The height is that of the cylinder between the caps, and the two caps together make one
        // sphere. Radius 1 and height 2 give pi * (2 + 4/3), about 10.47.
        return kPi * shape.radius * shape.radius * (shape.height + 4.0f / 3.0f * shape.radius);
    case PhysicsShapeKind::Convex:
    case PhysicsShapeKind::TriangleMesh:
    {
        // The hull's (or the mesh's) bounding box stands in for it.
        btVector3 min, max;
        // The identity transform gives bounds in the geometry's own frame, so the volume does not
        // change as the actor turns.
        shape.collisionShape->getAabb(btTransform::getIdentity(), min, max);
        const btVector3 size = max - min;
        return size.x() * size.y() * size.z();
    }
    // Zero volume makes UpdateMassFromShapes leave the shape out.
    case PhysicsShapeKind::HeightField:
    case PhysicsShapeKind::Wheel:
        break;
    }
    return 0.0f;
}
} // namespace

// All checks come before the first change, so a refused description leaves no half-built actor
// behind and returns an empty handle. After that the order matters: the body is built, the actor
// is registered, the shapes are added, and the mass comes last because it may depend on the
// shapes.
PhysicsActorHandle BulletPhysicsSDK::CreateActor(PhysicsSceneHandle sceneHandle, const PhysicsActorDesc& desc)
{
    BulletScene* scene = FindScene(sceneHandle, "CreateActor");
    if (scene == nullptr)
    {
        return {};
    }
    if (!IsValidPose(desc.globalPose) || (desc.hasBody && !IsValidBodyDesc(desc.body)))
    {
        ReportInvalidPhysicsParameter("CreateActor");
        return {};
    }
    for (const PhysicsShapeDesc& shape : desc.shapes)
    {
        if (!ValidateShapeDesc(shape, "CreateActor"))
        {
            return {};
        }
    }
    auto owned = std::make_unique<BulletActor>();
    BulletActor& actor = *owned;
    actor.id = m_NextId++;
    actor.scene = scene;
    actor.userData = desc.userData;
    actor.group = desc.group;
    if (desc.hasBody)
    {
        const PhysicsBodyDesc& body = desc.body;
        // The compound starts empty and is only reserved for the shapes, which AddShape brings in
        // below.
        actor.compound = std::make_unique<btCompoundShape>(true, int(desc.shapes.size()));
        actor.massLocal = ToBullet(body.massLocalPose);
        actor.mass = body.mass;
        actor.inertia = ToBullet(body.massSpaceInertia);
        actor.bodyFlags = body.flags;
        actor.linearDamping = body.linearDamping;
        actor.angularDamping = body.angularDamping;
        actor.maxAngularVelocity = body.maxAngularVelocity;
        actor.sleepLinearVelocity = body.sleepLinearVelocity;
        actor.sleepAngularVelocity = body.sleepAngularVelocity;
        // A count of 0 becomes 1, as it does in SetSolverIterationCount.
        actor.solverIterationCount = std::max(1u, body.solverIterationCount);
        // The null argument is the motion state: without one, the body's world transform is the
        // single place its pose is read from and written to.
        btRigidBody::btRigidBodyConstructionInfo info(actor.mass, nullptr, actor.compound.get(), actor.inertia);
        // Damping is the layer's own (see Simulate).
        info.m_linearDamping = 0.0f;
        info.m_angularDamping = 0.0f;
        actor.body = std::make_unique<btRigidBody>(info);
        // The way back from a Bullet object to its record. The index marks the object as an
        // actor's body, which BodyWaker tests before waking it.
        actor.body->setUserPointer(&actor);
        actor.body->setUserIndex(kBulletActorBody);
        ApplyObjectMaterial(*scene, *actor.body);
        // Keeps Bullet from giving the body the world's gravity when it is added;
        // UpdateBodyGravity sets it for each body instead, so that a flag can switch it off.
        actor.body->setFlags(actor.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        // The body's frame sits at the centre of mass. An unrotated actor at (10, 0, 0) with its
        // centre at (0, 1, 0) has its body at (10, 1, 0).
        const btTransform transform = ToBullet(desc.globalPose) * actor.massLocal;
        actor.body->setWorldTransform(transform);
        actor.body->setInterpolationWorldTransform(transform);
        actor.body->setLinearVelocity(ToBullet(body.linearVelocity));
        actor.body->setAngularVelocity(ToBullet(body.angularVelocity));
        // With these masks the group test itself turns no pair away.
        scene->world->addRigidBody(actor.body.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
    }
    else
    {
        actor.staticPose = desc.globalPose;
    }
    // This map owns the actor; the scene's containers and the body's user pointer hold plain
    // pointers, which stay valid because moving the unique_ptr does not move the actor.
    m_Actors.emplace(actor.id, std::move(owned));
    scene->actors.emplace(actor.id, &actor);
    if (actor.IsDynamic())
    {
        scene->bodies.push_back(&actor);
    }
    for (const PhysicsShapeDesc& shape : desc.shapes)
    {
        PhysicsShapeHandle ignored;
        // The new handle is not needed here: callers can read the shapes back through
        // GetActorShapes.
        AddShape(actor, shape, ignored);
    }
    if (actor.IsDynamic())
    {
        // A body given no inertia takes its mass properties from its shapes.
        const Vector3f& inertia = desc.body.massSpaceInertia;
        // Only an inertia of exactly zero on all three axes asks for this. The total mass is the
        // description's, and the computed centre of mass replaces massLocalPose. When no shape has
        // volume, or the mass is zero, the call changes nothing and the given values stand.
        if (inertia.x == 0.0f && inertia.y == 0.0f && inertia.z == 0.0f && !desc.shapes.empty())
        {
            UpdateMassFromShapes(PhysicsActorHandle{actor.id}, 0.0f, desc.body.mass);
        }
        // Needed even after UpdateMassFromShapes, which returns without applying anything when it
        // finds no mass to spread.
        ApplyMassProperties(actor);
    }
    return PhysicsActorHandle{actor.id};
}

// Takes the actor apart from the outside in: joints, shapes, body, the scene's lists, and the
// record itself last. Every earlier step still reads the record or its body.
void BulletPhysicsSDK::ReleaseActor(PhysicsActorHandle actorHandle)
{
    BulletActor* actor = FindActor(actorHandle, "ReleaseActor");
    if (actor == nullptr)
    {
        return;
    }
    BreakJointsOf(*actor);
    // The loop ends because RemoveShape takes the shape out of this list; going from the back
    // leaves the others in place.
    while (!actor->shapes.empty())
    {
        RemoveShape(*actor->shapes.back());
    }
    BulletScene& scene = *actor->scene;
    if (actor->body != nullptr)
    {
        // The world holds a plain pointer to the body, so the body must leave it before the record
        // that owns it is destroyed.
        scene.world->removeRigidBody(actor->body.get());
    }
    // Pairs are keyed by actor id, and the actor can stand on either side of the key.
    std::erase_if(scene.touchingPairs,
                  [&](const BulletContactKey& key) { return key.actorA == actor->id || key.actorB == actor->id; });
    scene.actors.erase(actor->id);
    std::erase(scene.bodies, actor);
    // Destroys the actor; the pointer is dead from here on.
    m_Actors.erase(actor->id);
}

bool BulletPhysicsSDK::IsDynamic(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindActor(actorHandle, "IsDynamic");
    return actor != nullptr && actor->IsDynamic();
}

void* BulletPhysicsSDK::GetActorUserData(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindActor(actorHandle, "GetActorUserData");
    return actor != nullptr ? actor->userData : nullptr;
}

void BulletPhysicsSDK::SetActorGroup(PhysicsActorHandle actorHandle, uint16_t group)
{
    if (BulletActor* actor = FindActor(actorHandle, "SetActorGroup"))
    {
        actor->group = group;
    }
}

uint16_t BulletPhysicsSDK::GetActorGroup(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindActor(actorHandle, "GetActorGroup");
    return actor != nullptr ? actor->group : 0;
}

// Raises or clears the given bits and leaves the others alone. Only a real change of the collision
// bit has an effect at once; the other bits are just stored.
void BulletPhysicsSDK::SetActorFlag(PhysicsActorHandle actorHandle, uint32_t flag, bool raised)
{
    BulletActor* actor = FindActor(actorHandle, "SetActorFlag");
    if (actor == nullptr)
    {
        return;
    }
    const uint32_t before = actor->actorFlags;
    actor->actorFlags = raised ? before | flag : before & ~flag;
    // The exclusive or keeps the bits that differ: 01 before and 11 after leave 10. Raising a flag
    // that is already up gives 0, so nothing is refiltered or woken.
    if (((before ^ actor->actorFlags) & kPhysicsActorDisableCollision) != 0)
    {
        RefilterActor(*actor);
        // A body resting on this actor would otherwise sleep on in mid-air once the collision is
        // gone.
        WakeBodiesAround(*actor);
    }
}

bool BulletPhysicsSDK::ReadActorFlag(PhysicsActorHandle actorHandle, uint32_t flag) const
{
    const BulletActor* actor = FindActor(actorHandle, "ReadActorFlag");
    return actor != nullptr && (actor->actorFlags & flag) != 0;
}

// Handles come in the order the actor stores its shapes; an unknown actor gives an empty list.
std::vector<PhysicsShapeHandle> BulletPhysicsSDK::GetActorShapes(PhysicsActorHandle actorHandle) const
{
    std::vector<PhysicsShapeHandle> shapes;
    if (const BulletActor* actor = FindActor(actorHandle, "GetActorShapes"))
    {
        for (const BulletShape* shape : actor->shapes)
        {
            shapes.push_back(PhysicsShapeHandle{shape->id});
        }
    }
    return shapes;
}

// One side of a contact report, described by the actor's first shape. Without shapes the shape
// fields keep their defaults, and for an unknown actor so does the whole result.
PhysicsContactSide BulletPhysicsSDK::GetContactSide(PhysicsActorHandle actorHandle) const
{
    PhysicsContactSide side;
    if (const BulletActor* actor = FindActor(actorHandle, "GetContactSide"))
    {
        side.actorUserData = actor->userData;
        if (!actor->shapes.empty())
        {
            side.firstShape = PhysicsShapeHandle{actor->shapes.front()->id};
            side.firstShapeUserData = actor->shapes.front()->userData;
        }
    }
    return side;
}

// Puts the actor at a new pose at once, without sweeping through the space between. Velocities are
// kept. For a kinematic body that should push others on its way, MoveGlobalPose is the call.
void BulletPhysicsSDK::SetGlobalPose(PhysicsActorHandle actorHandle, const PhysicsPose& pose)
{
    BulletActor* actor = FindActor(actorHandle, "SetGlobalPose");
    if (actor == nullptr)
    {
        return;
    }
    if (!IsValidPose(pose))
    {
        ReportInvalidPhysicsParameter("SetGlobalPose");
        return;
    }
    // What rested on the actor where it was, or lies where it lands, wakes.
    // A kinematic body is never asleep and pushes what it meets.
    const bool wakes = !actor->IsKinematic();
    // This first pass must run before the pose changes, because it searches around the place the
    // actor is about to leave.
    if (wakes)
    {
        WakeBodiesAround(*actor);
    }
    if (actor->IsDynamic())
    {
        // A teleport: the interpolation transform moves too, so a kinematic
        // body gets no velocity from it.
        const btTransform transform = ToBullet(pose) * actor->massLocal;
        actor->body->setWorldTransform(transform);
        actor->body->setInterpolationWorldTransform(transform);
        // Refreshes the broadphase bounds now rather than at the next step, so that queries made
        // in between find the body where it landed.
        actor->scene->world->updateSingleAabb(actor->body.get());
    }
    else
    {
        actor->staticPose = pose;
    }
    // Has to follow the change of pose, which the shapes' own objects are placed by.
    PlaceShapeObjects(*actor);
    if (wakes)
    {
        WakeBodiesAround(*actor);
    }
}

void BulletPhysicsSDK::SetGlobalPosition(PhysicsActorHandle actorHandle, const Vector3f& position)
{
    const BulletActor* actor = FindActor(actorHandle, "SetGlobalPosition");
    if (actor == nullptr)
    {
        return;
    }
    if (!IsFiniteValue(position))
    {
        ReportInvalidPhysicsParameter("SetGlobalPosition");
        return;
    }
    // Keeps the present rotation and leaves waking and bounds to SetGlobalPose.
    SetGlobalPose(actorHandle, {position, FromBullet(ActorTransform(*actor)).rotation});
}

void BulletPhysicsSDK::SetGlobalOrientation(PhysicsActorHandle actorHandle, const Quaternionf& rotation)
{
    const BulletActor* actor = FindActor(actorHandle, "SetGlobalOrientation");
    if (actor == nullptr)
    {
        return;
    }
    // The rotation is checked as part of a pose whose position is known to be good.
    if (!IsValidPose({kZeroVector3f, rotation}))
    {
        ReportInvalidPhysicsParameter("SetGlobalOrientation");
        return;
    }
    SetGlobalPose(actorHandle, {FromBullet(ActorTransform(*actor)).position, rotation});
}

PhysicsPose BulletPhysicsSDK::GetGlobalPose(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindActor(actorHandle, "GetGlobalPose");
    return actor != nullptr ? FromBullet(ActorTransform(*actor)) : kIdentityPhysicsPose;
}

void BulletPhysicsSDK::MoveGlobalPose(PhysicsActorHandle actorHandle, const PhysicsPose& pose)
{
    BulletActor* actor = FindBody(actorHandle, "MoveGlobalPose");
    if (actor == nullptr)
    {
        return;
    }
    if (!actor->IsKinematic())
    {
        ErrorString("MoveGlobalPose: the body is not kinematic");
        return;
    }
    if (!IsValidPose(pose))
    {
        ReportInvalidPhysicsParameter("MoveGlobalPose");
        return;
    }
    // Bullet gives a kinematic body the velocity from its interpolation
    // transform to this one at the start of the next step.
    actor->body->setWorldTransform(ToBullet(pose) * actor->massLocal);
    actor->scene->world->updateSingleAabb(actor->body.get());
}

void BulletPhysicsSDK::MoveGlobalPosition(PhysicsActorHandle actorHandle, const Vector3f& position)
{
    if (const BulletActor* actor = FindBody(actorHandle, "MoveGlobalPosition"))
    {
        // The checks for a kinematic body and a finite position are left to MoveGlobalPose.
        MoveGlobalPose(actorHandle, {position, FromBullet(ActorTransform(*actor)).rotation});
    }
}

void BulletPhysicsSDK::MoveGlobalOrientation(PhysicsActorHandle actorHandle, const Quaternionf& rotation)
{
    if (const BulletActor* actor = FindBody(actorHandle, "MoveGlobalOrientation"))
    {
        MoveGlobalPose(actorHandle, {FromBullet(ActorTransform(*actor)).position, rotation});
    }
}

// Velocities come from Bullet, where the simulation changes them; the rest comes from the record.
// Negative limits are returned as stored, not replaced by the SDK's defaults. A handle without a
// body gives a default description.
PhysicsBodyDesc BulletPhysicsSDK::GetBodyDesc(PhysicsActorHandle actorHandle) const
{
    PhysicsBodyDesc desc;
    const BulletActor* actor = FindBody(actorHandle, "GetBodyDesc");
    if (actor == nullptr)
    {
        return desc;
    }
    // A kinematic body reports its own mass here, although Bullet holds zero for it.
    desc.mass = actor->mass;
    desc.massSpaceInertia = FromBullet(actor->inertia);
    desc.massLocalPose = FromBullet(actor->massLocal);
    desc.linearDamping = actor->linearDamping;
    desc.angularDamping = actor->angularDamping;
    desc.linearVelocity = FromBullet(actor->body->getLinearVelocity());
    desc.angularVelocity = FromBullet(actor->body->getAngularVelocity());
    desc.flags = actor->bodyFlags;
    desc.solverIterationCount = actor->solverIterationCount;
    desc.maxAngularVelocity = actor->maxAngularVelocity;
    desc.sleepLinearVelocity = actor->sleepLinearVelocity;
    desc.sleepAngularVelocity = actor->sleepAngularVelocity;
    return desc;
}

// Sets gravity from the scene and the body's flag; to be called again when either changes.
void BulletPhysicsSDK::UpdateBodyGravity(BulletActor& actor)
{
    const bool off = (actor.bodyFlags & kPhysicsBodyDisableGravity) != 0;
    actor.body->setGravity(off ? btVector3(0.0f, 0.0f, 0.0f) : ToBullet(actor.scene->gravity));
}

// Brings Bullet's body into line with the record. Setters that change mass, inertia, flags or
// sleep speeds store the value first and then call this, which rewrites everything each time, so
// calling it twice does no harm.
void BulletPhysicsSDK::ApplyMassProperties(BulletActor& actor)
{
    btRigidBody& body = *actor.body;
    if (actor.IsKinematic())
    {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet wants zero mass for a kinematic body. The record keeps the real mass and inertia,
        // which the other branch restores when the flag is cleared.
        body.setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
        body.setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
        body.setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
        // A kinematic body must not fall asleep, or a later move would go unnoticed.
        body.forceActivationState(DISABLE_DEACTIVATION);
    }
    else
    {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet turns an inertia of zero on an axis into an inverse of zero, so torque cannot
        // turn the body about that axis.
        body.setMassProps(actor.mass, actor.inertia);
        // The plain setActivationState will not leave DISABLE_DEACTIVATION, so the change has to
        // be forced. A body in another state, asleep for instance, keeps it.
        if (body.getActivationState() == DISABLE_DEACTIVATION)
        {
            body.forceActivationState(ACTIVE_TAG);
        }
    }
    // setMassProps changes the local inverse inertia only; this carries it over to world space for
    // the body's present orientation.
    body.updateInertiaTensor();
    const uint32_t flags = actor.bodyFlags;
    // A factor of 0 stops forces and impulses from turning the body about that world axis.
    body.setAngularFactor(btVector3((flags & kPhysicsBodyFrozenRotationX) != 0 ? 0.0f : 1.0f,
                                    (flags & kPhysicsBodyFrozenRotationY) != 0 ? 0.0f : 1.0f,
                                    (flags & kPhysicsBodyFrozenRotationZ) != 0 ? 0.0f : 1.0f));
    // Thresholds arrive squared, Bullet wants plain speeds.
    const float linear =
        actor.sleepLinearVelocity >= 0.0f ? actor.sleepLinearVelocity : std::sqrt(m_SleepLinearVelocitySquared);
    // A negative value on the body selects the SDK's default. Only the default is held squared and
    // needs the root: 0.0225 becomes 0.15. The body's own value is passed on unchanged.
    const float angular =
        actor.sleepAngularVelocity >= 0.0f ? actor.sleepAngularVelocity : std::sqrt(m_SleepAngularVelocitySquared);
    body.setSleepingThresholds(linear, angular);
    // Comes after setMassProps because Bullet stores gravity as a force, multiplied by the mass it
    // holds at the time.
    UpdateBodyGravity(actor);
}

// Changes the given bits and reapplies the whole record, since gravity, frozen axes and the
// kinematic state all follow from these flags.
void BulletPhysicsSDK::SetBodyFlag(PhysicsActorHandle actorHandle, uint32_t flag, bool raised)
{
    BulletActor* actor = FindBody(actorHandle, "SetBodyFlag");
    if (actor == nullptr)
    {
        return;
    }
    const bool wasKinematic = actor->IsKinematic();
    actor->bodyFlags = raised ? actor->bodyFlags | flag : actor->bodyFlags & ~flag;
    ApplyMassProperties(*actor);
    // Refiltering is needed only when the body changes sides. Levelling the interpolation
    // transform first keeps a body that has just become kinematic from being given a velocity for
    // an old difference.
    if (wasKinematic != actor->IsKinematic())
    {
        // Kinematic and moving bodies meet different things.
        actor->body->setInterpolationWorldTransform(actor->body->getWorldTransform());
        RefilterActor(*actor);
    }
}

bool BulletPhysicsSDK::ReadBodyFlag(PhysicsActorHandle actorHandle, uint32_t flag) const
{
    const BulletActor* actor = FindBody(actorHandle, "ReadBodyFlag");
    return actor != nullptr && (actor->bodyFlags & flag) != 0;
}

void BulletPhysicsSDK::SetMass(PhysicsActorHandle actorHandle, float mass)
{
    BulletActor* actor = FindBody(actorHandle, "SetMass");
    if (actor == nullptr)
    {
        return;
    }
    // Zero is refused because Bullet takes a body of zero mass for a static one.
    if (!IsFiniteValue(mass) || mass <= 0.0f)
    {
        ReportInvalidPhysicsParameter("SetMass");
        return;
    }
    // The inertia is not scaled along with the mass; UpdateMassFromShapes recomputes both. On a
    // kinematic body the new mass waits in the record until the flag is cleared.
    actor->mass = mass;
    ApplyMassProperties(*actor);
}

float BulletPhysicsSDK::GetMass(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindBody(actorHandle, "GetMass");
    return actor != nullptr ? actor->mass : 0.0f;
}

// Derives mass, centre of mass and inertia from the actor's shapes. A positive totalMass is shared
// out by volume; otherwise density decides. Returns false and changes nothing when the input is
// bad, when both numbers are zero or when no shape has volume.
bool BulletPhysicsSDK::UpdateMassFromShapes(PhysicsActorHandle actorHandle, float density, float totalMass)
{
    BulletActor* actor = FindBody(actorHandle, "UpdateMassFromShapes");
    if (actor == nullptr)
    {
        return false;
    }
    if (!IsFiniteValue(density) || !IsFiniteValue(totalMass) || density < 0.0f || totalMass < 0.0f)
    {
        ReportInvalidPhysicsParameter("UpdateMassFromShapes");
        return false;
    }
    // The solid shapes in the actor's frame; Bullet finds their centre of
    // mass and principal axes.
    btCompoundShape solids(false);
    // Runs parallel to the children of solids: entry i belongs to child i, so both grow together.
    std::vector<float> volumes;
    float volume = 0.0f;
    for (const BulletShape* shape : actor->shapes)
    {
        // Triggers weigh nothing.
        const float shapeVolume = shape->IsTrigger() ? 0.0f : ShapeVolume(*shape);
        if (shapeVolume > 0.0f)
        {
            // The compound only borrows the collision shapes, so its end at the close of this
            // method leaves them alive.
            solids.addChildShape(ToBullet(shape->localPose) * shape->geometryOffset, shape->collisionShape.get());
            volumes.push_back(shapeVolume);
            volume += shapeVolume;
        }
    }
    if (volume <= 0.0f || (totalMass <= 0.0f && density <= 0.0f))
    {
        return false;
    }
    std::vector<float> masses;
    float mass = 0.0f;
    for (float shapeVolume : volumes)
    {
        // Volumes 8 and 24 with a total of 4 give masses 1 and 3. With no total and a density of
        // 0.5 they give 4 and 12, 16 in all.
        masses.push_back(totalMass > 0.0f ? totalMass * shapeVolume / volume : density * shapeVolume);
        mass += masses.back();
    }
    btTransform principal;
    btVector3 inertia;
    // Principal receives a frame whose origin is the centre of mass and whose axes make the
    // inertia diagonal, which is why three numbers are enough for it.
    solids.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    // Must be read before massLocal changes, since the actor's pose is worked out from the body
    // through it. With the actor at (5, 0, 0) and the centre moving from the origin to (0, 1, 0),
    // the body goes to (5, 1, 0) and the actor stays.
    const btTransform pose = ActorTransform(*actor);
    actor->mass = mass;
    actor->inertia = inertia;
    actor->massLocal = principal;
    // Reads the new massLocal, so it has to follow the assignment.
    RefreshCompoundChildren(*actor);
    actor->body->setWorldTransform(pose * actor->massLocal);
    actor->body->setInterpolationWorldTransform(pose * actor->massLocal);
    ApplyMassProperties(*actor);
    // The bounds are brought up to date with the body's new transform and shape.
    actor->scene->world->updateSingleAabb(actor->body.get());
    return true;
}

// Places the compound's children anew after a change of massLocal. Callers set massLocal first and
// move the body's world transform themselves, so that the shapes end up where they were.
void BulletPhysicsSDK::RefreshCompoundChildren(BulletActor& actor)
{
    for (const BulletShape* shape : actor.shapes)
    {
        // A negative index marks a shape that is not a child of the compound.
        if (shape->childIndex >= 0)
        {
            // False puts off the compound's bounds, which are then computed once after the loop
            // rather than once per child.
            actor.compound->updateChildTransform(shape->childIndex, ChildTransform(*shape), false);
        }
    }
    actor.compound->recalculateLocalAabb();
    if (UpdateBodyShape(actor))
    {
        RefilterObject(*actor.scene, *actor.body);
    }
    // Bullet's constraints hold their frames relative to the centre of mass, which has just moved.
    RebuildJointsOf(actor);
}

// Chooses what the body collides with: its only child directly when that child sits exactly at the
// centre of mass, otherwise the compound. Returns true when the choice changed, and the caller
// must then refilter the body.
bool BulletPhysicsSDK::UpdateBodyShape(BulletActor& actor)
{
    btCompoundShape& compound = *actor.compound;
    btCollisionShape* wanted = &compound;
    if (compound.getNumChildShapes() == 1)
    {
        const btTransform& child = compound.getChildTransform(0);
        const btMatrix3x3& basis = child.getBasis();
        // Squared lengths: 1e-12 allows a deviation of about a millionth of a unit. A box offset
        // by (0, 0.5, 0) gives 0.25 and keeps the compound.
        bool identity = child.getOrigin().length2() < 1e-12f;
        for (int row = 0; row < 3 && identity; ++row)
        {
            // The loop stops at the first row that differs from the identity, so a turned child
            // keeps the compound as well.
            identity = (basis[row] - btMatrix3x3::getIdentity()[row]).length2() < 1e-12f;
        }
        if (identity)
        {
            wanted = compound.getChildShape(0);
        }
    }
    // Set before the early return, so it is right whether or not the shape changes. Null means
    // that the compound is in use and the child has to be found in some other way.
    actor.solidShape = wanted != &compound ? static_cast<BulletShape*>(wanted->getUserPointer()) : nullptr;
    if (actor.body->getCollisionShape() == wanted)
    {
        return false;
    }
    actor.body->setCollisionShape(wanted);
    return true;
}

void BulletPhysicsSDK::SetCenterOfMassLocalPose(PhysicsActorHandle actorHandle, const PhysicsPose& pose)
{
    BulletActor* actor = FindBody(actorHandle, "SetCenterOfMassLocalPose");
    if (actor == nullptr)
    {
        return;
    }
    if (!IsValidPose(pose))
    {
        ReportInvalidPhysicsParameter("SetCenterOfMassLocalPose");
        return;
    }
    // The actor stays where it is; the body and the children are expressed
    // again around the new centre.
    const btTransform actorPose = ActorTransform(*actor);
    // The pose above was taken with the old value; from here ActorTransform would mix the new
    // centre with the old body transform until the body is moved below. Mass and inertia stay as
    // they are.
    actor->massLocal = ToBullet(pose);
    RefreshCompoundChildren(*actor);
    actor->body->setWorldTransform(actorPose * actor->massLocal);
    actor->body->setInterpolationWorldTransform(actorPose * actor->massLocal);
    actor->scene->world->updateSingleAabb(actor->body.get());
}

PhysicsPose BulletPhysicsSDK::GetCenterOfMassLocalPose(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindBody(actorHandle, "GetCenterOfMassLocalPose");
    return actor != nullptr ? FromBullet(actor->massLocal) : kIdentityPhysicsPose;
}

Vector3f BulletPhysicsSDK::GetCenterOfMassGlobalPosition(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindBody(actorHandle, "GetCenterOfMassGlobalPosition");
    // The body's origin is the centre of mass already, so massLocal is not applied.
    return actor != nullptr ? FromBullet(actor->body->getWorldTransform().getOrigin()) : kZeroVector3f;
}

void BulletPhysicsSDK::SetMassSpaceInertia(PhysicsActorHandle actorHandle, const Vector3f& inertia)
{
    BulletActor* actor = FindBody(actorHandle, "SetMassSpaceInertia");
    if (actor == nullptr)
    {
        return;
    }
    // Zero is allowed on an axis and means that torque does not turn the body about it.
    if (!IsFiniteValue(inertia) || inertia.x < 0.0f || inertia.y < 0.0f || inertia.z < 0.0f)
    {
        ReportInvalidPhysicsParameter("SetMassSpaceInertia");
        return;
    }
    actor->inertia = ToBullet(inertia);
    ApplyMassProperties(*actor);
}

Vector3f BulletPhysicsSDK::GetMassSpaceInertia(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindBody(actorHandle, "GetMassSpaceInertia");
    return actor != nullptr ? FromBullet(actor->inertia) : kZeroVector3f;
}

namespace
{
// The body setters that take one plain number share their checks.
bool RefuseNegativeOrNonFinite(float value, const char* operation)
{
    if (IsFiniteValue(value) && value >= 0.0f)
    {
        return false;
    }
    ReportInvalidPhysicsParameter(operation);
    return true;
}
} // namespace

void BulletPhysicsSDK::SetLinearDamping(PhysicsActorHandle actorHandle, float damping)
{
    BulletActor* actor = FindBody(actorHandle, "SetLinearDamping");
    if (actor != nullptr && !RefuseNegativeOrNonFinite(damping, "SetLinearDamping"))
    {
        // Stored only: Bullet's own damping was set to zero in CreateActor, and Simulate reads the
        // record.
        actor->linearDamping = damping;
    }
}

float BulletPhysicsSDK::GetLinearDamping(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindBody(actorHandle, "GetLinearDamping");
    return actor != nullptr ? actor->linearDamping : 0.0f;
}

void BulletPhysicsSDK::SetAngularDamping(PhysicsActorHandle actorHandle, float damping)
{
    BulletActor* actor = FindBody(actorHandle, "SetAngularDamping");
    if (actor != nullptr && !RefuseNegativeOrNonFinite(damping, "SetAngularDamping"))
    {
        actor->angularDamping = damping;
    }
}

float BulletPhysicsSDK::GetAngularDamping(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindBody(actorHandle, "GetAngularDamping");
    return actor != nullptr ? actor->angularDamping : 0.0f;
}

void BulletPhysicsSDK::SetLinearVelocity(PhysicsActorHandle actorHandle, const Vector3f& velocity)
{
    BulletActor* actor = FindBody(actorHandle, "SetLinearVelocity");
    if (actor == nullptr)
    {
        return;
    }
    if (!IsFiniteValue(velocity))
    {
        ReportInvalidPhysicsParameter("SetLinearVelocity");
        return;
    }
    // For a body, this is the velocity of the centre of mass, not of the actor's origin.
    actor->body->setLinearVelocity(ToBullet(velocity));
    // Bullet does not move a sleeping body, so without this the new velocity would show no effect
    // until something else woke it.
    actor->body->activate(true);
}

Vector3f BulletPhysicsSDK::GetLinearVelocity(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindBody(actorHandle, "GetLinearVelocity");
    return actor != nullptr ? FromBullet(actor->body->getLinearVelocity()) : kZeroVector3f;
}

void BulletPhysicsSDK::SetAngularVelocity(PhysicsActorHandle actorHandle, const Vector3f& velocity)
{
    BulletActor* actor = FindBody(actorHandle, "SetAngularVelocity");
    if (actor == nullptr)
    {
        return;
    }
    if (!IsFiniteValue(velocity))
    {
        ReportInvalidPhysicsParameter("SetAngularVelocity");
        return;
    }
    actor->body->setAngularVelocity(ToBullet(velocity));
    // Woken for the same reason as in SetLinearVelocity.
    actor->body->activate(true);
}

Vector3f BulletPhysicsSDK::GetAngularVelocity(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindBody(actorHandle, "GetAngularVelocity");
    return actor != nullptr ? FromBullet(actor->body->getAngularVelocity()) : kZeroVector3f;
}

void BulletPhysicsSDK::SetMaxAngularVelocity(PhysicsActorHandle actorHandle, float velocity)
{
    BulletActor* actor = FindBody(actorHandle, "SetMaxAngularVelocity");
    if (actor != nullptr && !RefuseNegativeOrNonFinite(velocity, "SetMaxAngularVelocity"))
    {
        // Stored without touching Bullet's body, so a spin that is already faster is not cut here.
        actor->maxAngularVelocity = velocity;
    }
}

float BulletPhysicsSDK::GetMaxAngularVelocity(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindBody(actorHandle, "GetMaxAngularVelocity");
    if (actor == nullptr)
    {
        return 0.0f;
    }
    // Resolves a negative value to the SDK's default. The setter refuses negatives, so such a
    // value comes from the actor's description.
    return actor->maxAngularVelocity >= 0.0f ? actor->maxAngularVelocity : m_MaxAngularVelocity;
}

void BulletPhysicsSDK::SetSleepLinearVelocity(PhysicsActorHandle actorHandle, float velocity)
{
    BulletActor* actor = FindBody(actorHandle, "SetSleepLinearVelocity");
    // Negative values are let through on purpose of the default: ApplyMassProperties replaces them
    // with the SDK's own. A value that is not finite is ignored without a report.
    if (actor != nullptr && IsFiniteValue(velocity))
    {
        actor->sleepLinearVelocity = velocity;
        ApplyMassProperties(*actor);
    }
}

float BulletPhysicsSDK::GetSleepLinearVelocity(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindBody(actorHandle, "GetSleepLinearVelocity");
    // Read from Bullet rather than the record, so a body on the default reports the speed in
    // force: 0.15 for a squared default of 0.0225, not the negative number stored.
    return actor != nullptr ? actor->body->getLinearSleepingThreshold() : 0.0f;
}

void BulletPhysicsSDK::SetSleepAngularVelocity(PhysicsActorHandle actorHandle, float velocity)
{
    BulletActor* actor = FindBody(actorHandle, "SetSleepAngularVelocity");
    if (actor != nullptr && IsFiniteValue(velocity))
    {
        actor->sleepAngularVelocity = velocity;
        ApplyMassProperties(*actor);
    }
}

float BulletPhysicsSDK::GetSleepAngularVelocity(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindBody(actorHandle, "GetSleepAngularVelocity");
    return actor != nullptr ? actor->body->getAngularSleepingThreshold() : 0.0f;
}

void BulletPhysicsSDK::SetSolverIterationCount(PhysicsActorHandle actorHandle, uint32_t count)
{
    if (BulletActor* actor = FindBody(actorHandle, "SetSolverIterationCount"))
    {
        actor->solverIterationCount = std::max(1u, count);
    }
}

uint32_t BulletPhysicsSDK::GetSolverIterationCount(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindBody(actorHandle, "GetSolverIterationCount");
    // Stored counts are at least 1, so 0 means that there is no such body.
    return actor != nullptr ? actor->solverIterationCount : 0;
}

bool BulletPhysicsSDK::IsSleeping(PhysicsActorHandle actorHandle) const
{
    const BulletActor* actor = FindBody(actorHandle, "IsSleeping");
    // A body that merely wants to sleep still counts as awake; Bullet puts it to sleep together
    // with its island.
    return actor != nullptr && actor->body->getActivationState() == ISLAND_SLEEPING;
}

bool BulletPhysicsSDK::GetAwakePose(PhysicsActorHandle actorHandle, PhysicsPose& outPose) const
{
    // A handle that names no body has no pose to give: it is refused like
    // the other calls on bodies, and the caller's pose stays as it was.
    const BulletActor* actor = FindBody(actorHandle, "GetAwakePose");
    if (actor == nullptr || actor->body->getActivationState() == ISLAND_SLEEPING)
    {
        return false;
    }
    // The actor's pose, with massLocal taken out again, not the body's own transform.
    outPose = FromBullet(ActorTransform(*actor));
    return true;
}

void BulletPhysicsSDK::WakeUp(PhysicsActorHandle actorHandle, float wakeCounter)
{
    // Bullet counts the time a body has been still rather than a time left
    // awake: waking restarts that count, whatever the counter.
    (void)wakeCounter;
    if (BulletActor* actor = FindBody(actorHandle, "WakeUp"))
    {
        actor->body->activate(true);
    }
}

void BulletPhysicsSDK::PutToSleep(PhysicsActorHandle actorHandle)
{
    BulletActor* actor = FindBody(actorHandle, "PutToSleep");
    // A kinematic body stays awake by rule, see ApplyMassProperties.
    if (actor == nullptr || actor->IsKinematic())
    {
        return;
    }
    // Cleared first, or the body would take up its old motion when woken.
    actor->body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    actor->body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
    actor->body->setActivationState(ISLAND_SLEEPING);
}

namespace
{
// Wakes every body whose broadphase bounds the query meets; kinematic
// bodies never sleep and stay as they are.
struct BodyWaker final : btBroadphaseAabbCallback
{
    bool process(const btBroadphaseProxy* proxy) override
    {
        // Bullet keeps the collision object in the proxy's client pointer. Objects without the
        // body mark are passed over.
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() == kBulletActorBody)
        {
            // On a kinematic body this does not lift DISABLE_DEACTIVATION, which only a forced
            // change can do.
            object->activate(true);
        }
        return true;
    }
};

// Compares bounding boxes only, so a body close by may be woken without touching anything. Waking
// one too many costs little; a body left asleep without support would hang in the air.
void WakeBodiesWithin(BulletScene& scene, const btVector3& min, const btVector3& max)
{
    BodyWaker waker;
    scene.broadphase->aabbTest(min, max, waker);
}
} // namespace

// Wakes the shape's own body, then the bodies whose bounds meet the shape where it stands now. For
// a change of place it must be called before and after.
void BulletPhysicsSDK::WakeBodiesAround(const BulletShape& shape)
{
    if (shape.actor->body != nullptr)
    {
        shape.actor->body->activate(true);
    }
    // A trigger holds nothing up.
    if (shape.IsTrigger())
    {
        return;
    }
    btVector3 min, max;
    shape.collisionShape->getAabb(ShapeGeometryTransform(shape), min, max);
    WakeBodiesWithin(*shape.actor->scene, min, max);
}

void BulletPhysicsSDK::WakeBodiesAround(const BulletActor& actor)
{
    if (actor.body != nullptr)
    {
        // Done here as well, so that a body without shapes is woken too.
        actor.body->activate(true);
    }
    for (const BulletShape* shape : actor.shapes)
    {
        WakeBodiesAround(*shape);
    }
}

// Wakes the bodies over a changed block of height samples. Lowest and highest must span the
// heights to be searched, in the samples' own units, with lowest not above highest, because
// btTransformAabb expects ordered corners.
void BulletPhysicsSDK::WakeBodiesAroundCells(const BulletShape& shape, uint32_t firstRow, uint32_t firstColumn,
                                             uint32_t rows, uint32_t columns, int16_t lowest, int16_t highest)
{
    // A sample shapes the cells on each side of it; in the shape's frame
    // sample (row, column) stands at (row, height, column) times the scales.
    const PhysicsHeightFieldDesc& field = shape.heightField;
    // The far side reaches one sample past the block but not past the field. In a field of 10
    // rows, a block of 2 from row 3 ends at row 5, and one from row 8 ends at 9.
    const float lastRow = float(std::min(firstRow + rows, field.rows - 1));
    const float lastColumn = float(std::min(firstColumn + columns, field.columns - 1));
    // The near side goes one sample back, so a block from row 3 starts at 2. The test for 0
    // matters because the index is unsigned and would wrap around.
    const btVector3 localMin(float(firstRow > 0 ? firstRow - 1 : 0) * field.rowScale, float(lowest) * field.heightScale,
                             float(firstColumn > 0 ? firstColumn - 1 : 0) * field.columnScale);
    const btVector3 localMax(lastRow * field.rowScale, float(highest) * field.heightScale,
                             lastColumn * field.columnScale);
    btVector3 min, max;
    // Gives the upright world box around the turned local one, with no added margin.
    btTransformAabb(localMin, localMax, 0.0f, ActorTransform(*shape.actor) * ToBullet(shape.localPose), min, max);
    WakeBodiesWithin(*shape.actor->scene, min, max);
}

namespace
{
// Applies a push through the centre of mass, or at an offset from it in world axes, which adds a
// turn. Forces act over the next step, impulses change the velocity at once. The smooth modes act
// like the plain ones.
void ApplyLinear(btRigidBody& body, float mass, const btVector3& force, const btVector3* offset, PhysicsForceMode mode)
{
    switch (mode)
    {
    case PhysicsForceMode::Force:
        break;
    case PhysicsForceMode::Acceleration:
        // Multiplied by the mass, which Bullet divides out again: 10 on a body of mass 2 is a
        // force of 20 and an acceleration of 10.
        body.applyForce(force * mass, offset != nullptr ? *offset : btVector3(0.0f, 0.0f, 0.0f));
        return;
    case PhysicsForceMode::Impulse:
    case PhysicsForceMode::SmoothImpulse:
        body.applyImpulse(force, offset != nullptr ? *offset : btVector3(0.0f, 0.0f, 0.0f));
        return;
    case PhysicsForceMode::VelocityChange:
    case PhysicsForceMode::SmoothVelocityChange:
        // Likewise for velocity: a change of 3 on mass 2 is an impulse of 6.
        body.applyImpulse(force * mass, offset != nullptr ? *offset : btVector3(0.0f, 0.0f, 0.0f));
        return;
    }
    body.applyForce(force, offset != nullptr ? *offset : btVector3(0.0f, 0.0f, 0.0f));
}

// The turning counterpart of ApplyLinear, with the inertia in the place of the mass.
void ApplyAngular(btRigidBody& body, const btVector3& torque, PhysicsForceMode mode)
{
    switch (mode)
    {
    case PhysicsForceMode::Force:
        break;
    case PhysicsForceMode::Acceleration:
        // Bullet keeps the inverse inertia, so it is inverted back to find the torque: an inertia
        // of 2 about an axis and a wanted acceleration of 3 make a torque of 6.
        body.applyTorque(body.getInvInertiaTensorWorld().inverse() * torque);
        return;
    case PhysicsForceMode::Impulse:
    case PhysicsForceMode::SmoothImpulse:
        body.applyTorqueImpulse(torque);
        return;
    case PhysicsForceMode::VelocityChange:
    case PhysicsForceMode::SmoothVelocityChange:
        // setAngularVelocity does not apply the angular factor, so frozen axes are masked here:
        // (1, 2, 3) with X frozen adds (0, 2, 3).
        body.setAngularVelocity(body.getAngularVelocity() + torque * body.getAngularFactor());
        return;
    }
    body.applyTorque(torque);
}
} // namespace

void BulletPhysicsSDK::AddForce(PhysicsActorHandle actorHandle, const Vector3f& force, PhysicsForceMode mode,
                                bool wakeUp)
{
    BulletActor* actor = FindBody(actorHandle, "AddForce");
    // Forces on a kinematic body are dropped without a report, since its motion comes from its
    // poses alone.
    if (actor == nullptr || actor->IsKinematic())
    {
        return;
    }
    if (!IsFiniteValue(force))
    {
        ReportInvalidPhysicsParameter("AddForce");
        return;
    }
    ApplyLinear(*actor->body, actor->mass, ToBullet(force), nullptr, mode);
    // Without the flag a sleeping body is left asleep.
    if (wakeUp)
    {
        actor->body->activate(true);
    }
}

void BulletPhysicsSDK::AddLocalForce(PhysicsActorHandle actorHandle, const Vector3f& force, PhysicsForceMode mode,
                                     bool wakeUp)
{
    const BulletActor* actor = FindBody(actorHandle, "AddLocalForce");
    if (actor != nullptr)
    {
        // Only the rotation is applied, because a force is a direction and not a point. The axes
        // are the actor's, not those of the mass frame. AddForce does the remaining checks.
        AddForce(actorHandle, FromBullet(ActorTransform(*actor).getBasis() * ToBullet(force)), mode, wakeUp);
    }
}

void BulletPhysicsSDK::AddTorque(PhysicsActorHandle actorHandle, const Vector3f& torque, PhysicsForceMode mode,
                                 bool wakeUp)
{
    BulletActor* actor = FindBody(actorHandle, "AddTorque");
    if (actor == nullptr || actor->IsKinematic())
    {
        return;
    }
    if (!IsFiniteValue(torque))
    {
        ReportInvalidPhysicsParameter("AddTorque");
        return;
    }
    ApplyAngular(*actor->body, ToBullet(torque), mode);
    if (wakeUp)
    {
        actor->body->activate(true);
    }
}

void BulletPhysicsSDK::AddLocalTorque(PhysicsActorHandle actorHandle, const Vector3f& torque, PhysicsForceMode mode,
                                      bool wakeUp)
{
    const BulletActor* actor = FindBody(actorHandle, "AddLocalTorque");
    if (actor != nullptr)
    {
        // Turned into world axes as in AddLocalForce, then handed to AddTorque.
        AddTorque(actorHandle, FromBullet(ActorTransform(*actor).getBasis() * ToBullet(torque)), mode, wakeUp);
    }
}

void BulletPhysicsSDK::AddForceAtPosition(PhysicsActorHandle actorHandle, const Vector3f& force,
                                          const Vector3f& position, PhysicsForceMode mode, bool wakeUp)
{
    BulletActor* actor = FindBody(actorHandle, "AddForceAtPosition");
    if (actor == nullptr || actor->IsKinematic())
    {
        return;
    }
    if (!IsFiniteValue(force) || !IsFiniteValue(position))
    {
        ReportInvalidPhysicsParameter("AddForceAtPosition");
        return;
    }
    // Bullet takes the point relative to the centre of mass, in world axes. A force of (0, 0, 5)
    // at offset (1, 0, 0) adds a torque of (0, -5, 0).
    const btVector3 offset = ToBullet(position) - actor->body->getWorldTransform().getOrigin();
    ApplyLinear(*actor->body, actor->mass, ToBullet(force), &offset, mode);
    if (wakeUp)
    {
        actor->body->activate(true);
    }
}

Vector3f BulletPhysicsSDK::GetPointVelocity(PhysicsActorHandle actorHandle, const Vector3f& worldPoint) const
{
    const BulletActor* actor = FindBody(actorHandle, "GetPointVelocity");
    if (actor == nullptr)
    {
        return kZeroVector3f;
    }
    // Linear velocity plus the spin's share at the point: a spin of (0, 0, 2) at offset (3, 0, 0)
    // adds (0, 6, 0). The point need not lie on the body.
    return FromBullet(
        actor->body->getVelocityInLocalPoint(ToBullet(worldPoint) - actor->body->getWorldTransform().getOrigin()));
}

Vector3f BulletPhysicsSDK::GetLocalPointVelocity(PhysicsActorHandle actorHandle, const Vector3f& localPoint) const
{
    const BulletActor* actor = FindBody(actorHandle, "GetLocalPointVelocity");
    if (actor == nullptr)
    {
        return kZeroVector3f;
    }
    // Here the whole transform is applied, translation included, as the input is a point in the
    // actor's frame. The result is in world axes.
    return GetPointVelocity(actorHandle, FromBullet(ActorTransform(*actor) * ToBullet(localPoint)));
}
