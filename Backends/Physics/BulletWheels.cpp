#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Backends/Physics/BulletRecords.h"
#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

// Each wheel is a ray cast before the step. A wheel that touches pushes its
// body off the ground with its suspension spring and grips the ground with
// two tire forces; both are applied as impulses over the step. A grip is
// never more than what stops the slip in this step (shared among the wheels
// that touch), so stiff tires do not overshoot and shake the body, and it
// acts level with the body's centre of mass: gripping below it would roll
// the body over its wheels rather than hold it. The slip is the one the step
// would end with, gravity's pull over the step included, and the wheels grip
// in a few passes: each wheel's share of a pass reckons with the turn its
// grip alone would give the body, which the other wheels' grips take back,
// so one pass leaves part of the slip, and a braked car would creep down a
// slope for ever.

// One wheel in one step: where it is and what its ray found.
struct WheelFrame
{
    BulletShape* shape = nullptr;
    btVector3 origin{0.0f, 0.0f, 0.0f};
    btVector3 up{0.0f, 1.0f, 0.0f};
    btVector3 forward{0.0f, 0.0f, 1.0f};
    bool touching = false;
    PhysicsRaycastHit hit;
    // Found when it pushes on its spring.
    btVector3 normal{0.0f, 1.0f, 0.0f};
    btRigidBody* ground = nullptr;
    float push = 0.0f;
    // Found when it grips: where and how hard in this pass, and in all the
    // step's passes along each direction, up to the tire's limits there.
    btVector3 grip{0.0f, 0.0f, 0.0f};
    btVector3 gripImpulse{0.0f, 0.0f, 0.0f};
    float longitudinalGrip = 0.0f;
    float lateralGrip = 0.0f;
    float longitudinalLimit = 0.0f;
    float lateralLimit = 0.0f;
    // What the brake has left to hold the axle with in this step.
    float brakeLeft = 0.0f;
};

namespace
{
// Passes of the tires' grip over a step (see above): on a car's four wheels
// each takes a third to a half of what the passes before left.
constexpr int kGripPasses = 16;

// The tire's grip at a slip speed.
float TireForce(const PhysicsTireFunction& f, float slip)
{
    float value;
    if (slip <= 0.0f)
        value = 0.0f;
    else if (f.extremumSlip > 0.0f && slip < f.extremumSlip)
        value = f.extremumValue * slip / f.extremumSlip;
    else if (slip < f.asymptoteSlip && f.asymptoteSlip > f.extremumSlip)
        value = f.extremumValue +
                (f.asymptoteValue - f.extremumValue) * (slip - f.extremumSlip) / (f.asymptoteSlip - f.extremumSlip);
    else
        value = f.asymptoteValue;
    return std::max(0.0f, value * f.stiffnessFactor);
}

// The speed an impulse of 1 along `direction` at `point` gives a body there;
// 0 for the ground or a body that does not move.
float ImpulseDenominator(const btRigidBody* body, const btVector3& point, const btVector3& direction)
{
    if (body == nullptr || body->getInvMass() == 0.0f)
        return 0.0f;
    return body->computeImpulseDenominator(point, direction);
}

btRigidBody* GroundBody(const PhysicsRaycastHit& hit,
                        const std::unordered_map<uint32_t, std::unique_ptr<BulletShape>>& shapes)
{
    const auto found = shapes.find(hit.shape.id);
    if (found == shapes.end())
        return nullptr;
    BulletActor& actor = *found->second->actor;
    return actor.IsDynamic() && !actor.IsKinematic() ? actor.body.get() : nullptr;
}

btVector3 PointVelocity(const btRigidBody* body, const btVector3& point)
{
    return body != nullptr ? body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition())
                           : btVector3(0.0f, 0.0f, 0.0f);
}

// What gravity and the forces on a body add to its velocity over the step
// that follows the wheels' pass; 0 for the ground.
btVector3 DriftOverStep(const btRigidBody* body, float timeStep)
{
    if (body == nullptr)
        return btVector3(0.0f, 0.0f, 0.0f);
    return (body->getGravity() + body->getTotalForce() * body->getInvMass()) * timeStep;
}

