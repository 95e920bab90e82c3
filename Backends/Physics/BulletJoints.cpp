// Joints on Bullet. A revolute joint is a hinge constraint, or a
// six-degree-of-freedom spring constraint with one free turn while its spring
// is on (the hinge has no spring); a distance joint is a constraint of our
// own; a six-degree-of-freedom joint is the six-degree-of-freedom spring
// constraint, whose limits and drives act per axis. Break limits are checked
// against the solver's feedback after every step.
#include "Backends/Physics/BulletDistanceConstraint.h"
#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Backends/Physics/BulletRecords.h"
#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <cmath>
#include <initializer_list>

namespace
{
// The spring constraint's turns are the second body's against the first;
// the layer's angles are the first actor's against the second.
constexpr float kSpringConstraintTurn = -1.0f;
// The spring constraint numbers its axes 0 to 2 for slides and 3 to 5 for turns about x, y and z.
// With the AxisX layout the joint's axis is x, so turn 3 is the one about the joint's axis.
constexpr int kTwistIndex = 3;
// Solver iterations of a six-degree-of-freedom joint (see BuildConstraint).
constexpr int kSixDofIterations = 30;

// Where the axis of a joint frame is: the hinge turns about its frame's z,
// the six-degree-of-freedom constraint twists about its frame's x.
enum class FrameLayout
{
    AxisZ,
    AxisX,
};

// The axis has priority: it keeps its direction, and the normal is bent to stand square to it.
// Axis (0, 0, 2) with normal (1, 0, 1) gives (0, 0, 1) and (1, 0, 0).
void OrthonormalAxes(const Vector3f& axis, const Vector3f& normal, btVector3& outAxis, btVector3& outNormal)
{
    outAxis = ToBullet(axis);
    // The comparison is on the squared length, so an axis shorter than 1e-5 counts as having no
    // direction and becomes x.
    if (outAxis.length2() < 1e-10f)
        outAxis = btVector3(1.0f, 0.0f, 0.0f);
    else
        outAxis.normalize();
    outNormal = ToBullet(normal);
    // Takes away the part of the normal that runs along the axis. A zero normal, or one parallel
    // to the axis, leaves next to nothing.
    outNormal -= outAxis * outAxis.dot(outNormal);
    if (outNormal.length2() < 1e-10f)
    {
        btVector3 other;
        // Any direction square to the axis will do here. Both joint frames then pick theirs on
        // their own, so the zero angle between them is arbitrary but repeatable.
        btPlaneSpace1(outAxis, outNormal, other);
    }
    outNormal.normalize();
}

// The joint frame in its actor's space, right-handed in both layouts. With axis (0, 0, 1) and
// normal (1, 0, 0), b is (0, 1, 0) and the AxisZ layout gives the identity.
btTransform JointFrame(const Vector3f& anchor, const Vector3f& axis, const Vector3f& normal, FrameLayout layout)
{
    btVector3 a, n;
    OrthonormalAxes(axis, normal, a, n);
    const btVector3 b = a.cross(n);
    // Columns (normal, axis x normal, axis) or (axis, normal, axis x normal).
    const btVector3 columns[3] = {layout == FrameLayout::AxisZ ? n : a, layout == FrameLayout::AxisZ ? b : n,
                                  layout == FrameLayout::AxisZ ? a : b};
    // The matrix constructor takes its elements row by row, so the three columns are spread across
    // its arguments.
    const btMatrix3x3 basis(columns[0].x(), columns[1].x(), columns[2].x(), columns[0].y(), columns[1].y(),
                            columns[2].y(), columns[0].z(), columns[1].z(), columns[2].z());
    return btTransform(basis, ToBullet(anchor));
}

// An actor's frame in its body's centre-of-mass frame; a static actor or the
// world takes part as Bullet's fixed body, whose frame is the world.
btTransform BodyFrame(const BulletActor* actor, const btTransform& actorFrame)
{
    if (actor == nullptr)
        return actorFrame;
    // massLocal places the centre of mass in the actor, while Bullet measures a body's constraint
    // frame from the centre of mass; the inverse moves the frame from one to the other.
    if (actor->IsDynamic())
        return actor->massLocal.inverse() * actorFrame;
    // The pose is baked into the frame, so a constraint built before the pose changes still holds
    // the old place until it is rebuilt.
    return ToBullet(actor->staticPose) * actorFrame;
}

// Must choose by the same test as BodyFrame: a frame given in world space is right only together
// with the fixed body, and one in centre-of-mass space only with the actor's own body.
btRigidBody& BodyOf(const BulletActor* actor)
{
    return actor != nullptr && actor->IsDynamic() ? *actor->body : btTypedConstraint::getFixedBody();
}

// Reads the actor's present pose, unlike BodyFrame, whose result is fixed when the constraint is
// built. A null actor is the world, so its frame is returned as it is.
btTransform WorldFrameOf(const BulletActor* actor, const btTransform& actorFrame)
{
    return actor != nullptr ? ActorTransform(*actor) * actorFrame : actorFrame;
}

// Decides both the constraint's class and its frame layout in MakeConstraint. A change of the
// spring flag therefore needs a new constraint, not just new settings on the old one.
bool UsesSpringConstraint(const PhysicsJointDesc& desc)
{
    return desc.kind == PhysicsJointKind::SixDof ||
           (desc.kind == PhysicsJointKind::Revolute && (desc.revolute.flags & kPhysicsRevoluteSpringEnabled) != 0);
}

// A spring of zero stiffness does not count as soft even with its flag on: the range then stays a
// hard limit of the constraint.
bool HasSoftDistance(const PhysicsJointDesc& desc)
{
    return (desc.distance.flags & kPhysicsDistanceSpringEnabled) != 0 && desc.distance.spring.spring > 0.0f;
}

// Free, when the lower end is above the upper one.
void SetMotion(btGeneric6DofSpring2Constraint& constraint, int index, int32_t motion, float low, float high)
{
    // Equal ends lock the axis at zero. A value that is neither locked nor limited counts as free
    // and gets the crossed range 1 to -1.
    if (motion == kPhysicsMotionLocked)
        constraint.setLimit(index, 0.0f, 0.0f);
    else if (motion == kPhysicsMotionLimited)
        constraint.setLimit(index, low, high);
    else
        constraint.setLimit(index, 1.0f, -1.0f);
}

// The two bits of the drive type are independent: 1 turns on the spring towards the target, 2 the
// motor towards the target velocity, 3 both. Targets must already be in the constraint's own sense
// of turn.
void SetDrive(btGeneric6DofSpring2Constraint& constraint, int index, const PhysicsDrive& drive, float target,
              float targetVelocity)
{
    constexpr int32_t kPositionDrive = 1;
    constexpr int32_t kVelocityDrive = 2;
    const bool position = (drive.driveType & kPositionDrive) != 0;
    const bool velocity = (drive.driveType & kVelocityDrive) != 0;
    constraint.enableSpring(index, position);
    if (position)
    {
        constraint.setStiffness(index, drive.spring);
        constraint.setDamping(index, drive.damping);
        constraint.setEquilibriumPoint(index, target);
    }
    constraint.enableMotor(index, velocity);
    if (velocity)
    {
        constraint.setTargetVelocity(index, targetVelocity);
        constraint.setMaxMotorForce(index, drive.forceLimit);
    }
}

// The turns about x, y and z, in the order the spring constraint takes them.
btVector3 TurnsOf(const Quaternionf& rotation)
{
    // For a rotation made as X times Y times Z, m[0][2] is the sine of the y turn, and the other
    // elements used are sines and cosines of x or z scaled by the cosine of y. A quarter turn
    // about x has m[1][2] = -1 and m[2][2] = 0, so atan2(1, 0) gives pi/2.
    const btMatrix3x3 m(ToBullet(rotation));
    // Rounding can carry the element just past 1, where asin returns NaN; the clamp keeps the
    // target a number.
    const float sinY = std::clamp(m[0][2], -1.0f, 1.0f);
    return btVector3(std::atan2(-m[1][2], m[2][2]), std::asin(sinY), std::atan2(-m[0][1], m[0][0]));
}

void ConfigureSixDof(btGeneric6DofSpring2Constraint& constraint, const PhysicsSixDofDesc& d)
{
    // One distance serves all three slides. It bounds each limited axis separately, so the
    // reachable space is a box and not a sphere.
    const float linear = d.linearLimit.value;
    const int32_t linearMotions[3] = {d.xMotion, d.yMotion, d.zMotion};
    const PhysicsDrive* linearDrives[3] = {&d.xDrive, &d.yDrive, &d.zDrive};
    for (int i = 0; i < 3; ++i)
    {
        SetMotion(constraint, i, linearMotions[i], -linear, linear);
        constraint.setBounce(i, d.linearLimit.restitution);
        SetDrive(constraint, i, *linearDrives[i], ToBullet(d.drivePosition)[i], ToBullet(d.driveLinearVelocity)[i]);
    }
    // Turning the sign also swaps the ends: a twist from -0.5 to 1.0 becomes 0.5 and -1.0, which
    // min and max put back in order as -1.0 to 0.5. Unsorted, the lower end would be above the
    // upper one and the twist would be free.
    const float t = kSpringConstraintTurn;
    SetMotion(constraint, 3, d.twistMotion, std::min(t * d.twistLimit.low.value, t * d.twistLimit.high.value),
              std::max(t * d.twistLimit.low.value, t * d.twistLimit.high.value));
    // The swing ranges are symmetric about zero, so the opposite sense of turn makes no difference
    // to them.
    SetMotion(constraint, 4, d.swing1Motion, -d.swing1Limit.value, d.swing1Limit.value);
    SetMotion(constraint, 5, d.swing2Motion, -d.swing2Limit.value, d.swing2Limit.value);
    constraint.setBounce(3, d.twistLimit.low.restitution);
    constraint.setBounce(4, d.swing1Limit.restitution);
    constraint.setBounce(5, d.swing2Limit.restitution);
    const bool slerp = (d.flags & kPhysicsSixDofSlerpDrive) != 0;
    const btVector3 turns = TurnsOf(d.driveOrientation);
    for (int i = 0; i < 3; ++i)
    {
        // With the slerp flag one drive serves all three turns, and the twist and swing drives are
        // ignored. Otherwise turn 0 is the twist and turns 1 and 2 share the swing drive.
        const PhysicsDrive& drive = slerp ? d.slerpDrive : (i == 0 ? d.twistDrive : d.swingDrive);
        // Target angles and velocities have a direction, so both are negated on all three axes,
        // swings included.
        SetDrive(constraint, 3 + i, drive, t * turns[i], t * ToBullet(d.driveAngularVelocity)[i]);
    }
}

// Makes a hinge out of the six axes: three slides and two turns are locked at zero, and what is
// left is the turn about the joint's axis, with its limit, spring and motor.
void ConfigureSpringRevolute(btGeneric6DofSpring2Constraint& constraint, const PhysicsRevoluteDesc& d)
{
    for (int i = 0; i < 3; ++i)
        constraint.setLimit(i, 0.0f, 0.0f);
    constraint.setLimit(4, 0.0f, 0.0f);
    constraint.setLimit(5, 0.0f, 0.0f);
    const float t = kSpringConstraintTurn;
    // The ends are negated and exchanged: limits -0.5 to 1.0 become -1.0 to 0.5. Limits given with
    // low above high stay crossed after this, so they leave the turn free, as they do on the
    // hinge.
    SetMotion(constraint, kTwistIndex,
              (d.flags & kPhysicsRevoluteLimitEnabled) != 0 ? kPhysicsMotionLimited : kPhysicsMotionFree,
              t * d.limit.high.value, t * d.limit.low.value);
    constraint.enableSpring(kTwistIndex, true);
    constraint.setStiffness(kTwistIndex, d.spring.spring);
    constraint.setDamping(kTwistIndex, d.spring.damper);
    // The spring's target is an angle in the layer's sense, so a target of 0.3 is passed on as
    // -0.3. The motor's velocity below is turned the same way.
    constraint.setEquilibriumPoint(kTwistIndex, t * d.spring.targetValue);
    const bool motor = (d.flags & kPhysicsRevoluteMotorEnabled) != 0;
    constraint.enableMotor(kTwistIndex, motor);
    if (motor)
    {
        constraint.setTargetVelocity(kTwistIndex, t * d.motor.velocityTarget);
        constraint.setMaxMotorForce(kTwistIndex, d.motor.maxForce);
    }
}

void ConfigureHinge(btHingeConstraint& hinge, const PhysicsRevoluteDesc& d)
{
    // Angles go to the hinge with their sign unchanged, unlike those of the spring constraint. A
    // lower end above the upper one switches the hinge's limit off.
    if ((d.flags & kPhysicsRevoluteLimitEnabled) != 0)
        hinge.setLimit(d.limit.low.value, d.limit.high.value);
    else
        hinge.setLimit(1.0f, -1.0f);
    // The impulse the motor may spend is set before each step, from its
    // force and the step's length.
    hinge.enableAngularMotor((d.flags & kPhysicsRevoluteMotorEnabled) != 0, d.motor.velocityTarget, 0.0f);
}

// Builds the constraint from the description and the resolved actors alone, without adding it to
// the world. joint.actors must be set before the call, since the bodies and both frames come from
// there.
std::unique_ptr<btTypedConstraint> MakeConstraint(const BulletJoint& joint)
{
    const PhysicsJointDesc& d = joint.desc;
    const FrameLayout layout = UsesSpringConstraint(d) ? FrameLayout::AxisX : FrameLayout::AxisZ;
    const btTransform frame0 =
        BodyFrame(joint.actors[0], JointFrame(d.localAnchor[0], d.localAxis[0], d.localNormal[0], layout));
    const btTransform frame1 =
        BodyFrame(joint.actors[1], JointFrame(d.localAnchor[1], d.localAxis[1], d.localNormal[1], layout));
    btRigidBody& body0 = BodyOf(joint.actors[0]);
    btRigidBody& body1 = BodyOf(joint.actors[1]);
    if (d.kind == PhysicsJointKind::Distance)
    {
        auto distance =
            std::make_unique<BulletDistanceConstraint>(body0, body1, frame0.getOrigin(), frame1.getOrigin());
        // A soft range is left out of the constraint altogether, and PrepareJoints applies it as a
        // force before each step. With both at work, the hard limit would leave the spring nothing
        // to do.
        const bool hard = !HasSoftDistance(d);
        distance->SetRange(hard && (d.distance.flags & kPhysicsDistanceMinEnabled) != 0, d.distance.minDistance,
                           hard && (d.distance.flags & kPhysicsDistanceMaxEnabled) != 0, d.distance.maxDistance);
        return distance;
    }
    if (UsesSpringConstraint(d))
    {
        auto sixDof = std::make_unique<btGeneric6DofSpring2Constraint>(body0, body1, frame0, frame1);
        if (d.kind == PhysicsJointKind::SixDof)
            ConfigureSixDof(*sixDof, d.sixDof);
        else
            ConfigureSpringRevolute(*sixDof, d.revolute);
        return sixDof;
    }
    // The last argument keeps frame A from being the hinge's reference. Passing true would flip
    // the sign of the hinge's angle, and with it the meaning of the limits and the motor's
    // velocity.
    auto hinge = std::make_unique<btHingeConstraint>(body0, body1, frame0, frame1, false);
    ConfigureHinge(*hinge, d.revolute);
    return hinge;
}

bool IsFiniteSpring(const PhysicsSpring& spring)
{
    return IsFiniteValue(spring.spring) && IsFiniteValue(spring.damper) && IsFiniteValue(spring.targetValue);
}

bool IsFiniteLimit(const PhysicsJointLimit& limit)
{
    return IsFiniteValue(limit.value) && IsFiniteValue(limit.restitution) && IsFiniteValue(limit.hardness);
}

bool IsFiniteSoftLimit(const PhysicsSoftLimit& limit)
{
    return IsFiniteValue(limit.value) && IsFiniteValue(limit.restitution) && IsFiniteValue(limit.spring) &&
           IsFiniteValue(limit.damping);
}

bool IsFiniteDrive(const PhysicsDrive& drive)
{
    return IsFiniteValue(drive.spring) && IsFiniteValue(drive.damping) && IsFiniteValue(drive.forceLimit);
}

bool IsFiniteRevoluteDesc(const PhysicsRevoluteDesc& r)
{
    return IsFiniteLimit(r.limit.low) && IsFiniteLimit(r.limit.high) && IsFiniteValue(r.motor.velocityTarget) &&
           IsFiniteValue(r.motor.maxForce) && IsFiniteSpring(r.spring);
}

// Lengths are held to the layer's range, while angles, velocities and drive strengths need only be
// finite.
bool IsFiniteSixDofDesc(const PhysicsSixDofDesc& d)
{
    for (const PhysicsSoftLimit* limit : {&d.swing1Limit, &d.swing2Limit, &d.twistLimit.low, &d.twistLimit.high})
    {
        if (!IsFiniteSoftLimit(*limit))
            return false;
    }
    for (const PhysicsDrive* drive : {&d.xDrive, &d.yDrive, &d.zDrive, &d.swingDrive, &d.twistDrive, &d.slerpDrive})
    {
        if (!IsFiniteDrive(*drive))
            return false;
    }
    return IsFiniteSoftLimit(d.linearLimit) && IsSaneExtent(d.linearLimit.value) && IsSaneExtent(d.drivePosition) &&
           IsFiniteValue(d.driveOrientation) && IsFiniteValue(d.driveLinearVelocity) &&
           IsFiniteValue(d.driveAngularVelocity) && IsSaneExtent(d.projectionDistance) &&
           IsFiniteValue(d.projectionAngle);
}

// Every number of every kind's part, whichever kind the joint is: a part
// not in use now may be once a flag changes. Anchors and distances are
// lengths within the layer's range.
bool IsFiniteJointDesc(const PhysicsJointDesc& d)
{
    for (int i = 0; i < 2; ++i)
    {
        if (!IsSaneExtent(d.localAnchor[i]) || !IsFiniteValue(d.localAxis[i]) || !IsFiniteValue(d.localNormal[i]))
            return false;
    }
    // The break limits are tested for NaN alone, so an infinite limit is accepted. A NaN would
    // fail each later comparison, and the joint would silently never break.
    return !std::isnan(d.maxForce) && !std::isnan(d.maxTorque) && IsSaneExtent(d.distance.minDistance) &&
           IsSaneExtent(d.distance.maxDistance) && IsFiniteSpring(d.distance.spring) &&
           IsFiniteRevoluteDesc(d.revolute) && IsFiniteSixDofDesc(d.sixDof);
}

// One limit below the constant is enough. BuildConstraint asks for feedback and CheckJointBreaks
// reads it by this same test, so the two cannot disagree.
bool IsBreakable(const PhysicsJointDesc& desc)
{
    return desc.maxForce < kPhysicsUnbreakable || desc.maxTorque < kPhysicsUnbreakable;
}

// The force and the torque the joint put on one side in the last step; the
// torque without the moment of the force about the body's centre.
void JointLoad(const BulletJoint& joint, float& outForce, float& outTorque)
{
    // The load is read on the first side if its actor is dynamic, else on the second.
    // ResolveJointActors has made sure that one of them is, so the side chosen is never the fixed
    // body.
    const bool sideA = joint.actors[0] != nullptr && joint.actors[0]->IsDynamic();
    const btRigidBody& body = sideA ? joint.constraint->getRigidBodyA() : joint.constraint->getRigidBodyB();
    const BulletActor* actor = joint.actors[sideA ? 0 : 1];
    const btVector3 force = sideA ? joint.feedback.m_appliedForceBodyA : joint.feedback.m_appliedForceBodyB;
    const btVector3 torque = sideA ? joint.feedback.m_appliedTorqueBodyA : joint.feedback.m_appliedTorqueBodyB;
    const btVector3 anchor =
        WorldFrameOf(actor, btTransform(btMatrix3x3::getIdentity(), ToBullet(joint.desc.localAnchor[sideA ? 0 : 1])))
            .getOrigin();
    // The solver's torque is about the centre of mass and includes the pull of the force on its
    // arm. A force of 10 at a right angle to an arm of 2 adds 20; with no other torque the result
    // is 0, so a long arm alone cannot break the joint by torque.
    const btVector3 arm = anchor - body.getCenterOfMassPosition();
    outForce = force.length();
    outTorque = (torque - arm.cross(force)).length();
}
} // namespace

