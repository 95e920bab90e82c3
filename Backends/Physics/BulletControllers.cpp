#include "Backends/Physics/BulletHeightFields.h"
#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Backends/Physics/BulletRecords.h"
#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Slides of one sideways pass, and the motion too short to sweep.
constexpr int kMaxSlides = 4;
constexpr float kShortestMotion = 1.0e-5f;
// A step that ends this much higher than it began climbed something.
constexpr float kClimbTolerance = 1.0e-4f;
// A surface whose normal turns from the motion by less than this cosine
// only grazes the capsule: it moves along the surface, not into it. Such a
// wall beside a jump, or the floor under a walk, stops nothing.
constexpr float kGrazingCosine = 1.0e-3f;
// How far past a foot's contact, away from the capsule, the ground under it
// is looked for: on an edge, just onto the face the edge bounds.
constexpr float kFootInset = 0.01f;
// Tries at pushing the capsule out of what overlaps it.
constexpr int kOverlapPasses = 3;

// Finite, with its lengths within the layer's range.
bool SaneControllerDesc(const PhysicsControllerDesc& desc)
{
    return IsFiniteValue(desc.position) && IsSaneExtent(desc.radius) && IsSaneExtent(desc.height) &&
           IsFiniteValue(desc.slopeLimit) && IsSaneExtent(desc.skinWidth) && IsSaneExtent(desc.stepOffset);
}

bool ValidControllerDesc(const PhysicsControllerDesc& desc)
{
    return desc.radius > 0.0f && desc.height >= 0.0f && desc.skinWidth >= 0.0f && desc.stepOffset >= 0.0f &&
           desc.group < 32;
}

struct ClosestSweep final : btCollisionWorld::ConvexResultCallback
{
    explicit ClosestSweep(const btVector3& sweepDirection)
        : direction(sweepDirection)
    {
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override
    {
        // The single-object query reports world-space normals and points.
        const btVector3& found = result.m_hitNormalLocal;
        const bool blocks = found.dot(direction) < -kGrazingCosine * found.length();
        if (blocks && result.m_hitFraction < m_closestHitFraction)
        {
            m_closestHitFraction = result.m_hitFraction;
            normal = found;
            point = result.m_hitPointLocal;
            hit = true;
        }
        return m_closestHitFraction;
    }

    btVector3 direction;
    btVector3 normal{0.0f, 0.0f, 0.0f};
    btVector3 point{0.0f, 0.0f, 0.0f};
    bool hit = false;
};

// Sweeps the capsule against each solid shape of ours whose object's bounds
// the swept bounds touch.
struct SceneSweep final : btBroadphaseAabbCallback
{
    explicit SceneSweep(const ControllerFilter& controllerFilter)
        : filter(controllerFilter)
    {
    }

    bool process(const btBroadphaseProxy* proxy) override
    {
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (object->getUserIndex() == kBulletShapeObject)
        {
            Test(*static_cast<const BulletShape*>(object->getUserPointer()), object, object->getWorldTransform());
        }
        else if (object->getUserIndex() == kBulletActorBody)
        {
            const auto* actor = static_cast<const BulletActor*>(object->getUserPointer());
            if (!actor->UsesCompound())
            {
                Test(*static_cast<const BulletShape*>(object->getCollisionShape()->getUserPointer()), object,
                     object->getWorldTransform());
                return true;
            }
            const btCompoundShape& compound = *actor->compound;
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
            {
                Test(*static_cast<const BulletShape*>(compound.getChildShape(i)->getUserPointer()), object,
                     object->getWorldTransform() * compound.getChildTransform(i));
            }
        }
        return true;
    }