void ApplyImpulse(btRigidBody* body, const btVector3& impulse, const btVector3& point)
{
    // A sleeping body under a wheel is not woken: a resting vehicle would
    // keep it awake for ever.
    if (body != nullptr && body->isActive())
        body->applyImpulse(impulse, point - body->getCenterOfMassPosition());
}

} // namespace

void BulletPhysicsSDK::SetWheel(PhysicsShapeHandle handle, const PhysicsWheelDesc& desc)
{
    BulletShape* shape = FindShape(handle, "SetWheel");
    if (shape == nullptr)
        return;
    if (shape->kind != PhysicsShapeKind::Wheel)
    {
        ErrorString(FormatString("SetWheel: the physics shape %u is not a wheel", handle.id));
        return;
    }
    if (!IsFiniteWheelDesc(desc))
    {
        ReportInvalidPhysicsParameter("SetWheel");
        return;
    }
    if (!IsSizedWheelDesc(desc))
    {
        ErrorString("SetWheel: a wheel needs a radius and a mass above 0 and a travel of 0 or more");
        return;
    }
    const bool resized = desc.radius != shape->wheel.desc.radius;
    shape->wheel.desc = desc;
    if (resized)
        RebuildGeometry(*shape);
}

PhysicsWheelDesc BulletPhysicsSDK::GetWheel(PhysicsShapeHandle handle) const
{
    const BulletShape* shape = FindShape(handle, "GetWheel");
    return shape != nullptr ? shape->wheel.desc : PhysicsWheelDesc{};
}

bool BulletPhysicsSDK::GetWheelContact(PhysicsShapeHandle handle, PhysicsWheelContact& outContact) const
{
    const BulletShape* shape = FindShape(handle, "GetWheelContact");
    if (shape == nullptr || !shape->wheel.touching)
        return false;
    outContact = shape->wheel.contact;
    return true;
}

float BulletPhysicsSDK::GetWheelAxleSpeed(PhysicsShapeHandle handle) const
{
    const BulletShape* shape = FindShape(handle, "GetWheelAxleSpeed");
    return shape != nullptr ? shape->wheel.axleSpeed : 0.0f;
}

void BulletPhysicsSDK::StepWheels(BulletScene& scene, float timeStep)
{
    if (timeStep <= 0.0f)
        return;
    std::vector<WheelFrame> wheels;
    for (BulletActor* actor : scene.bodies)
    {
        if (actor->wheelCount == 0)
            continue;
        wheels.clear();
        for (BulletShape* shape : actor->shapes)
        {
            if (shape->kind == PhysicsShapeKind::Wheel)
                wheels.emplace_back().shape = shape;
        }
        if (wheels.empty() || !actor->IsDynamic() || actor->IsKinematic())
            continue;
        btRigidBody& body = *actor->body;
        if (!body.isActive())
        {
            // A resting vehicle stays asleep, its wheels where they stood,
            // until a wheel is asked to turn.
            const bool driven =
                std::any_of(wheels.begin(), wheels.end(),
                            [](const WheelFrame& w) { return w.shape->wheel.desc.motorTorque != 0.0f; });
            if (!driven)
                continue;
            body.activate();
        }
        const btTransform actorPose = ActorTransform(*actor);
        int touching = 0;
        for (WheelFrame& wheel : wheels)
        {
            const PhysicsWheelDesc& desc = wheel.shape->wheel.desc;
            const btTransform pose = actorPose * ToBullet(wheel.shape->localPose);
            const btMatrix3x3& basis = pose.getBasis();
            wheel.origin = pose.getOrigin();
            wheel.up = basis.getColumn(1);
            wheel.forward = basis.getColumn(2).rotate(wheel.up, desc.steerAngle);
            const uint16_t group = wheel.shape->group;
            wheel.touching = CastSolidRay(*actor, wheel.origin, -wheel.up, desc.suspensionTravel + desc.radius,
                                          group < 32 ? scene.groupCollision[group] : 0u, wheel.hit);
            wheel.shape->wheel.touching = wheel.touching;
            touching += wheel.touching ? 1 : 0;
        }
        // The springs first, all of them: each alone would roll or pitch the
        // body, which the tires below would take for slip.
        for (WheelFrame& wheel : wheels)
        {
            if (wheel.touching)
                PushOnSpring(body, wheel, touching, timeStep);
        }
        // Then the tires, in each pass each reckoned from the same motion
        // and applied after all of them, so that no wheel's grip turns the
        // body under the next one.
        for (WheelFrame& wheel : wheels)
            TurnAxle(wheel, timeStep);
        for (int pass = 0; pass < kGripPasses; ++pass)
        {
            for (WheelFrame& wheel : wheels)
            {
                if (wheel.touching)
                    Grip(body, wheel, touching, timeStep, pass == 0);
            }
            for (WheelFrame& wheel : wheels)
            {
                if (!wheel.touching)
                    continue;
                ApplyImpulse(&body, wheel.gripImpulse, wheel.grip);
                ApplyImpulse(wheel.ground, -wheel.gripImpulse, ToBullet(wheel.hit.point));
            }
        }
    }
}

