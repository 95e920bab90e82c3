// The recording layer's joints: each call is one line; the descriptor a
// test checks is read with PeekJointDesc.
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/Physics/RecordingPhysicsFormat.h"
#include "Tests/Support/Physics/RecordingPhysicsSDK.h"

namespace
{
const char* KindName(PhysicsJointKind kind)
{
    switch (kind)
    {
    case PhysicsJointKind::Revolute:
        return "revolute";
    case PhysicsJointKind::Distance:
        return "distance";
    case PhysicsJointKind::SixDof:
        return "six-dof";
    }
    // Reached only when kind holds none of the listed values.
    return "?";
}

std::string F(float value)
{
    return FormatPhysicsFloat(value);
}
} // namespace

// Looks a joint up without recording a call, and gives null for an unknown id. The pointer leads
// into m_Joints, so it must not be used after ReleaseJoint has erased the entry.
RecordingPhysicsSDK::Joint* RecordingPhysicsSDK::FindJoint(PhysicsJointHandle joint) const
{
    const auto found = m_Joints.find(joint.id);
    return found != m_Joints.end() ? &found->second : nullptr;
}

// Unlike GetJointDesc this adds no line to the call list, so a test can inspect a joint without
// changing what it compares. Null for an unknown joint.
const PhysicsJointDesc* RecordingPhysicsSDK::PeekJointDesc(PhysicsJointHandle joint) const
{
    const Joint* found = FindJoint(joint);
    return found != nullptr ? &found->desc : nullptr;
}

// Sets what GetJointState will report, without a recorded line. An accepted SetJointDesc puts the
// state back to simulating.
void RecordingPhysicsSDK::SetJointState(PhysicsJointHandle joint, uint32_t state)
{
    if (Joint* found = FindJoint(joint))
    {
        found->state = state;
    }
}

void RecordingPhysicsSDK::QueueJointBreak(PhysicsJointHandle joint, float impulse)
{
    if (const Joint* found = FindJoint(joint))
    {
        // Queued on the scene the joint was created in, as joint id and impulse. The joint's own
        // entry and state stay as they are.
        m_Scenes[found->scene].jointBreaks.emplace_back(joint.id, impulse);
    }
}

// Decides whether a joint may connect the two actors: each given actor must exist in this scene,
// at least one must have a body, and the two must differ. An actor with a body and one empty side
// pass; two actors without bodies, or the same actor twice, do not.
bool RecordingPhysicsSDK::AcceptsJointActors(uint32_t scene, const PhysicsJointDesc& desc) const
{
    bool anyDynamic = false;
    for (PhysicsActorHandle actor : desc.actors)
    {
        if (!actor.IsValid())
        {
            // An invalid handle is an empty side, not an error.
            continue;
        }
        const Actor* found = FindActor(actor);
        if (found == nullptr || found->scene != scene)
        {
            return false;
        }
        anyDynamic = anyDynamic || found->desc.hasBody;
    }
    return anyDynamic && desc.actors[0] != desc.actors[1];
}

void RecordingPhysicsSDK::RecordJointDesc(const char* operation, uint32_t joint, const PhysicsJointDesc& desc)
{
    // A line reads like "CreateJoint joint 7 revolute actors 3 4 break 100 50 data none". Settings
    // specific to a joint kind are not in it.
    Record(FormatString("%s joint %u %s actors %u %u break %s %s data %s", operation, joint, KindName(desc.kind),
                        desc.actors[0].id, desc.actors[1].id, F(desc.maxForce).c_str(), F(desc.maxTorque).c_str(),
                        FormatPhysicsUserData(desc.userData).c_str()));
}

PhysicsJointHandle RecordingPhysicsSDK::CreateJoint(PhysicsSceneHandle scene, const PhysicsJointDesc& desc)
{
    if (FindScene(scene) == nullptr || !AcceptsJointActors(scene.id, desc))
    {
        // A refused joint is recorded with id 0 and leaves m_NextId alone, so it does not shift
        // the ids that appear in later lines.
        RecordJointDesc("CreateJoint refused", 0, desc);
        return {};
    }
    const uint32_t id = m_NextId++;
    RecordJointDesc("CreateJoint", id, desc);
    m_Joints[id] = Joint{desc, scene.id, kPhysicsJointSimulating};
    return PhysicsJointHandle{id};
}

void RecordingPhysicsSDK::ReleaseJoint(PhysicsJointHandle joint)
{
    // Recorded for unknown ids too; erasing one of those changes nothing.
    Record(FormatString("ReleaseJoint joint %u", joint.id));
    m_Joints.erase(joint.id);
}

uint32_t RecordingPhysicsSDK::GetJointState(PhysicsJointHandle joint) const
{
    Record(FormatString("GetJointState joint %u", joint.id));
    const Joint* found = FindJoint(joint);
    // A released or never created joint reads as unbound.
    return found != nullptr ? found->state : kPhysicsJointUnbound;
}

PhysicsJointDesc RecordingPhysicsSDK::GetJointDesc(PhysicsJointHandle joint) const
{
    Record(FormatString("GetJointDesc joint %u", joint.id));
    const Joint* found = FindJoint(joint);
    // Returns a copy, so changes to it do not reach the stored joint. An unknown joint gives a
    // default descriptor.
    return found != nullptr ? found->desc : PhysicsJointDesc{};
}

