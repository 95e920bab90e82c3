/*
 * Keeps the physics scenes and runs their steps: it makes and tears down Bullet worlds, holds the
 * tables that decide what collides and how surfaces behave, and advances a scene by one step at a
 * time. Callers hold numeric handles, which are looked up in maps that own the records; a handle
 * with no record is reported and the call does nothing or returns a neutral value. Changes to
 * gravity, groups or pairs are written to the scene first and then pushed to the bodies Bullet
 * already holds. A step prepares the bodies, wheels and joints, lets Bullet solve once, then
 * limits spin, delivers reports and checks the joints. Teardown runs from joints to actors to the
 * world, since each refers to what goes after it or is listed in it.
 */
#include "Backends/Physics/BulletPhysicsSDK.h"

#include "Backends/Physics/BulletContacts.h"
#include "Backends/Physics/BulletHeightFields.h"
#include "Backends/Physics/BulletMovingMeshes.h"
#include "Backends/Physics/BulletRecords.h"
#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bullet's own pools hold 4 096 contact manifolds and 4 096 pair algorithms,
// about 4 MB of memory written at once when a scene is made, which a level
// rarely fills. A scene starts with room for a few hundred touching pairs;
// past that the dispatcher takes each manifold and algorithm from the heap
// and gives it back there, so the contacts and the step are the same.
constexpr int kStartManifoldPoolSize = 256;
constexpr int kStartAlgorithmPoolSize = 256;

// The configuration allocates its pools in its constructor, so the sizes have to be in place
// before it is made; changing them later would do nothing.
btDefaultCollisionConstructionInfo MakeCollisionConstructionInfo()
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = kStartManifoldPoolSize;
    info.m_defaultMaxCollisionAlgorithmPoolSize = kStartAlgorithmPoolSize;
    return info;
}
} // namespace

BulletPhysicsSDK::BulletPhysicsSDK() = default;

// Scenes are released one by one rather than left to the members' own destruction: m_Scenes is
// declared before m_Actors and so would die after it, leaving worlds that still list destroyed
// bodies. The loop ends because ReleaseScene erases the entry it is given.
BulletPhysicsSDK::~BulletPhysicsSDK()
{
    while (!m_Scenes.empty())
    {
        ReleaseScene(PhysicsSceneHandle{m_Scenes.begin()->first});
    }
}

// The map keeps ownership, so the pointer holds only until the scene is released. `operation`
// names the public call in the error message.
BulletScene* BulletPhysicsSDK::FindScene(PhysicsSceneHandle scene, const char* operation) const
{
    const auto found = m_Scenes.find(scene.id);
    if (found == m_Scenes.end())
    {
        ErrorString(FormatString("%s: the physics scene %u does not exist", operation, scene.id));
        return nullptr;
    }
    return found->second.get();
}

BulletActor* BulletPhysicsSDK::FindActor(PhysicsActorHandle actor, const char* operation) const
{
    const auto found = m_Actors.find(actor.id);
    if (found == m_Actors.end())
    {
        ErrorString(FormatString("%s: the physics actor %u does not exist", operation, actor.id));
        return nullptr;
    }
    return found->second.get();
}

// Null means either no such actor or a static one. One error is logged in both cases: FindActor
// reports the first, this method the second.
BulletActor* BulletPhysicsSDK::FindBody(PhysicsActorHandle actor, const char* operation) const
{
    BulletActor* found = FindActor(actor, operation);
    if (found != nullptr && !found->IsDynamic())
    {
        ErrorString(FormatString("%s: the physics actor %u is static", operation, actor.id));
        return nullptr;
    }
    return found;
}

BulletShape* BulletPhysicsSDK::FindShape(PhysicsShapeHandle shape, const char* operation) const
{
    const auto found = m_Shapes.find(shape.id);
    if (found == m_Shapes.end())
    {
        ErrorString(FormatString("%s: the physics shape %u does not exist", operation, shape.id));
        return nullptr;
    }
    return found->second.get();
}