    void Test(const BulletShape& shape, btCollisionObject* object, const btTransform& transform)
    {
        if (!filter.Blocks(shape))
            return;
        ClosestSweep result(direction);
        result.m_closestHitFraction = hit.found ? hit.distance / reach : 1.0f;
        // Bullet sweeps against each triangle of a mesh or a terrain grown
        // by the shape's margin, and so meets it that much early: the hit
        // is taken back to the surface itself, or the capsule would walk a
        // margin above a terrain and drop onto it whenever it stood still.
        const btCollisionShape& geometry = *shape.collisionShape;
        const float margin = geometry.isConcave() ? geometry.getMargin() : 0.0f;
        if (margin > 0.0f)
            result.m_closestHitFraction = std::min(1.0f, result.m_closestHitFraction + margin / reach);
        btCollisionWorld::objectQuerySingle(capsule, from, to, object, &geometry, transform, result, 0.0f);
        if (!result.hit)
            return;
        const btVector3 normal = result.normal.fuzzyZero() ? result.normal : result.normal.normalized();
        float distance = result.m_closestHitFraction * reach;
        if (margin > 0.0f)
        {
            distance += margin / std::max(-normal.dot(direction), kGrazingCosine);
            if (distance > reach || (hit.found && distance >= hit.distance))
                return;
        }
        hit.found = true;
        hit.distance = distance;
        hit.normal = normal;
        hit.point = result.point - normal * margin;
        hit.shape = shape.id;
    }

    const ControllerFilter& filter;
    const btConvexShape* capsule = nullptr;
    btTransform from;
    btTransform to;
    btVector3 direction;
    float reach = 0.0f;
    ControllerHit hit;
};

// How far under a height field's surface a point lies, within the field
// and above its base; 0 elsewhere.
float DepthUnderSurface(const BulletShape& field, const btCollisionObject& object, const btVector3& point)
{
    const btVector3 local = object.getWorldTransform().invXform(point);
    float surface = 0.0f;
    if (!GetHeightFieldSurface(field, local.x(), local.z(), surface) || local.y() < GetHeightFieldFrame(field).base)
        return 0.0f;
    return std::max(0.0f, surface - local.y());
}

// The objects whose bounds meet a box.
struct NearObjects final : btBroadphaseAabbCallback
{
    explicit NearObjects(std::vector<btCollisionObject*>& found)
        : objects(found)
    {
        objects.clear();
    }
    bool process(const btBroadphaseProxy* proxy) override
    {
        objects.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<btCollisionObject*>& objects;
};

// How deep the capsule lies in each solid shape it overlaps, and which way
// out: the deepest point of each shape counts once.
struct OverlapPush final : btCollisionWorld::ContactResultCallback
{
    explicit OverlapPush(const ControllerFilter& controllerFilter)
        : filter(controllerFilter)
    {
    }

    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* capsule, int, int,
                             const btCollisionObjectWrapper* other, int, int) override
    {
        const auto* shape = static_cast<const BulletShape*>(other->getCollisionShape()->getUserPointer());
        if (point.getDistance() >= 0.0f || shape == nullptr || !filter.Blocks(*shape))
            return 0.0f;
        // Bullet's normal points from the second object to the first.
        const btVector3 out = capsule->getCollisionObject() == probe ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        const float depth = -point.getDistance();
        auto deepest =
            std::find_if(pushes.begin(), pushes.end(), [&](const auto& push) { return push.first == shape; });
        if (deepest == pushes.end())
            pushes.push_back({shape, out * depth});
        else if (depth > deepest->second.length())
            deepest->second = out * depth;
        return 0.0f;
    }

    btVector3 Total() const
    {
        btVector3 total(0.0f, 0.0f, 0.0f);
        for (const auto& push : pushes)
            total += push.second;
        return total;
    }

    const ControllerFilter& filter;
    const btCollisionObject* probe = nullptr;
    std::vector<std::pair<const BulletShape*, btVector3>> pushes;
};
} // namespace

bool ControllerFilter::Blocks(const BulletShape& shape) const
{
    return !shape.IsTrigger() && shape.actor->id != ownActor && ((groupMask >> shape.group) & 1u) != 0 &&
           scene->GroupsCollide(shape.group, ownGroup) &&
           std::find(ignoredActors.begin(), ignoredActors.end(), shape.actor->id) == ignoredActors.end();
}

BulletController* BulletPhysicsSDK::FindController(PhysicsControllerHandle controller, const char* operation) const
{
    const auto found = m_Controllers.find(controller.id);
    if (found == m_Controllers.end() || found->second->released)
    {
        ErrorString(FormatString("%s: the character controller %u does not exist", operation, controller.id));
        return nullptr;
    }
    return found->second.get();
}