// Null means that the error has been reported already, so callers just return.
BulletJoint* BulletPhysicsSDK::FindJoint(PhysicsJointHandle joint, const char* operation) const
{
    const auto found = m_Joints.find(joint.id);
    if (found == m_Joints.end())
    {
        ErrorString(FormatString("%s: the physics joint %u does not exist", operation, joint.id));
        return nullptr;
    }
    return found->second.get();
}

// Checks everything before a caller touches its joint, so a refused description leaves the joint
// as it was. On failure outActors may be partly filled and must not be used.
bool BulletPhysicsSDK::ResolveJointActors(BulletScene& scene, const PhysicsJointDesc& desc,
                                          std::array<BulletActor*, 2>& outActors, const char* operation) const
{
    if (!IsFiniteJointDesc(desc))
    {
        ReportInvalidPhysicsParameter(operation);
        return false;
    }
    for (int i = 0; i < 2; ++i)
    {
        outActors[i] = nullptr;
        // An invalid handle is no error: it ties that side to the world, and the actor stays null.
        if (!desc.actors[i].IsValid())
            continue;
        outActors[i] = FindActor(desc.actors[i], operation);
        if (outActors[i] == nullptr)
            return false;
        if (outActors[i]->scene != &scene)
        {
            ErrorString(FormatString("%s: the physics actor %u is in another scene", operation, desc.actors[i].id));
            return false;
        }
    }
    const bool anyDynamic = (outActors[0] != nullptr && outActors[0]->IsDynamic()) ||
                            (outActors[1] != nullptr && outActors[1]->IsDynamic());
    // The equality also catches two world sides, both null. Two different static actors are
    // refused by the second test, as nothing could move.
    if (outActors[0] == outActors[1] || !anyDynamic)
    {
        ErrorString(FormatString("%s: a joint needs two different actors, one of them dynamic", operation));
        return false;
    }
    return true;
}