void BulletPhysicsSDK::SetParameter(PhysicsParameter parameter, float value)
{
    if (!IsFiniteValue(value))
    {
        ReportInvalidPhysicsParameter("SetParameter");
        return;
    }
    switch (parameter)
    {
    case PhysicsParameter::SkinWidth:
        m_SkinWidth = value;
        break;
    case PhysicsParameter::BounceThreshold:
        // Stored with the caller's sign. The default is -2, and Simulate negates it into the
        // positive speed Bullet expects.
        m_BounceThreshold = value;
        break;
    case PhysicsParameter::DefaultSleepLinearVelocitySquared:
        m_SleepLinearVelocitySquared = value;
        break;
    case PhysicsParameter::DefaultSleepAngularVelocitySquared:
        m_SleepAngularVelocitySquared = value;
        break;
    case PhysicsParameter::MaxAngularVelocity:
        m_MaxAngularVelocity = value;
        break;
    }
    // Bodies that follow the defaults take new sleep velocities at once.
    for (auto& [id, actor] : m_Actors)
    {
        // m_Actors spans all scenes, as the defaults belong to the SDK and not to one scene.
        if (actor->IsDynamic())
        {
            ApplyMassProperties(*actor);
        }
    }
}

float BulletPhysicsSDK::GetParameter(PhysicsParameter parameter) const
{
    switch (parameter)
    {
    case PhysicsParameter::SkinWidth:
        return m_SkinWidth;
    case PhysicsParameter::BounceThreshold:
        return m_BounceThreshold;
    case PhysicsParameter::DefaultSleepLinearVelocitySquared:
        return m_SleepLinearVelocitySquared;
    case PhysicsParameter::DefaultSleepAngularVelocitySquared:
        return m_SleepAngularVelocitySquared;
    case PhysicsParameter::MaxAngularVelocity:
        return m_MaxAngularVelocity;
    }
    // Reached only by a value that none of the cases names.
    return 0.0f;
}

// The order of construction matters: the dispatcher needs the configuration, the two registrations
// need the dispatcher, and the world is made from the scene record once the parts before it are
// filled in.
PhysicsSceneHandle BulletPhysicsSDK::CreateScene()
{
    auto scene = std::make_unique<BulletScene>();
    // The counter starts at 1, so id 0 is not handed out unless the counter wraps.
    scene->id = m_NextId++;
    scene->configuration = std::make_unique<btDefaultCollisionConfiguration>(MakeCollisionConstructionInfo());
    scene->dispatcher = std::make_unique<btCollisionDispatcher>(scene->configuration.get());
    RegisterMovingMeshes(*scene->dispatcher);
    RegisterHeightFieldVolumes(*scene->dispatcher);
    scene->dispatcher->setNearCallback(BulletNearCallback);
    scene->broadphase = std::make_unique<btDbvtBroadphase>();
    scene->solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    scene->filter.reset(CreateBulletPairFilter());
    scene->broadphase->getOverlappingPairCache()->setOverlapFilterCallback(scene->filter.get());
    scene->world.reset(CreateBulletWorld(*scene));
    // Bullet's world starts with a gravity of its own and gives it to bodies added to it. It is
    // zeroed before any actor exists, because gravity here is kept in scene->gravity and reaches
    // bodies through UpdateBodyGravity.
    scene->world->setGravity(btVector3(0.0f, 0.0f, 0.0f));
    // Solved always in the same order, the points of a resting pile pass
    // the same small error upwards step after step, and with one friction
    // direction per point nothing holds the sideways drift that follows: a
    // stack of ten boxes leans and falls within seconds at a handful of
    // iterations, unless it happens to fall asleep first. A fresh order each
    // iteration (drawn from the solver's own seed, so a scene replays the
    // same) and friction along two directions keep such stacks standing.
    scene->world->getSolverInfo().m_solverMode |= SOLVER_RANDMIZE_ORDER | SOLVER_USE_2_FRICTION_DIRECTIONS;
    // One word per group, one bit per other group: with all bits set, all 32 groups collide with
    // one another until SetGroupCollisionFlag clears a bit.
    scene->groupCollision.fill(0xffffffffu);
    // Slot 0 is the scene's default material. CreateMaterial never hands it out and
    // ReleaseMaterial refuses it, so index 0 stays valid for the scene's whole life.
    scene->materials.push_back({true, PhysicsMaterialDesc{}});
    UpdateObjectMaterials(*scene);
    // Taken before the move below, after which `scene` is null.
    const PhysicsSceneHandle handle{scene->id};
    m_Scenes.emplace(scene->id, std::move(scene));
    return handle;
}