PhysicsControllerHandle BulletPhysicsSDK::CreateController(PhysicsSceneHandle sceneHandle,
                                                           const PhysicsControllerDesc& desc)
{
    BulletScene* scene = FindScene(sceneHandle, "CreateController");
    if (scene == nullptr)
        return {};
    if (!SaneControllerDesc(desc))
    {
        ReportInvalidPhysicsParameter("CreateController");
        return {};
    }
    if (!ValidControllerDesc(desc))
    {
        ErrorString("CreateController: a size, limit or position is not finite or out of range");
        return {};
    }
    PhysicsActorDesc actorDesc;
    actorDesc.globalPose = {desc.position, {0.0f, 0.0f, 0.0f, 1.0f}};
    actorDesc.hasBody = true;
    actorDesc.body.flags = kPhysicsBodyKinematic;
    actorDesc.group = 0;
    PhysicsShapeDesc capsule;
    capsule.kind = PhysicsShapeKind::Capsule;
    capsule.radius = desc.radius;
    capsule.height = desc.height;
    capsule.group = desc.group;
    capsule.userData = desc.userData;
    actorDesc.shapes.push_back(capsule);
    const PhysicsActorHandle actor = CreateActor(sceneHandle, actorDesc);
    if (!actor.IsValid())
        return {};
    auto controller = std::make_unique<BulletController>();
    controller->id = m_NextId++;
    controller->scene = scene;
    controller->desc = desc;
    controller->actor = actor;
    controller->shape = GetActorShapes(actor).front();
    const PhysicsControllerHandle handle{controller->id};
    m_Controllers.emplace(controller->id, std::move(controller));
    return handle;
}

void BulletPhysicsSDK::ReleaseController(PhysicsControllerHandle handle)
{
    BulletController* controller = FindController(handle, "ReleaseController");
    if (controller == nullptr)
        return;
    ReleaseActor(controller->actor);
    if (controller->moving)
        controller->released = true;
    else
        m_Controllers.erase(handle.id);
}

PhysicsActorHandle BulletPhysicsSDK::GetControllerActor(PhysicsControllerHandle handle) const
{
    const BulletController* controller = FindController(handle, "GetControllerActor");
    return controller != nullptr ? controller->actor : PhysicsActorHandle{};
}

ControllerFilter BulletPhysicsSDK::MakeControllerFilter(const BulletController& controller, uint32_t groupMask) const
{
    ControllerFilter filter;
    filter.scene = controller.scene;
    filter.ownActor = controller.actor.id;
    filter.ownGroup = controller.desc.group;
    filter.groupMask = groupMask;
    for (const auto& [id, other] : m_Controllers)
    {
        if (other.get() != &controller && (!controller.collide || !other->collide))
            filter.ignoredActors.push_back(other->actor.id);
    }
    return filter;
}

ControllerHit BulletPhysicsSDK::SweepController(const BulletController& controller, const ControllerFilter& filter,
                                                const btVector3& position, const btVector3& direction,
                                                float reach) const
{
    const PhysicsControllerDesc& desc = controller.desc;
    btCapsuleShape capsule(desc.radius, desc.height);
    SceneSweep sweep(filter);
    sweep.capsule = &capsule;
    sweep.from = btTransform(btQuaternion::getIdentity(), position);
    sweep.to = btTransform(btQuaternion::getIdentity(), position + direction * reach);
    sweep.direction = direction;
    sweep.reach = reach;
    btVector3 minFrom, maxFrom, minTo, maxTo;
    capsule.getAabb(sweep.from, minFrom, maxFrom);
    capsule.getAabb(sweep.to, minTo, maxTo);
    minFrom.setMin(minTo);
    maxFrom.setMax(maxTo);
    controller.scene->world->getBroadphase()->aabbTest(minFrom, maxFrom, sweep);
    return sweep.hit;
}

