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

struct SweepHit
{
    bool found = false;
    float fraction = 1.0f;
    btVector3 normal{0.0f, 0.0f, 0.0f};
    btVector3 point{0.0f, 0.0f, 0.0f};
    uint32_t shape = 0;
};

struct ClosestSweep final : btCollisionWorld::ConvexResultCallback
{
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override
    {
        // The single-object query reports world-space normals and points.
        if (result.m_hitFraction < m_closestHitFraction)
        {
            m_closestHitFraction = result.m_hitFraction;
            normal = result.m_hitNormalLocal;
            point = result.m_hitPointLocal;
        }
        return m_closestHitFraction;
    }
    btVector3 normal{0.0f, 0.0f, 0.0f};
    btVector3 point{0.0f, 0.0f, 0.0f};
};

// Sweeps the capsule against each solid shape of ours whose object's bounds
// the swept bounds touch.
struct SceneSweep final : btBroadphaseAabbCallback
{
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
        if (shape.IsTrigger() || shape.actor->id == ownActor || ((groupMask >> shape.group) & 1u) == 0 ||
            !scene->GroupsCollide(shape.group, ownGroup) ||
            std::find(ignoredActors.begin(), ignoredActors.end(), shape.actor->id) != ignoredActors.end())
        {
            return;
        }
        ClosestSweep result;
        result.m_closestHitFraction = hit.found ? hit.fraction : 1.0f;
        btCollisionWorld::objectQuerySingle(capsule, from, to, object, shape.collisionShape.get(), transform, result,
                                            0.0f);
        if (result.hasHit() && (!hit.found || result.m_closestHitFraction < hit.fraction))
        {
            hit.found = true;
            hit.fraction = result.m_closestHitFraction;
            hit.normal = result.normal.fuzzyZero() ? result.normal : result.normal.normalized();
            hit.point = result.point;
            hit.shape = shape.id;
        }
    }

    const BulletScene* scene = nullptr;
    const btConvexShape* capsule = nullptr;
    btTransform from;
    btTransform to;
    uint32_t ownActor = 0;
    uint16_t ownGroup = 0;
    uint32_t groupMask = 0;
    std::vector<uint32_t> ignoredActors;
    SweepHit hit;
};
} // namespace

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