void BulletPhysicsSDK::ReleaseScene(PhysicsSceneHandle sceneHandle)
{
    BulletScene* scene = FindScene(sceneHandle, "ReleaseScene");
    if (scene == nullptr)
    {
        return;
    }
    // A release changes the map, so the first entry is fetched anew each time; the loop relies on
    // ReleaseJoint taking the joint out of scene->joints. Joints go before actors because an actor
    // that goes away breaks the joints it still has.
    while (!scene->joints.empty())
    {
        ReleaseJoint(PhysicsJointHandle{scene->joints.begin()->first});
    }
    // Controllers sit in a map shared by all scenes, so only those pointing at this scene are
    // dropped.
    std::erase_if(m_Controllers, [&](const auto& entry) { return entry.second->scene == scene; });
    while (!scene->actors.empty())
    {
        ReleaseActor(PhysicsActorHandle{scene->actors.begin()->first});
    }
    // The world refers to the rest; it goes first.
    scene->world.reset();
    // Destroys the record itself; `scene` dangles from here on.
    m_Scenes.erase(sceneHandle.id);
}

void BulletPhysicsSDK::SetGravity(PhysicsSceneHandle sceneHandle, const Vector3f& gravity)
{
    BulletScene* scene = FindScene(sceneHandle, "SetGravity");
    if (scene == nullptr)
    {
        return;
    }
    if (!IsFiniteValue(gravity))
    {
        ReportInvalidPhysicsParameter("SetGravity");
        return;
    }
    // UpdateBodyGravity is handed only the actor, so the new value has to be in the scene before
    // the walk. A vector that is not finite has returned by now and leaves the old gravity in
    // force.
    scene->gravity = gravity;
    for (auto& [id, actor] : scene->actors)
    {
        if (actor->IsDynamic())
        {
            UpdateBodyGravity(*actor);
        }
    }
}

Vector3f BulletPhysicsSDK::GetGravity(PhysicsSceneHandle sceneHandle) const
{
    const BulletScene* scene = FindScene(sceneHandle, "GetGravity");
    return scene != nullptr ? scene->gravity : kZeroVector3f;
}

void BulletPhysicsSDK::SetActorGroupPairFlags(PhysicsSceneHandle sceneHandle, uint16_t group0, uint16_t group1,
                                              uint32_t flags)
{
    if (BulletScene* scene = FindScene(sceneHandle, "SetActorGroupPairFlags"))
    {
        // The smaller group comes first in the key, so (5, 2) and (2, 5) share the entry (2, 5).
        // The new flags replace the old ones; they are not merged.
        scene->actorGroupPairFlags[std::minmax(group0, group1)] = flags;
    }
}

uint32_t BulletPhysicsSDK::GetActorGroupPairFlags(PhysicsSceneHandle sceneHandle, uint16_t group0,
                                                  uint16_t group1) const
{
    const BulletScene* scene = FindScene(sceneHandle, "GetActorGroupPairFlags");
    if (scene == nullptr)
    {
        return 0;
    }
    const auto found = scene->actorGroupPairFlags.find(std::minmax(group0, group1));
    // A pair never set reads the same as one set to 0.
    return found != scene->actorGroupPairFlags.end() ? found->second : 0;
}