// The world keeps a plain pointer to the constraint, so it must let go of it before the constraint
// is destroyed. Calling this on a joint without one does nothing; the joint's state is left to the
// caller.
void BulletPhysicsSDK::RemoveConstraint(BulletJoint& joint)
{
    if (joint.constraint != nullptr)
    {
        joint.scene->world->removeConstraint(joint.constraint.get());
        joint.constraint.reset();
    }
}

// Replaces the constraint with a new one made from the present description, and works for a first
// build as well. AttachJoint has to come first when the actors change. Pointers to the old
// constraint are dead afterwards.
void BulletPhysicsSDK::BuildConstraint(BulletJoint& joint)
{
    RemoveConstraint(joint);
    joint.constraint = MakeConstraint(joint);
    if (IsBreakable(joint.desc))
    {
        // The solver writes its loads through this pointer, so the joint must stay at one address
        // while the constraint lives. It does, being held by a unique_ptr in m_Joints.
        joint.constraint->setJointFeedback(&joint.feedback);
        joint.constraint->enableFeedback(true);
    }
    // Bodies held by a joint do not collide with each other.
    // The solver takes joints and contacts in a fresh order each iteration;
    // a chain of limbs (character and configurable joints) whose rows it
    // leaves unsettled after the contacts' few iterations twitches and
    // creeps across the ground for ever. Its joints get more iterations
    // of their own, which cost the contacts nothing.
    if (joint.desc.kind == PhysicsJointKind::SixDof)
        joint.constraint->setOverrideNumSolverIterations(kSixDofIterations);
    joint.scene->world->addConstraint(joint.constraint.get(), true);
    // A sleeping body would not follow a new limit, drive or anchor until something else woke it.
    for (BulletActor* actor : joint.actors)
    {
        if (actor != nullptr && actor->IsDynamic())
            actor->body->activate(true);
    }
    // Set on every build, so building the constraint of a broken joint brings it back to work.
    joint.state = kPhysicsJointSimulating;
}