btVector3 BulletPhysicsSDK::PushControllerOut(const BulletController& controller, const ControllerFilter& filter,
                                              btVector3 position) const
{
    const PhysicsControllerDesc& desc = controller.desc;
    btCapsuleShape capsule(desc.radius, desc.height);
    btCollisionObject probe;
    probe.setCollisionShape(&capsule);
    for (int pass = 0; pass < kOverlapPasses; ++pass)
    {
        const btTransform placed(btQuaternion::getIdentity(), position);
        probe.setWorldTransform(placed);
        // A capsule a skin away from everything, as moves leave it, is
        // tested no further: only what reaches into half its skin may lie
        // in it.
        btVector3 min, max;
        capsule.getAabb(placed, min, max);
        const btVector3 inset(desc.skinWidth * 0.5f, desc.skinWidth * 0.5f, desc.skinWidth * 0.5f);
        NearObjects near(m_NearObjects);
        controller.scene->world->getBroadphase()->aabbTest(min + inset, max - inset, near);
        if (near.objects.empty())
            break;
        OverlapPush overlaps(filter);
        overlaps.probe = &probe;
        float lift = 0.0f;
        for (btCollisionObject* object : near.objects)
        {
            // A terrain is solid under its surface: the capsule's foot goes
            // up onto it. Its triangles one by one would push a capsule deep
            // in it sideways, or down through it.
            if (object->getUserIndex() == kBulletShapeObject)
            {
                const auto& shape = *static_cast<const BulletShape*>(object->getUserPointer());
                if (shape.kind == PhysicsShapeKind::HeightField)
                {
                    if (filter.Blocks(shape))
                        lift = std::max(lift, DepthUnderSurface(
                                                  shape, *object,
                                                  position - btVector3(0.0f, desc.height * 0.5f + desc.radius, 0.0f)));
                    continue;
                }
            }
            controller.scene->world->contactPairTest(&probe, object, overlaps);
        }
        const btVector3 push = overlaps.Total() + btVector3(0.0f, lift, 0.0f);
        if (push.length2() < kShortestMotion * kShortestMotion)
            break;
        position += push;
    }
    return position;
}

void BulletPhysicsSDK::ReportControllerHit(BulletController& controller, const ControllerHit& hit,
                                           const btVector3& direction, float length, float pushSpeed)
{
    const PhysicsControllerDesc& desc = controller.desc;
    if (desc.hitReceiver == nullptr)
        return;
    PhysicsControllerShapeHit report;
    report.controller = PhysicsControllerHandle{controller.id};
    report.controllerUserData = desc.userData;
    report.shape = PhysicsShapeHandle{hit.shape};
    report.shapeUserData = m_Shapes.at(hit.shape)->userData;
    report.point = FromBullet(hit.point);
    report.normal = FromBullet(hit.normal);
    report.direction = FromBullet(direction);
    report.length = length;
    const PhysicsControllerAction action = desc.hitReceiver->OnShapeHit(report);
    // The receiver may have released the shape, its actor or this
    // controller: look everything up again.
    const auto shape = m_Shapes.find(hit.shape);
    if (action != PhysicsControllerAction::Push || pushSpeed <= 0.0f || shape == m_Shapes.end())
        return;
    BulletActor& actor = *shape->second->actor;
    if (!actor.IsDynamic() || actor.IsKinematic() || actor.body->getInvMass() <= 0.0f)
        return;
    // The body gets out of the way at the controller's own speed, level:
    // what the capsule meets above or below it is not pushed.
    btVector3 along(direction.x(), 0.0f, direction.z());
    if (along.length2() < 1.0e-8f)
        return;
    along.normalize();
    const float now = actor.body->getLinearVelocity().dot(along);
    if (now < pushSpeed)
    {
        actor.body->applyCentralImpulse(along * ((pushSpeed - now) / actor.body->getInvMass()));
        actor.body->activate(true);
    }
}