void BulletPhysicsSDK::SetGroupCollisionFlag(PhysicsSceneHandle sceneHandle, uint16_t group0, uint16_t group1,
                                             bool collide)
{
    BulletScene* scene = FindScene(sceneHandle, "SetGroupCollisionFlag");
    if (scene == nullptr)
    {
        return;
    }
    // The group is both an index into the table and a shift count, and shifting a 32-bit value by
    // 32 or more is undefined.
    if (group0 >= 32 || group1 >= 32)
    {
        ErrorString(FormatString("SetGroupCollisionFlag: collision groups run from 0 to 31, not %u and %u",
                                 unsigned(group0), unsigned(group1)));
        return;
    }
    if (collide)
    {
        // Both halves are written to keep the table symmetric: for groups 3 and 5, bit 5 of word 3
        // and bit 3 of word 5. When the two groups are equal, both lines touch the same bit.
        scene->groupCollision[group0] |= 1u << group1;
        scene->groupCollision[group1] |= 1u << group0;
    }
    else
    {
        scene->groupCollision[group0] &= ~(1u << group1);
        scene->groupCollision[group1] &= ~(1u << group0);
    }
    // Pairs Bullet already keeps were filtered under the old table.
    for (auto& [id, actor] : scene->actors)
    {
        // This visits all the scene's actors even when the flag already had this value, so many
        // calls on a filled scene repeat the whole walk.
        RefilterActor(*actor);
    }
}

bool BulletPhysicsSDK::GetGroupCollisionFlag(PhysicsSceneHandle sceneHandle, uint16_t group0, uint16_t group1) const
{
    const BulletScene* scene = FindScene(sceneHandle, "GetGroupCollisionFlag");
    // False also stands for a scene that does not exist, after the error is logged.
    return scene != nullptr && scene->GroupsCollide(group0, group1);
}

void BulletPhysicsSDK::SetShapePairFlags(PhysicsShapeHandle shape0, PhysicsShapeHandle shape1, uint32_t flags)
{
    BulletShape* a = FindShape(shape0, "SetShapePairFlags");
    BulletShape* b = FindShape(shape1, "SetShapePairFlags");
    if (a == nullptr || b == nullptr)
    {
        return;
    }
    if (a->actor->scene != b->actor->scene)
    {
        ErrorString("SetShapePairFlags: the two shapes are in different scenes");
        return;
    }
    BulletScene& scene = *a->actor->scene;
    // Only the ignore bit is kept; other bits in `flags` are dropped, and GetShapePairFlags
    // returns that bit or 0. The key is ordered by id, so shapes 12 and 7 are stored as (7, 12)
    // whichever is passed first.
    if ((flags & kPhysicsIgnorePair) != 0)
    {
        scene.ignoredShapePairs.insert(std::minmax(a->id, b->id));
    }
    else
    {
        scene.ignoredShapePairs.erase(std::minmax(a->id, b->id));
    }
    // Forgetting the pairs of one shape is enough, since the pair in question is among them. Both
    // sides are woken, because a body asleep on the other would otherwise stay hanging after the
    // pair is ignored.
    ForgetShapePairs(*a);
    WakeBodiesAround(*a);
    WakeBodiesAround(*b);
}

uint32_t BulletPhysicsSDK::GetShapePairFlags(PhysicsShapeHandle shape0, PhysicsShapeHandle shape1) const
{
    const BulletShape* a = FindShape(shape0, "GetShapePairFlags");
    const BulletShape* b = FindShape(shape1, "GetShapePairFlags");
    if (a == nullptr || b == nullptr)
    {
        return 0;
    }
    return a->actor->scene->ignoredShapePairs.count(std::minmax(a->id, b->id)) != 0 ? kPhysicsIgnorePair : 0;
}

void BulletPhysicsSDK::SetReportReceiver(PhysicsSceneHandle sceneHandle, PhysicsReportReceiver* receiver)
{
    if (BulletScene* scene = FindScene(sceneHandle, "SetReportReceiver"))
    {
        scene->receiver = receiver;
    }
}

uint32_t BulletPhysicsSDK::GetActorCount(PhysicsSceneHandle sceneHandle) const
{
    const BulletScene* scene = FindScene(sceneHandle, "GetActorCount");
    return scene != nullptr ? uint32_t(scene->actors.size()) : 0;
}