// Keeps the two directions in step: each actor in joint.actors lists the joint once. The old
// entries go first, so attaching to the same actors again makes no duplicates, and an empty pair
// detaches the joint from both.
void BulletPhysicsSDK::AttachJoint(BulletJoint& joint, const std::array<BulletActor*, 2>& actors)
{
    for (BulletActor* actor : joint.actors)
    {
        if (actor != nullptr)
            std::erase(actor->joints, &joint);
    }
    joint.actors = actors;
    for (BulletActor* actor : joint.actors)
    {
        if (actor != nullptr)
            actor->joints.push_back(&joint);
    }
}

// The joints outlive the actor: each stays in m_Joints as broken, still attached to its other
// actor, until it is released or given a new description.
void BulletPhysicsSDK::BreakJointsOf(BulletActor& actor)
{
    // Walks a copy, because AttachJoint erases from actor.joints while the loop runs.
    for (BulletJoint* joint : std::vector<BulletJoint*>(actor.joints))
    {
        RemoveConstraint(*joint);
        joint->state = kPhysicsJointBroken;
        std::array<BulletActor*, 2> actors = joint->actors;
        for (int i = 0; i < 2; ++i)
        {
            if (actors[i] == &actor)
            {
                actors[i] = nullptr;
                // The handle in the description is cleared too, so that GetJointDesc does not hand
                // out an actor the joint has lost.
                joint->desc.actors[i] = {};
            }
        }
        AttachJoint(*joint, actors);
    }
}