ControllerContact BulletPhysicsSDK::SweepController(BulletController& controller, btVector3& position,
                                                    const btVector3& motion, uint32_t passFlag, uint32_t groupMask,
                                                    uint32_t& outFlags)
{
    ControllerContact contact;
    btVector3 remaining = motion;
    const bool sideways = passFlag == kPhysicsControllerCollisionSides;
    for (int slide = 0; slide < kMaxSlides && !controller.released; ++slide)
    {
        const float length = remaining.length();
        if (length < kShortestMotion)
            break;
        const btVector3 direction = remaining / length;
        const PhysicsControllerDesc& desc = controller.desc;
        btCapsuleShape capsule(desc.radius, desc.height);
        SceneSweep sweep;
        sweep.scene = controller.scene;
        sweep.capsule = &capsule;
        sweep.from = btTransform(btQuaternion::getIdentity(), position);
        sweep.to = btTransform(btQuaternion::getIdentity(), position + remaining);
        sweep.ownActor = controller.actor.id;
        sweep.ownGroup = desc.group;
        sweep.groupMask = groupMask;
        for (const auto& [id, other] : m_Controllers)
        {
            if (other.get() != &controller && (!controller.collide || !other->collide))
                sweep.ignoredActors.push_back(other->actor.id);
        }
        btVector3 minFrom, maxFrom, minTo, maxTo;
        capsule.getAabb(sweep.from, minFrom, maxFrom);
        capsule.getAabb(sweep.to, minTo, maxTo);
        minFrom.setMin(minTo);
        maxFrom.setMax(maxTo);
        controller.scene->world->getBroadphase()->aabbTest(minFrom, maxFrom, sweep);
        if (!sweep.hit.found)
        {
            position += remaining;
            break;
        }
        const float travel = std::max(0.0f, sweep.hit.fraction * length - desc.skinWidth);
        position += direction * travel;
        outFlags |= passFlag;
        contact = {true, sweep.hit.normal, sweep.hit.point};

        if (desc.hitReceiver != nullptr)
        {
            PhysicsControllerShapeHit hit;
            hit.controller = PhysicsControllerHandle{controller.id};
            hit.controllerUserData = desc.userData;
            hit.shape = PhysicsShapeHandle{sweep.hit.shape};
            hit.shapeUserData = m_Shapes.at(sweep.hit.shape)->userData;
            hit.point = FromBullet(sweep.hit.point);
            hit.normal = FromBullet(sweep.hit.normal);
            hit.direction = FromBullet(direction);
            hit.length = length;
            const PhysicsControllerAction action = desc.hitReceiver->OnShapeHit(hit);
            // The receiver may have released the shape, its actor or this
            // controller: look everything up again.
            const auto shape = m_Shapes.find(sweep.hit.shape);
            if (action == PhysicsControllerAction::Push && shape != m_Shapes.end())
            {
                BulletActor& actor = *shape->second->actor;
                if (actor.IsDynamic() && !actor.IsKinematic())
                {
                    // The body takes the controller's speed along the push.
                    const float step = controller.scene->lastTimeStep > 0.0f ? controller.scene->lastTimeStep : 0.02f;
                    const float speed = length / step;
                    const float along = actor.body->getLinearVelocity().dot(direction);
                    if (along < speed && actor.body->getInvMass() > 0.0f)
                    {
                        actor.body->applyCentralImpulse(direction * ((speed - along) / actor.body->getInvMass()));
                        actor.body->activate(true);
                    }
                }
            }
        }
        if (!sideways)
            break;
        // Sideways the slide stays level: climbing is the step's work, which
        // the down pass checks.
        btVector3 normal = sweep.hit.normal;
        normal.setY(0.0f);
        if (normal.length2() < 1.0e-8f)
            break;
        normal.normalize();
        remaining = direction * (length - travel);
        remaining -= normal * remaining.dot(normal);
    }
    return contact;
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
    const btVector3 start = ToBullet(controller->desc.position);
    // Where the feet are: the skin below the capsule.
    const float feet =
        start.y() - controller->desc.height * 0.5f - controller->desc.radius - controller->desc.skinWidth;
    const btVector3 sideways(displacement.x, 0.0f, displacement.z);
    const float rise = std::max(displacement.y, 0.0f);
    const float fall = std::max(-displacement.y, 0.0f);

    // Up by the step offset (when going sideways) and the rise, across,
    // then down by what the step took up and the fall.
    auto move = [&](float stepOffset, btVector3& position, uint32_t& flags)
    {
        position = start;
        flags = 0;
        if (rise + stepOffset > 0.0f)
            SweepController(*controller, position, btVector3(0.0f, rise + stepOffset, 0.0f),
                            kPhysicsControllerCollisionUp, groupMask, flags);
        const float stepped = std::max(0.0f, position.y() - start.y() - rise);
        SweepController(*controller, position, sideways, kPhysicsControllerCollisionSides, groupMask, flags);
        const float down = stepped + fall;
        if (down > 0.0f)
            return SweepController(*controller, position, btVector3(0.0f, -down, 0.0f), kPhysicsControllerCollisionDown,
                                   groupMask, flags);
        return ControllerContact{};
    };
    btVector3 position;
    uint32_t flags = 0;
    const float stepOffset = sideways.length() > kShortestMotion ? controller->desc.stepOffset : 0.0f;
    const ControllerContact ground = move(stepOffset, position, flags);
    // A step that climbed onto ground too steep to stand on, or onto
    // something higher than the step offset, is taken back.
    const bool climbed = position.y() > start.y() + kClimbTolerance;
    const bool unfit = ground.touched && (ground.normal.y() < controller->desc.slopeLimit ||
                                          ground.point.y() - feet > stepOffset + kClimbTolerance);
    if (stepOffset > 0.0f && climbed && unfit && !controller->released)
    {
        move(0.0f, position, flags);
    }

    controller->moving = false;
    if (controller->released)
    {
        m_Controllers.erase(handle.id);
        return flags;
    }
    controller->desc.position = FromBullet(position);
    SetGlobalPosition(controller->actor, controller->desc.position);
    return flags;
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