uint32_t BulletPhysicsSDK::GetStaticShapeCount(PhysicsSceneHandle sceneHandle) const
{
    const BulletScene* scene = FindScene(sceneHandle, "GetStaticShapeCount");
    uint32_t count = 0;
    if (scene != nullptr)
    {
        for (const auto& [id, actor] : scene->actors)
        {
            count += actor->IsDynamic() ? 0 : uint32_t(actor->shapes.size());
        }
    }
    return count;
}

uint16_t BulletPhysicsSDK::CreateMaterial(PhysicsSceneHandle sceneHandle, const PhysicsMaterialDesc& desc)
{
    BulletScene* scene = FindScene(sceneHandle, "CreateMaterial");
    if (scene == nullptr)
    {
        return 0;
    }
    if (!IsFiniteValue(desc.dynamicFriction) || !IsFiniteValue(desc.staticFriction) ||
        !IsFiniteValue(desc.restitution) || !IsFiniteValue(desc.dynamicFrictionV) ||
        !IsFiniteValue(desc.staticFrictionV) || !IsFiniteValue(desc.dirOfAnisotropy))
    {
        ReportInvalidPhysicsParameter("CreateMaterial");
        return 0;
    }
    auto& materials = scene->materials;
    // The lowest released slot is used again before the table grows: with 0 to 3 made and 2
    // released, the next material gets 2, not 4. The search starts at 1 because 0 is the default
    // and also the return value for failure.
    for (size_t index = 1; index < materials.size(); ++index)
    {
        if (!materials[index].first)
        {
            materials[index] = {true, desc};
            scene->materialsChanged = true;
            return uint16_t(index);
        }
    }
    // Indexes are 16 bits wide. At 65535 entries one more still fits, as index 65535; at 65536 the
    // next index would wrap to 0 and name the default material.
    if (materials.size() > 0xffff)
    {
        ErrorString("CreateMaterial: the scene has 65536 materials already");
        return 0;
    }
    materials.push_back({true, desc});
    scene->materialsChanged = true;
    return uint16_t(materials.size() - 1);
}

void BulletPhysicsSDK::SetMaterial(PhysicsSceneHandle sceneHandle, uint16_t index, const PhysicsMaterialDesc& desc)
{
    BulletScene* scene = FindScene(sceneHandle, "SetMaterial");
    if (scene == nullptr)
    {
        return;
    }
    if (index >= scene->materials.size() || !scene->materials[index].first)
    {
        ErrorString(FormatString("SetMaterial: the scene has no material %u", unsigned(index)));
        return;
    }
    if (!IsFiniteValue(desc.dynamicFriction) || !IsFiniteValue(desc.staticFriction) ||
        !IsFiniteValue(desc.restitution) || !IsFiniteValue(desc.dirOfAnisotropy))
    {
        ReportInvalidPhysicsParameter("SetMaterial");
        return;
    }
    scene->materials[index].second = desc;
    scene->materialsChanged = true;
    // Material 0 is applied to the objects at once, as when the scene is made; the others only
    // raise the flag.
    if (index == 0)
    {
        UpdateObjectMaterials(*scene);
    }
}

PhysicsMaterialDesc BulletPhysicsSDK::GetMaterial(PhysicsSceneHandle sceneHandle, uint16_t index) const
{
    const BulletScene* scene = FindScene(sceneHandle, "GetMaterial");
    // An empty or released slot gives a default descriptor without an error; only a missing scene
    // is logged.
    if (scene == nullptr || index >= scene->materials.size() || !scene->materials[index].first)
    {
        return {};
    }
    return scene->materials[index].second;
}

void BulletPhysicsSDK::ReleaseMaterial(PhysicsSceneHandle sceneHandle, uint16_t index)
{
    BulletScene* scene = FindScene(sceneHandle, "ReleaseMaterial");
    if (scene == nullptr || index == 0 || index >= scene->materials.size())
    {
        return;
    }
    // The slot is marked free but stays in the table, so the indexes of other materials do not
    // shift. CreateMaterial may hand this one out again.
    scene->materials[index].first = false;
    scene->materialsChanged = true;
}