// Needed when something baked into the joint frames changes, such as the actor's massLocal or
// staticPose. BuildConstraint leaves actor.joints alone, so the list can be walked directly.
void BulletPhysicsSDK::RebuildJointsOf(BulletActor& actor)
{
    for (BulletJoint* joint : actor.joints)
    {
        // A broken joint has no constraint, and building one would mend it.
        if (joint->constraint != nullptr)
            BuildConstraint(*joint);
    }
}

PhysicsJointHandle BulletPhysicsSDK::CreateJoint(PhysicsSceneHandle sceneHandle, const PhysicsJointDesc& desc)
{
    BulletScene* scene = FindScene(sceneHandle, "CreateJoint");
    std::array<BulletActor*, 2> actors{};
    if (scene == nullptr || !ResolveJointActors(*scene, desc, actors, "CreateJoint"))
        return {};
    // Nothing is made and no id is spent until the description has passed. m_Joints owns the
    // joint; the scene and the actors hold plain pointers to it.
    auto owned = std::make_unique<BulletJoint>();
    BulletJoint& joint = *owned;
    joint.id = m_NextId++;
    joint.scene = scene;
    joint.desc = desc;
    // The order matters: MakeConstraint reads the actors that this call stores.
    AttachJoint(joint, actors);
    BuildConstraint(joint);
    scene->joints.emplace(joint.id, &joint);
    m_Joints.emplace(joint.id, std::move(owned));
    return PhysicsJointHandle{joint.id};
}