void BulletPhysicsSDK::TurnAxle(WheelFrame& wheel, float timeStep)
{
    BulletWheel& state = wheel.shape->wheel;
    const PhysicsWheelDesc& desc = state.desc;
    const float inertia = 0.5f * desc.radius * desc.radius / desc.inverseWheelMass;
    state.axleSpeed += desc.motorTorque * timeStep / inertia;
    // The brake slows the axle first; what it has left holds the axle
    // against the ground's pull.
    const float brakeImpulse = std::fabs(desc.brakeTorque) * timeStep;
    const float stopped = std::min(std::fabs(state.axleSpeed) * inertia, brakeImpulse);
    state.axleSpeed -= std::copysign(stopped / inertia, state.axleSpeed);
    wheel.brakeLeft = brakeImpulse - stopped;
    wheel.longitudinalGrip = 0.0f;
    wheel.lateralGrip = 0.0f;
}

void BulletPhysicsSDK::Grip(btRigidBody& body, WheelFrame& wheel, int touching, float timeStep, bool firstPass)
{
    BulletWheel& state = wheel.shape->wheel;
    const PhysicsWheelDesc& desc = state.desc;
    const float radius = desc.radius;
    const float inertia = 0.5f * radius * radius / desc.inverseWheelMass;
    const btVector3 point = ToBullet(wheel.hit.point);
    btRigidBody* ground = wheel.ground;
    // Where the tires grip the body: over the contact, level with its
    // centre of mass.
    wheel.grip = point + wheel.up * (body.getCenterOfMassPosition() - point).dot(wheel.up);
    const btVector3 relative = PointVelocity(&body, wheel.grip) + DriftOverStep(&body, timeStep) -
                               PointVelocity(ground, point) - DriftOverStep(ground, timeStep);

    // The tire's directions along the ground.
    btVector3 forward = wheel.forward - wheel.normal * wheel.forward.dot(wheel.normal);
    if (forward.fuzzyZero())
        forward = wheel.forward;
    forward.normalize();
    const btVector3 sideways = wheel.normal.cross(forward).normalized();

    // Along the rolling direction the grip speeds the tread and slows the
    // body or the other way round; an axle the brake holds does not turn.
    // The tire's limits come from the slip the step began with.
    const float longitudinalSlip = state.axleSpeed * radius - relative.dot(forward);
    const float lateralSlip = relative.dot(sideways);
    if (firstPass)
    {
        wheel.longitudinalLimit = TireForce(desc.longitudinal, std::fabs(longitudinalSlip)) * timeStep;
        wheel.lateralLimit = TireForce(desc.lateral, std::fabs(lateralSlip)) * timeStep;
    }
    // The grip so far plus what the slip asks, within the limit.
    auto within = [](float sofar, float wanted, float limit) { return std::clamp(sofar + wanted, -limit, limit); };
    const float bodyShare =
        (ImpulseDenominator(&body, wheel.grip, forward) + ImpulseDenominator(ground, point, forward)) * float(touching);
    float longitudinal = wheel.longitudinalGrip;
    if (bodyShare > 0.0f)
    {
        longitudinal = within(wheel.longitudinalGrip, longitudinalSlip / bodyShare, wheel.longitudinalLimit);
        const float added = longitudinal - wheel.longitudinalGrip;
        if (std::fabs(added) * radius <= wheel.brakeLeft)
        {
            wheel.brakeLeft -= std::fabs(added) * radius;
        }
        else
        {
            // The brake lets the axle turn: the grip turns the tread too.
            longitudinal = within(wheel.longitudinalGrip, longitudinalSlip / (bodyShare + radius * radius / inertia),
                                  wheel.longitudinalLimit);
            state.axleSpeed -= (longitudinal - wheel.longitudinalGrip) * radius / inertia;
            const float held = std::min(std::fabs(state.axleSpeed) * inertia, wheel.brakeLeft);
            state.axleSpeed -= std::copysign(held / inertia, state.axleSpeed);
            wheel.brakeLeft -= held;
        }
    }

    // Across it the grip only slows the body.
    const float sideShare =
        (ImpulseDenominator(&body, wheel.grip, sideways) + ImpulseDenominator(ground, point, sideways)) *
        float(touching);
    float lateral = wheel.lateralGrip;
    if (sideShare > 0.0f)
        lateral = within(wheel.lateralGrip, -lateralSlip / sideShare, wheel.lateralLimit);
    wheel.gripImpulse = forward * (longitudinal - wheel.longitudinalGrip) + sideways * (lateral - wheel.lateralGrip);
    wheel.longitudinalGrip = longitudinal;
    wheel.lateralGrip = lateral;
    if (!firstPass)
        return;

    PhysicsWheelContact& contact = state.contact;
    contact.shape = wheel.hit.shape;
    contact.userData = wheel.hit.userData;
    contact.point = wheel.hit.point;
    contact.normal = FromBullet(wheel.normal);
    contact.longitudinalDirection = FromBullet(forward);
    contact.lateralDirection = FromBullet(sideways);
    contact.force = wheel.push;
    contact.longitudinalSlip = longitudinalSlip;
    contact.lateralSlip = lateralSlip;
}