void BulletPhysicsSDK::Simulate(PhysicsSceneHandle sceneHandle, float timeStep)
{
    BulletScene* scene = FindScene(sceneHandle, "Simulate");
    if (scene == nullptr)
    {
        return;
    }
    if (!IsFiniteValue(timeStep) || timeStep < 0.0f)
    {
        ReportInvalidPhysicsParameter("Simulate");
        return;
    }
    // Bullet takes one iteration count for the whole world, so the highest wish wins: bodies
    // asking for 4 and 10 are all solved with 10. Sleeping bodies count too, and the result is at
    // least 1.
    int iterations = 1;
    for (BulletActor* actor : scene->bodies)
    {
        iterations = std::max(iterations, int(actor->solverIterationCount));
        btRigidBody& body = *actor->body;
        // Damping divides the velocities by (1 + damping x step): any
        // damping slows a body down, none stops it within one step. Bullet's
        // own damping clamps the coefficient to 1, which stops a body whose
        // damping is above 1 at once. Without damping the division is by
        // exactly one: the body is left as it is, unwritten.
        if (!actor->IsKinematic() && body.isActive() && (actor->linearDamping != 0.0f || actor->angularDamping != 0.0f))
        {
            // With a step of 0.02, a damping of 0.5 divides by 1.01 and a damping of 100 divides
            // by 3.
            body.setLinearVelocity(body.getLinearVelocity() / (1.0f + actor->linearDamping * timeStep));
            body.setAngularVelocity(body.getAngularVelocity() / (1.0f + actor->angularDamping * timeStep));
        }
        // Read after damping but before the wheels, the joints and the solver run, so it is the
        // speed the body brings into the step.
        actor->velocityBeforeStep = body.getLinearVelocity();
        // Triggers of bodies are objects of their own: they follow their
        // actor before the step looks for overlaps.
        if (actor->shapeObjectCount != 0)
        {
            PlaceShapeObjects(*actor);
        }
    }
    btContactSolverInfo& solverInfo = scene->world->getSolverInfo();
    solverInfo.m_numIterations = iterations;
    // Contacts that close more slowly than this do not bounce; the default of -2 becomes a speed
    // of 2.
    solverInfo.m_restitutionVelocityThreshold = -m_BounceThreshold;
    // Wheels and joints act before the step so that this step's solve already takes in their
    // pushes.
    StepWheels(*scene, timeStep);
    PrepareJoints(*scene, timeStep);
    // One object per thread serves all scenes and keeps its storage between steps. Before and
    // After have to bracket the same step of the same scene.
    static thread_local HeightFieldCrossings crossings;
    crossings.Before(*scene);
    // With 0 as the most sub-steps, Bullet advances by the whole timeStep at once instead of
    // saving time up for fixed steps. A timeStep of 0 passes the check above; Bullet then solves
    // nothing, but the code after it still runs.
    scene->world->stepSimulation(timeStep, 0, timeStep);
    crossings.After(*scene);
    for (BulletActor* actor : scene->bodies)
    {
        btRigidBody& body = *actor->body;
        // A negative limit on the actor means it follows the SDK's default. The clamp comes after
        // the step because the solver may have added spin.
        const float limit = actor->maxAngularVelocity >= 0.0f ? actor->maxAngularVelocity : m_MaxAngularVelocity;
        const btVector3 angular = body.getAngularVelocity();
        const float length = angular.length();
        // Scaling keeps the axis: with a limit of 7, a spin of (6, 8, 0) has length 10 and becomes
        // (4.2, 5.6, 0). The second test keeps a resting body from dividing by zero should the
        // limit be negative.
        if (length > limit && length > 0.0f)
        {
            body.setAngularVelocity(angular * (limit / length));
        }
    }
    scene->lastTimeStep = timeStep;
    // Reports wait until the spins are clamped and the step length is stored, so they are built
    // from the step's final state.
    DeliverReports(*scene);
    CheckJointBreaks(*scene);
}