// Takes away every plain pointer to the joint, in the world, the actors and the scene, before
// m_Joints destroys it.
void BulletPhysicsSDK::ReleaseJoint(PhysicsJointHandle jointHandle)
{
    BulletJoint* joint = FindJoint(jointHandle, "ReleaseJoint");
    if (joint == nullptr)
        return;
    RemoveConstraint(*joint);
    AttachJoint(*joint, {});
    joint->scene->joints.erase(joint->id);
    m_Joints.erase(jointHandle.id);
}

uint32_t BulletPhysicsSDK::GetJointState(PhysicsJointHandle jointHandle) const
{
    const BulletJoint* joint = FindJoint(jointHandle, "GetJointState");
    return joint != nullptr ? joint->state : kPhysicsJointUnbound;
}

PhysicsJointDesc BulletPhysicsSDK::GetJointDesc(PhysicsJointHandle jointHandle) const
{
    const BulletJoint* joint = FindJoint(jointHandle, "GetJointDesc");
    return joint != nullptr ? joint->desc : PhysicsJointDesc{};
}

// Replaces everything but the kind, and may move the joint to other actors of the same scene. A
// broken joint works again afterwards, since the constraint is built whatever the state was.
void BulletPhysicsSDK::SetJointDesc(PhysicsJointHandle jointHandle, const PhysicsJointDesc& desc)
{
    BulletJoint* joint = FindJoint(jointHandle, "SetJointDesc");
    std::array<BulletActor*, 2> actors{};
    if (joint == nullptr || !ResolveJointActors(*joint->scene, desc, actors, "SetJointDesc"))
        return;
    const PhysicsJointKind kind = joint->desc.kind;
    joint->desc = desc;
    joint->desc.kind = kind;
    AttachJoint(*joint, actors);
    BuildConstraint(*joint);
}

// The change is made on a copy, so values that are not finite leave the joint untouched. The
// actors are not resolved again here: a change must not alter desc.actors, which is the work of
// SetJointDesc.
void BulletPhysicsSDK::UpdateJoint(PhysicsJointHandle jointHandle, const char* operation,
                                   const std::function<void(PhysicsJointDesc&)>& change)
{
    BulletJoint* joint = FindJoint(jointHandle, operation);
    if (joint == nullptr)
        return;
    PhysicsJointDesc desc = joint->desc;
    change(desc);
    if (!IsFiniteJointDesc(desc))
    {
        ReportInvalidPhysicsParameter(operation);
        return;
    }
    joint->desc = desc;
    // A broken joint stores the new values but stays broken; they take effect if SetJointDesc
    // builds it again.
    if (joint->state == kPhysicsJointSimulating)
        BuildConstraint(*joint);
}