ControllerMove BulletPhysicsSDK::TryControllerMove(BulletController& controller, const ControllerFilter& filter,
                                                   const btVector3& sideways, float rise, float fall, float stepOffset,
                                                   float snap)
{
    // Every sweep reaches one skin width further than the motion: what lies
    // within the skin is touched, and the capsule stops a skin width short
    // of it. A controller standing or walking on a floor touches it in every
    // move.
    const float skin = controller.desc.skinWidth;
    const btVector3 start = ToBullet(controller.desc.position);
    const btVector3 up(0.0f, 1.0f, 0.0f);
    ControllerMove move;
    move.position = start;

    // Up by the rise and the step offset; only what the rise itself meets is
    // above the capsule, what lies beyond it just lowers the step.
    const float lift = rise + stepOffset;
    if (lift > 0.0f)
    {
        const ControllerHit hit = SweepController(controller, filter, move.position, up, lift + skin);
        move.position += up * (hit.found ? std::clamp(hit.distance - skin, 0.0f, lift) : lift);
        if (hit.found && hit.distance <= rise + skin)
        {
            move.flags |= kPhysicsControllerCollisionUp;
            ReportControllerHit(controller, hit, up, rise, 0.0f);
        }
    }
    const float stepped = std::max(0.0f, move.position.y() - start.y() - rise);

    // Across, sliding along what it meets, level: climbing is the step's
    // work, which the down pass finishes.
    const float timeStep = controller.scene->lastTimeStep > 0.0f ? controller.scene->lastTimeStep : 0.02f;
    const float pushSpeed = sideways.length() / timeStep;
    btVector3 remaining = sideways;
    for (int slide = 0; slide < kMaxSlides && !controller.released; ++slide)
    {
        const float length = remaining.length();
        if (length < kShortestMotion)
            break;
        const btVector3 direction = remaining / length;
        const ControllerHit hit = SweepController(controller, filter, move.position, direction, length + skin);
        if (!hit.found)
        {
            move.position += remaining;
            break;
        }
        const float travel = std::clamp(hit.distance - skin, 0.0f, length);
        move.position += direction * travel;
        move.flags |= kPhysicsControllerCollisionSides;
        ReportControllerHit(controller, hit, direction, length, pushSpeed);
        btVector3 normal(hit.normal.x(), 0.0f, hit.normal.z());
        if (normal.length2() < 1.0e-8f)
            break;
        normal.normalize();
        remaining = direction * (length - travel);
        remaining -= normal * remaining.dot(normal);
    }

    // Down by what the step took up and the fall. A walker going down
    // stairs or a slope goes on down onto the step or the slope below, as
    // far as the step offset, so it stays on the ground; past that, or onto
    // ground too steep to stand on, it falls.
    const float drop = stepped + fall;
    if (!controller.released)
    {
        ControllerHit hit = SweepController(controller, filter, move.position, -up, drop + snap + skin);
        if (hit.found && hit.distance > drop + skin && !IsWalkableGround(controller, filter, hit))
            hit.found = false;
        move.position -= up * (hit.found ? std::clamp(hit.distance - skin, 0.0f, drop + snap) : drop);
        if (hit.found)
        {
            move.flags |= kPhysicsControllerCollisionDown;
            move.ground = hit;
            ReportControllerHit(controller, hit, -up, drop, 0.0f);
        }
    }
    return move;
}

bool BulletPhysicsSDK::IsWalkableGround(const BulletController& controller, const ControllerFilter& filter,
                                        const ControllerHit& ground) const
{
    const float slopeLimit = controller.desc.slopeLimit;
    if (ground.normal.y() >= slopeLimit)
        return true;
    // A rounded foot on an edge gets a normal leaning from the edge towards
    // the foot, whatever the faces beside it. The ground is the face just
    // past the contact, away from the foot: the top of a step, or the slope
    // itself when the contact lies on a slope.
    btVector3 away(-ground.normal.x(), 0.0f, -ground.normal.z());
    if (away.length2() < 1.0e-8f)
        return false;
    away.normalize();
    const float skin = std::max(controller.desc.skinWidth, kFootInset);
    const btVector3 above = ground.point + away * kFootInset + btVector3(0.0f, skin, 0.0f);
    const BulletActor& own = *m_Actors.at(controller.actor.id);
    const uint32_t mask = filter.groupMask & controller.scene->groupCollision[controller.desc.group];
    PhysicsRaycastHit face;
    if (!CastSolidRay(own, above, btVector3(0.0f, -1.0f, 0.0f), 2.0f * skin, mask, face))
        return false;
    return face.normal.y >= slopeLimit;
}