void BulletPhysicsSDK::PushOnSpring(btRigidBody& body, WheelFrame& wheel, int touching, float timeStep)
{
    const PhysicsWheelDesc& desc = wheel.shape->wheel.desc;
    const btVector3 point = ToBullet(wheel.hit.point);
    wheel.normal = ToBullet(wheel.hit.normal);
    if (wheel.normal.fuzzyZero())
        wheel.normal = wheel.up;
    wheel.ground = GroundBody(wheel.hit, m_Shapes);
    const btVector3 relative = PointVelocity(&body, point) - PointVelocity(wheel.ground, point);
    // The suspension is squeezed along the wheel's up axis and pushes off
    // the ground along its normal, never pulling.
    const float reach = desc.suspensionTravel + desc.radius;
    const float compression = std::clamp(reach - wheel.hit.distance, 0.0f, desc.suspensionTravel);
    const float closing = -relative.dot(wheel.up);
    wheel.push =
        std::max(0.0f, desc.suspension.spring * (compression - desc.suspension.targetValue * desc.suspensionTravel) +
                           desc.suspension.damper * closing);
    btVector3 impulse = wheel.normal * (wheel.push * timeStep);
    // Pressed past its travel, the wheel stops the body like a bump.
    const float approach = -relative.dot(wheel.normal);
    if (wheel.hit.distance < desc.radius && approach > 0.0f)
    {
        const float denominator = ImpulseDenominator(&body, point, wheel.normal) * float(touching);
        if (denominator > 0.0f)
            impulse += wheel.normal * (approach / denominator);
    }
    ApplyImpulse(&body, impulse, point);
    ApplyImpulse(wheel.ground, -impulse, point);
}