// The rebuild matters here too, as feedback is attached only while building a breakable joint.
void BulletPhysicsSDK::SetJointBreakable(PhysicsJointHandle joint, float maxForce, float maxTorque)
{
    UpdateJoint(joint, "SetJointBreakable",
                [&](PhysicsJointDesc& desc)
                {
                    desc.maxForce = maxForce;
                    desc.maxTorque = maxTorque;
                });
}

// The limits are stored whatever the flags say, and act once the limit flag is on. The spring and
// the motor below follow the same rule with their own flags.
void BulletPhysicsSDK::SetRevoluteLimits(PhysicsJointHandle joint, const PhysicsJointLimitPair& limits)
{
    UpdateJoint(joint, "SetRevoluteLimits", [&](PhysicsJointDesc& desc) { desc.revolute.limit = limits; });
}

void BulletPhysicsSDK::SetRevoluteSpring(PhysicsJointHandle joint, const PhysicsSpring& spring)
{
    UpdateJoint(joint, "SetRevoluteSpring", [&](PhysicsJointDesc& desc) { desc.revolute.spring = spring; });
}

void BulletPhysicsSDK::SetRevoluteMotor(PhysicsJointHandle joint, const PhysicsMotor& motor)
{
    UpdateJoint(joint, "SetRevoluteMotor", [&](PhysicsJointDesc& desc) { desc.revolute.motor = motor; });
}

uint32_t BulletPhysicsSDK::GetRevoluteFlags(PhysicsJointHandle jointHandle) const
{
    const BulletJoint* joint = FindJoint(jointHandle, "GetRevoluteFlags");
    return joint != nullptr ? joint->desc.revolute.flags : 0;
}

// Turning the spring flag on or off exchanges the hinge for the spring constraint or back, through
// the rebuild in UpdateJoint.
void BulletPhysicsSDK::SetRevoluteFlags(PhysicsJointHandle joint, uint32_t flags)
{
    UpdateJoint(joint, "SetRevoluteFlags", [&](PhysicsJointDesc& desc) { desc.revolute.flags = flags; });
}

// Measured from the actors' poses and not asked of the constraint, so hinge and spring constraint
// give the same sign. The result lies between -pi and pi, and is 0 for a broken joint.
float BulletPhysicsSDK::GetRevoluteAngle(PhysicsJointHandle jointHandle) const
{
    const BulletJoint* joint = FindJoint(jointHandle, "GetRevoluteAngle");
    if (joint == nullptr || joint->constraint == nullptr)
        return 0.0f;
    const PhysicsJointDesc& d = joint->desc;
    const btTransform frame0 = WorldFrameOf(
        joint->actors[0], JointFrame(d.localAnchor[0], d.localAxis[0], d.localNormal[0], FrameLayout::AxisX));
    const btTransform frame1 = WorldFrameOf(
        joint->actors[1], JointFrame(d.localAnchor[1], d.localAxis[1], d.localNormal[1], FrameLayout::AxisX));
    const btVector3 axis0 = frame0.getBasis().getColumn(0);
    const btVector3 normal0 = frame0.getBasis().getColumn(1);
    const btVector3 normal1 = frame1.getBasis().getColumn(1);
    // The cross product gives the sine along the axis and the dot product the cosine. With axis
    // (0, 0, 1), normal1 (1, 0, 0) and normal0 (0, 1, 0) the first actor is a quarter turn ahead,
    // and atan2(1, 0) gives pi/2.
    return std::atan2(axis0.dot(normal1.cross(normal0)), normal1.dot(normal0));
}

float BulletPhysicsSDK::GetRevoluteVelocity(PhysicsJointHandle jointHandle) const
{
    const BulletJoint* joint = FindJoint(jointHandle, "GetRevoluteVelocity");
    if (joint == nullptr || joint->constraint == nullptr)
        return 0.0f;
    const PhysicsJointDesc& d = joint->desc;
    const btVector3 axis = WorldFrameOf(joint->actors[0], JointFrame(d.localAnchor[0], d.localAxis[0], d.localNormal[0],
                                                                     FrameLayout::AxisX))
                               .getBasis()
                               .getColumn(0);
    const btVector3 turn0 = joint->constraint->getRigidBodyA().getAngularVelocity();
    const btVector3 turn1 = joint->constraint->getRigidBodyB().getAngularVelocity();
    // First body less second, to match GetRevoluteAngle: spins of 3 and 1 about the axis give 2,
    // and the angle grows.
    return axis.dot(turn0 - turn1);
}

// As with the other drive setters, each call rebuilds the constraint and wakes both bodies. The
// target pulls only on axes whose drive has the position bit.
void BulletPhysicsSDK::SetDrivePosition(PhysicsJointHandle joint, const Vector3f& position)
{
    UpdateJoint(joint, "SetDrivePosition", [&](PhysicsJointDesc& desc) { desc.sixDof.drivePosition = position; });
}