uint32_t BulletPhysicsSDK::MoveController(PhysicsControllerHandle handle, const Vector3f& displacement,
                                          uint32_t groupMask, float minDistance)
{
    BulletController* controller = FindController(handle, "MoveController");
    if (controller == nullptr)
        return 0;
    if (!IsFiniteValue(displacement) || !IsFiniteValue(minDistance))
    {
        ReportInvalidPhysicsParameter("MoveController");
        return 0;
    }
    if (Magnitude(displacement) < minDistance)
        return 0;
    controller->moving = true;
    // What moved into the capsule since its last move (a platform rising
    // under it, a door closing on it) first pushes it out.
    const ControllerFilter filter = MakeControllerFilter(*controller, groupMask);
    controller->desc.position = FromBullet(PushControllerOut(*controller, filter, ToBullet(controller->desc.position)));
    const btVector3 start = ToBullet(controller->desc.position);
    // Where the feet are: the skin below the capsule.
    const float feet =
        start.y() - controller->desc.height * 0.5f - controller->desc.radius - controller->desc.skinWidth;
    const btVector3 sideways(displacement.x, 0.0f, displacement.z);
    const float rise = std::max(displacement.y, 0.0f);
    const float fall = std::max(-displacement.y, 0.0f);
    const float stepOffset = sideways.length() > kShortestMotion ? controller->desc.stepOffset : 0.0f;
    // Only a walker that stood on the ground and does not rise keeps to it.
    const float snap = controller->grounded && rise <= 0.0f ? stepOffset : 0.0f;
    ControllerMove move = TryControllerMove(*controller, filter, sideways, rise, fall, stepOffset, snap);
    // A step that climbed onto ground too steep to stand on, or onto
    // something higher than the step offset, is taken back.
    const ControllerHit& ground = move.ground;
    const bool climbed = move.position.y() > start.y() + kClimbTolerance;
    if (stepOffset > 0.0f && climbed && ground.found && !controller->released &&
        (ground.point.y() - feet > stepOffset + kClimbTolerance || !IsWalkableGround(*controller, filter, ground)))
    {
        move = TryControllerMove(*controller, filter, sideways, rise, fall, 0.0f, 0.0f);
    }

    controller->moving = false;
    if (controller->released)
    {
        m_Controllers.erase(handle.id);
        return move.flags;
    }
    controller->desc.position = FromBullet(move.position);
    controller->grounded = (move.flags & kPhysicsControllerCollisionDown) != 0;
    SetGlobalPosition(controller->actor, controller->desc.position);
    return move.flags;
}

Vector3f BulletPhysicsSDK::GetControllerPosition(PhysicsControllerHandle handle) const
{
    const BulletController* controller = FindController(handle, "GetControllerPosition");
    return controller != nullptr ? controller->desc.position : Vector3f{0.0f, 0.0f, 0.0f};
}

Vector3f BulletPhysicsSDK::GetControllerFilteredPosition(PhysicsControllerHandle handle) const
{
    const BulletController* controller = FindController(handle, "GetControllerFilteredPosition");
    return controller != nullptr ? controller->desc.position : Vector3f{0.0f, 0.0f, 0.0f};
}

void BulletPhysicsSDK::SetControllerPosition(PhysicsControllerHandle handle, const Vector3f& position)
{
    BulletController* controller = FindController(handle, "SetControllerPosition");
    if (controller == nullptr)
        return;
    if (!IsFiniteValue(position))
    {
        ReportInvalidPhysicsParameter("SetControllerPosition");
        return;
    }
    controller->desc.position = position;
    controller->grounded = false;
    SetGlobalPosition(controller->actor, position);
}

void BulletPhysicsSDK::SetControllerStepOffset(PhysicsControllerHandle handle, float stepOffset)
{
    BulletController* controller = FindController(handle, "SetControllerStepOffset");
    if (controller == nullptr)
        return;
    if (!IsSaneExtent(stepOffset) || stepOffset < 0.0f)
    {
        ReportInvalidPhysicsParameter("SetControllerStepOffset");
        return;
    }
    controller->desc.stepOffset = stepOffset;
}

void BulletPhysicsSDK::SetControllerRadius(PhysicsControllerHandle handle, float radius)
{
    BulletController* controller = FindController(handle, "SetControllerRadius");
    if (controller == nullptr)
        return;
    if (!IsSaneExtent(radius) || radius <= 0.0f)
    {
        ReportInvalidPhysicsParameter("SetControllerRadius");
        return;
    }
    controller->desc.radius = radius;
    SetCapsuleRadius(controller->shape, radius);
}

void BulletPhysicsSDK::SetControllerHeight(PhysicsControllerHandle handle, float height)
{
    BulletController* controller = FindController(handle, "SetControllerHeight");
    if (controller == nullptr)
        return;
    if (!IsSaneExtent(height) || height < 0.0f)
    {
        ReportInvalidPhysicsParameter("SetControllerHeight");
        return;
    }
    controller->desc.height = height;
    SetCapsuleHeight(controller->shape, height);
}

void BulletPhysicsSDK::SetControllerCollision(PhysicsControllerHandle handle, bool collide)
{
    if (BulletController* controller = FindController(handle, "SetControllerCollision"))
        controller->collide = collide;
}