void RecordingPhysicsSDK::SetJointDesc(PhysicsJointHandle joint, const PhysicsJointDesc& desc)
{
    // Recorded before the checks and with the caller's kind, so the line alone does not show that
    // the descriptor was accepted.
    RecordJointDesc("SetJointDesc", joint.id, desc);
    Joint* found = FindJoint(joint);
    if (found != nullptr && AcceptsJointActors(found->scene, desc))
    {
        // A joint keeps the kind it was created with: a distance descriptor set on a revolute
        // joint replaces the other fields, but the stored kind stays revolute.
        const PhysicsJointKind kind = found->desc.kind;
        found->desc = desc;
        found->desc.kind = kind;
        found->state = kPhysicsJointSimulating;
    }
}

void RecordingPhysicsSDK::SetJointBreakable(PhysicsJointHandle joint, float maxForce, float maxTorque)
{
    Record(FormatString("SetJointBreakable joint %u %s %s", joint.id, F(maxForce).c_str(), F(maxTorque).c_str()));
    if (Joint* found = FindJoint(joint))
    {
        // Changes the two limits in place; the actors are not checked again and the state is kept.
        found->desc.maxForce = maxForce;
        found->desc.maxTorque = maxTorque;
    }
}

void RecordingPhysicsSDK::SetRevoluteLimits(PhysicsJointHandle joint, const PhysicsJointLimitPair& limits)
{
    // The line shows just the two limit values, while the whole pair is stored below and can be
    // read with PeekJointDesc.
    Record(FormatString("SetRevoluteLimits joint %u low %s high %s", joint.id, F(limits.low.value).c_str(),
                        F(limits.high.value).c_str()));
    if (Joint* found = FindJoint(joint))
    {
        // The joint's kind is not checked: the revolute part is written for other kinds as well.
        // The other revolute setters do the same.
        found->desc.revolute.limit = limits;
    }
}

void RecordingPhysicsSDK::SetRevoluteSpring(PhysicsJointHandle joint, const PhysicsSpring& spring)
{
    // In the order spring, damper, target value.
    Record(FormatString("SetRevoluteSpring joint %u %s %s %s", joint.id, F(spring.spring).c_str(),
                        F(spring.damper).c_str(), F(spring.targetValue).c_str()));
    if (Joint* found = FindJoint(joint))
    {
        found->desc.revolute.spring = spring;
    }
}

void RecordingPhysicsSDK::SetRevoluteMotor(PhysicsJointHandle joint, const PhysicsMotor& motor)
{
    Record(FormatString("SetRevoluteMotor joint %u %s %s %d", joint.id, F(motor.velocityTarget).c_str(),
                        F(motor.maxForce).c_str(), motor.freeSpin));
    if (Joint* found = FindJoint(joint))
    {
        found->desc.revolute.motor = motor;
    }
}

uint32_t RecordingPhysicsSDK::GetRevoluteFlags(PhysicsJointHandle joint) const
{
    Record(FormatString("GetRevoluteFlags joint %u", joint.id));
    const Joint* found = FindJoint(joint);
    // 0 is also the answer for an unknown joint, so it does not prove that the joint exists.
    return found != nullptr ? found->desc.revolute.flags : 0;
}

void RecordingPhysicsSDK::SetRevoluteFlags(PhysicsJointHandle joint, uint32_t flags)
{
    Record(FormatString("SetRevoluteFlags joint %u %u", joint.id, flags));
    if (Joint* found = FindJoint(joint))
    {
        // Replaces the whole set: flags 1 followed by flags 2 leaves 2, not 3.
        found->desc.revolute.flags = flags;
    }
}

float RecordingPhysicsSDK::GetRevoluteAngle(PhysicsJointHandle joint) const
{
    Record(FormatString("GetRevoluteAngle joint %u", joint.id));
    // Nothing is simulated here, so the angle is 0 whatever limits, spring or motor were set; the
    // velocity below likewise.
    return 0.0f;
}

float RecordingPhysicsSDK::GetRevoluteVelocity(PhysicsJointHandle joint) const
{
    Record(FormatString("GetRevoluteVelocity joint %u", joint.id));
    return 0.0f;
}

void RecordingPhysicsSDK::SetDrivePosition(PhysicsJointHandle joint, const Vector3f& position)
{
    Record(FormatString("SetDrivePosition joint %u %s", joint.id, FormatPhysicsVector(position).c_str()));
    if (Joint* found = FindJoint(joint))
    {
        // Stores the target without moving an actor or changing the joint's state. The other drive
        // setters work the same way.
        found->desc.sixDof.drivePosition = position;
    }
}

void RecordingPhysicsSDK::SetDriveOrientation(PhysicsJointHandle joint, const Quaternionf& orientation)
{
    // Printed as x, y, z, w, the same order as in a pose.
    Record(FormatString("SetDriveOrientation joint %u (%s, %s, %s, %s)", joint.id, F(orientation.x).c_str(),
                        F(orientation.y).c_str(), F(orientation.z).c_str(), F(orientation.w).c_str()));
    if (Joint* found = FindJoint(joint))
    {
        found->desc.sixDof.driveOrientation = orientation;
    }
}

void RecordingPhysicsSDK::SetDriveLinearVelocity(PhysicsJointHandle joint, const Vector3f& velocity)
{
    Record(FormatString("SetDriveLinearVelocity joint %u %s", joint.id, FormatPhysicsVector(velocity).c_str()));
    if (Joint* found = FindJoint(joint))
    {
        found->desc.sixDof.driveLinearVelocity = velocity;
    }
}

void RecordingPhysicsSDK::SetDriveAngularVelocity(PhysicsJointHandle joint, const Vector3f& velocity)
{
    Record(FormatString("SetDriveAngularVelocity joint %u %s", joint.id, FormatPhysicsVector(velocity).c_str()));
    if (Joint* found = FindJoint(joint))
    {
        found->desc.sixDof.driveAngularVelocity = velocity;
    }
}