void BulletPhysicsSDK::SetDriveOrientation(PhysicsJointHandle joint, const Quaternionf& orientation)
{
    UpdateJoint(joint, "SetDriveOrientation",
                [&](PhysicsJointDesc& desc) { desc.sixDof.driveOrientation = orientation; });
}

void BulletPhysicsSDK::SetDriveLinearVelocity(PhysicsJointHandle joint, const Vector3f& velocity)
{
    UpdateJoint(joint, "SetDriveLinearVelocity",
                [&](PhysicsJointDesc& desc) { desc.sixDof.driveLinearVelocity = velocity; });
}

void BulletPhysicsSDK::SetDriveAngularVelocity(PhysicsJointHandle joint, const Vector3f& velocity)
{
    UpdateJoint(joint, "SetDriveAngularVelocity",
                [&](PhysicsJointDesc& desc) { desc.sixDof.driveAngularVelocity = velocity; });
}

// Must run before each step, with that step's length: it sets up what depends on time or on the
// bodies' present places.
void BulletPhysicsSDK::PrepareJoints(BulletScene& scene, float timeStep)
{
    for (auto& [id, joint] : scene.joints)
    {
        if (joint->constraint == nullptr)
            continue;
        const PhysicsJointDesc& d = joint->desc;
        if (joint->constraint->getConstraintType() == HINGE_CONSTRAINT_TYPE)
        {
            // The hinge takes an impulse for the step and not a force: a motor of 100 over a step
            // of 0.02 may spend 2.
            static_cast<btHingeConstraint&>(*joint->constraint)
                .setMaxMotorImpulse(d.revolute.motor.maxForce * timeStep);
        }
        else if (d.kind == PhysicsJointKind::Distance && HasSoftDistance(d))
        {
            // The range's ends are held by a spring and its damper.
            auto& distance = static_cast<BulletDistanceConstraint&>(*joint->constraint);
            btVector3 pointA, pointB;
            const float length = distance.GetDistance(pointA, pointB);
            // Between its ends the range is slack, and no force acts, not even the damper's.
            const bool useMax = (d.distance.flags & kPhysicsDistanceMaxEnabled) != 0 && length > d.distance.maxDistance;
            const bool useMin = (d.distance.flags & kPhysicsDistanceMinEnabled) != 0 && length < d.distance.minDistance;
            // Points that all but coincide give no direction to push along, and dividing by their
            // distance would blow up.
            if ((!useMax && !useMin) || length <= 1e-6f)
                continue;
            const btVector3 direction = (pointA - pointB) / length;
            btRigidBody& bodyA = distance.getRigidBodyA();
            btRigidBody& bodyB = distance.getRigidBodyB();
            const btVector3 armA = pointA - bodyA.getCenterOfMassPosition();
            const btVector3 armB = pointB - bodyB.getCenterOfMassPosition();
            // The speed at which the two anchor points part, spin of the bodies included; negative
            // while they draw together.
            const float speed =
                direction.dot(bodyA.getVelocityInLocalPoint(armA) - bodyB.getVelocityInLocalPoint(armB));
            const float excess = length - (useMax ? d.distance.maxDistance : d.distance.minDistance);
            // With spring 100, damper 10, maximum 2, length 2.5 and speed 1 the sum is 50 + 10,
            // and A is pulled towards B with 60. Below the minimum the excess is negative, so the
            // spring pushes them apart.
            const btVector3 force = -(d.distance.spring.spring * excess + d.distance.spring.damper * speed) * direction;
            bodyA.applyForce(force, armA);
            bodyB.applyForce(-force, armB);
        }
    }
}

// Must follow the step, while the feedback and lastTimeStep still belong to it. Broken joints are
// gathered first and handled afterwards, because ReleaseJoint erases from the map the first loop
// walks.
void BulletPhysicsSDK::CheckJointBreaks(BulletScene& scene)
{
    std::vector<std::pair<uint32_t, float>> broken;
    for (auto& [id, joint] : scene.joints)
    {
        if (joint->constraint == nullptr || !IsBreakable(joint->desc))
            continue;
        float force = 0.0f;
        float torque = 0.0f;
        JointLoad(*joint, force, torque);
        const bool forceBreaks = force > joint->desc.maxForce;
        // The limits themselves still hold; only a greater load breaks. The force is reported if
        // it broke the joint, else the torque, as an impulse: 150 against a limit of 100, over a
        // step of 0.02, gives 3.
        if (forceBreaks || torque > joint->desc.maxTorque)
            broken.emplace_back(id, (forceBreaks ? force : torque) * scene.lastTimeStep);
    }
    for (const auto& [id, impulse] : broken)
    {
        BulletJoint& joint = *m_Joints.at(id);
        RemoveConstraint(joint);
        // The joint is already broken when the receiver hears of it. If the receiver returns true
        // the joint is released, otherwise it stays as a broken one.
        joint.state = kPhysicsJointBroken;
        if (scene.receiver != nullptr && scene.receiver->OnJointBreak(impulse, joint.desc.userData))
            ReleaseJoint(PhysicsJointHandle{id});
    }
}
