/*
 * Plays the part of a physics SDK without computing any motion or collision: SDK calls are logged
 * as text lines, and the state they set is kept in maps keyed by handle id, from which the getters
 * answer. Scenes list their actors and actors list their shapes, while shapes and actors name
 * their owner by id, so creating and releasing must keep both directions in step. Answers that
 * would need real physics are queued beforehand: Simulate hands a scene's queued events to its
 * receiver, and ray, overlap and controller calls use up queued results. Scenes, actors, shapes,
 * meshes and controllers draw ids from one counter, so creation order decides the numbers in the
 * log. Id 0 stands for no object.
 */
#include "Tests/Support/Physics/RecordingPhysicsSDK.h"

#include "Backends/Physics/PhysicsCooking.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/Physics/RecordingPhysicsFormat.h"

#include <algorithm>

namespace
{
// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// newly added parameter. A value outside the list is logged as "?".
const char* ParameterName(PhysicsParameter parameter)
{
    switch (parameter)
    {
    case PhysicsParameter::SkinWidth:
        return "skin width";
    case PhysicsParameter::BounceThreshold:
        return "bounce threshold";
    case PhysicsParameter::DefaultSleepLinearVelocitySquared:
        return "sleep velocity squared";
    case PhysicsParameter::DefaultSleepAngularVelocitySquared:
        return "sleep angular velocity squared";
    case PhysicsParameter::MaxAngularVelocity:
        return "max angular velocity";
    }
    return "?";
}

// Returns a temporary string. Callers take c_str() inside the same FormatString call, which is
// valid because the temporary lives until the end of that full expression; do not store the
// pointer.
std::string V(const Vector3f& v)
{
    return FormatPhysicsVector(v);
}
// The same lifetime rule as for V applies. The controller calls further down print their scalars
// with %g instead, so their number text need not match this format.
std::string F(float value)
{
    return FormatPhysicsFloat(value);
}
} // namespace

// Ends each line with a newline, the last one included, so expected text needs a trailing newline
// too. An empty log gives an empty string, and reading does not clear the log.
std::string RecordingPhysicsSDK::GetCallText() const
{
    std::string text;
    for (const std::string& call : m_Calls)
    {
        text += call;
        text += '\n';
    }
    return text;
}

// Counts lines that begin with the prefix, so a short prefix also catches longer names: "SetMass"
// counts SetMassSpaceInertia lines as well, while "SetMass " with the space does not. The same
// holds for ids, where "actor 1" also matches "actor 12". An empty prefix counts the whole log.
int RecordingPhysicsSDK::CountCalls(const std::string& prefix) const
{
    // compare looks at no more characters than the call has, so a call shorter than the prefix
    // simply fails to match.
    return int(std::count_if(m_Calls.begin(), m_Calls.end(),
                             [&](const std::string& call) { return call.compare(0, prefix.size(), prefix) == 0; }));
}

// Holds the event until the next Simulate of this scene and writes nothing to the log. The scene
// must come from CreateScene, because operator[] would otherwise make a bare scene entry that
// later lookups find.
void RecordingPhysicsSDK::QueueTrigger(PhysicsSceneHandle scene, PhysicsShapeHandle trigger, PhysicsShapeHandle other,
                                       uint32_t status)
{
    m_Scenes[scene.id].triggers.push_back({trigger, other, status});
}

// Needs an existing scene for the same reason as QueueTrigger. Contacts go out after the triggers
// of the same step, whatever order the two were queued in.
void RecordingPhysicsSDK::QueueContact(PhysicsSceneHandle scene, const PhysicsContactReport& report)
{
    m_Scenes[scene.id].contacts.push_back(report);
}

// Const because getters log their calls too, which is why the call list has to be changeable from
// const methods. Takes the line by value so that a finished string can be moved in.
void RecordingPhysicsSDK::Record(std::string line) const
{
    m_Calls.push_back(std::move(line));
}

// Gives null for an unknown or released id, and callers rely on that to turn such a call into a
// logged no-op. The pointer allows changes even from const methods and must not be used once the
// scene is erased.
RecordingPhysicsSDK::Scene* RecordingPhysicsSDK::FindScene(PhysicsSceneHandle scene) const
{
    const auto found = m_Scenes.find(scene.id);
    return found != m_Scenes.end() ? &found->second : nullptr;
}

// Use this rather than m_Actors[id] when the id comes from a caller: operator[] would add an empty
// actor for an unknown id, while this lookup leaves the map alone.
RecordingPhysicsSDK::Actor* RecordingPhysicsSDK::FindActor(PhysicsActorHandle actor) const
{
    const auto found = m_Actors.find(actor.id);
    return found != m_Actors.end() ? &found->second : nullptr;
}

RecordingPhysicsSDK::Shape* RecordingPhysicsSDK::FindShape(PhysicsShapeHandle shape) const
{
    const auto found = m_Shapes.find(shape.id);
    return found != m_Shapes.end() ? &found->second : nullptr;
}

// Stores the value without a range check and applies it to nothing else; its effect is the log
// line and what GetParameter returns afterwards.
void RecordingPhysicsSDK::SetParameter(PhysicsParameter parameter, float value)
{
    Record(FormatString("SetParameter %s %s", ParameterName(parameter), F(value).c_str()));
    m_Parameters[parameter] = value;
}

// A parameter that was not set before reads as 0 rather than as some engine default, so code that
// depends on a default must set it first. The read itself adds a log line.
float RecordingPhysicsSDK::GetParameter(PhysicsParameter parameter) const
{
    Record(FormatString("GetParameter %s", ParameterName(parameter)));
    const auto found = m_Parameters.find(parameter);
    return found != m_Parameters.end() ? found->second : 0.0f;
}

PhysicsSceneHandle RecordingPhysicsSDK::CreateScene()
{
    const uint32_t id = m_NextId++;
    Record(FormatString("CreateScene -> scene %u", id));
    // operator[] creates the scene entry, and slot 0 gets the default material. CreateMaterial
    // starts at 1 and ReleaseMaterial refuses 0, so this slot stays filled for the life of the
    // scene.
    m_Scenes[id].materials[0] = PhysicsMaterialDesc{};
    return PhysicsSceneHandle{id};
}

// Takes down what the scene owns, from the inside out: shapes, actors, joints, then the scene. The
// log gets the single ReleaseScene line, with none for the contents. Meshes stay, since they are
// not tied to a scene.
void RecordingPhysicsSDK::ReleaseScene(PhysicsSceneHandle scene)
{
    Record(FormatString("ReleaseScene scene %u", scene.id));
    if (Scene* found = FindScene(scene))
    {
        // Walks a copy of the id list, so the loop does not depend on the scene's own list staying
        // unchanged while actors go away.
        for (uint32_t actor : std::vector<uint32_t>(found->actors))
        {
            // The shapes must go before their actor, because the actor's list is what tells which
            // shapes belong to it.
            for (uint32_t shape : m_Actors[actor].shapes)
            {
                m_Shapes.erase(shape);
            }
            m_Actors.erase(actor);
        }
        // Joints carry their scene id and are not listed in the scene, so they are found by
        // searching the whole joint map.
        std::erase_if(m_Joints, [&](const auto& joint) { return joint.second.scene == scene.id; });
        // Comes last because found points into this entry.
        m_Scenes.erase(scene.id);
    }
}

void RecordingPhysicsSDK::SetGravity(PhysicsSceneHandle scene, const Vector3f& gravity)
{
    Record(FormatString("SetGravity scene %u %s", scene.id, V(gravity).c_str()));
    if (Scene* found = FindScene(scene))
    {
        found->gravity = gravity;
    }
}

Vector3f RecordingPhysicsSDK::GetGravity(PhysicsSceneHandle scene) const
{
    Record(FormatString("GetGravity scene %u", scene.id));
    const Scene* found = FindScene(scene);
    return found != nullptr ? found->gravity : kZeroVector3f;
}

void RecordingPhysicsSDK::SetActorGroupPairFlags(PhysicsSceneHandle scene, uint16_t group0, uint16_t group1,
                                                 uint32_t flags)
{
    Record(FormatString("SetActorGroupPairFlags scene %u groups %u %u flags %u", scene.id, unsigned(group0),
                        unsigned(group1), flags));
    if (Scene* found = FindScene(scene))
    {
        // minmax sorts the two groups so that a pair has one key whichever way round it is passed:
        // (5, 2) and (2, 5) both land on (2, 5). The getter must build its key in the same way.
        found->actorGroupPairFlags[std::minmax(group0, group1)] = flags;
    }
}

uint32_t RecordingPhysicsSDK::GetActorGroupPairFlags(PhysicsSceneHandle scene, uint16_t group0, uint16_t group1) const
{
    Record(FormatString("GetActorGroupPairFlags scene %u groups %u %u", scene.id, unsigned(group0), unsigned(group1)));
    const Scene* found = FindScene(scene);
    if (found == nullptr)
    {
        return 0;
    }
    const auto flags = found->actorGroupPairFlags.find(std::minmax(group0, group1));
    // A pair without stored flags reads as 0, the same answer as for an unknown scene, so the
    // result alone does not tell the two apart.
    return flags != found->actorGroupPairFlags.end() ? flags->second : 0;
}

void RecordingPhysicsSDK::SetGroupCollisionFlag(PhysicsSceneHandle scene, uint16_t group0, uint16_t group1,
                                                bool collide)
{
    Record(FormatString("SetGroupCollisionFlag scene %u groups %u %u %s", scene.id, unsigned(group0), unsigned(group1),
                        collide ? "collide" : "pass"));
    if (Scene* found = FindScene(scene))
    {
        found->groupCollision[std::minmax(group0, group1)] = collide;
    }
}

bool RecordingPhysicsSDK::GetGroupCollisionFlag(PhysicsSceneHandle scene, uint16_t group0, uint16_t group1) const
{
    Record(FormatString("GetGroupCollisionFlag scene %u groups %u %u", scene.id, unsigned(group0), unsigned(group1)));
    const Scene* found = FindScene(scene);
    if (found == nullptr)
    {
        return false;
    }
    const auto flag = found->groupCollision.find(std::minmax(group0, group1));
    // Groups collide unless told otherwise: a pair with no entry gives true, and a stored false is
    // what switches it off. An unknown scene, by contrast, answered false above.
    return flag == found->groupCollision.end() || flag->second;
}

// Both shapes must exist, or the call is just logged. The flags are stored in the scene of
// shape0's actor, reached from shape to actor to scene.
void RecordingPhysicsSDK::SetShapePairFlags(PhysicsShapeHandle shape0, PhysicsShapeHandle shape1, uint32_t flags)
{
    Record(FormatString("SetShapePairFlags shapes %u %u flags %u", shape0.id, shape1.id, flags));
    const Shape* found = FindShape(shape0);
    if (found != nullptr && FindShape(shape1) != nullptr)
    {
        m_Scenes[m_Actors[found->actor].scene].shapePairFlags[std::minmax(shape0.id, shape1.id)] = flags;
    }
}

// Looks up shape0 alone, to find the scene whose table to search; shape1 serves merely as half of
// the key. For two shapes of one scene the order of the arguments makes no difference.
uint32_t RecordingPhysicsSDK::GetShapePairFlags(PhysicsShapeHandle shape0, PhysicsShapeHandle shape1) const
{
    Record(FormatString("GetShapePairFlags shapes %u %u", shape0.id, shape1.id));
    const Shape* found = FindShape(shape0);
    if (found == nullptr)
    {
        return 0;
    }
    const auto& pairs = m_Scenes[m_Actors[found->actor].scene].shapePairFlags;
    const auto flags = pairs.find(std::minmax(shape0.id, shape1.id));
    return flags != pairs.end() ? flags->second : 0;
}

// Keeps a raw pointer without taking ownership. The receiver must stay alive until it is replaced,
// cleared with null or its scene is released, since Simulate calls through it.
void RecordingPhysicsSDK::SetReportReceiver(PhysicsSceneHandle scene, PhysicsReportReceiver* receiver)
{
    Record(FormatString("SetReportReceiver scene %u %s", scene.id, receiver != nullptr ? "receiver" : "none"));
    if (Scene* found = FindScene(scene))
    {
        found->receiver = receiver;
    }
}

// Delivers queued events and moves nothing; timeStep goes into the log and is not used otherwise.
// The order is triggers, contacts, then joint breaks. A callback must neither release this scene
// nor clear its receiver, because both are used again for the events that follow.
void RecordingPhysicsSDK::Simulate(PhysicsSceneHandle scene, float timeStep)
{
    Record(FormatString("Simulate scene %u step %s", scene.id, F(timeStep).c_str()));
    Scene* found = FindScene(scene);
    if (found == nullptr)
    {
        return;
    }
    // The queues are moved into locals before any callback runs, so an event queued from inside a
    // callback waits for the next Simulate and does not disturb the vector being walked.
    auto triggers = std::move(found->triggers);
    auto contacts = std::move(found->contacts);
    // A moved-from container is valid but its content is unspecified, so clear() is what
    // guarantees an empty queue for new events.
    found->triggers.clear();
    found->contacts.clear();
    // Without a receiver the triggers and contacts taken above are dropped. Joint breaks have not
    // been taken yet at this point, so they stay queued for a later step.
    if (found->receiver == nullptr)
    {
        return;
    }
    for (const Scene::QueuedTrigger& trigger : triggers)
    {
        found->receiver->OnTrigger(trigger.trigger, trigger.other, trigger.status);
    }
    for (const PhysicsContactReport& contact : contacts)
    {
        found->receiver->OnContact(contact);
    }
    // Taken only now, after the trigger and contact callbacks, so a break queued by one of those
    // still goes out in this step.
    auto jointBreaks = std::move(found->jointBreaks);
    found->jointBreaks.clear();
    for (const auto& [joint, impulse] : jointBreaks)
    {
        // A joint may have been released since its break was queued, for instance by an earlier
        // callback, so it is looked up afresh and skipped when gone.
        Joint* broken = FindJoint(PhysicsJointHandle{joint});
        if (broken == nullptr)
        {
            continue;
        }
        // Marked as broken before the callback, so a receiver that asks about the joint already
        // sees its new state.
        broken->state = kPhysicsJointBroken;
        // A true answer from the receiver removes the joint; with false it stays in the map as
        // broken. The pointer is not touched after the callback, and erasing by id does nothing if
        // the callback has already released the joint.
        if (found->receiver->OnJointBreak(impulse, broken->desc.userData))
        {
            m_Joints.erase(joint);
        }
    }
}

// Counts static and dynamic actors alike, including the kinematic ones that CreateController
// makes.
uint32_t RecordingPhysicsSDK::GetActorCount(PhysicsSceneHandle scene) const
{
    Record(FormatString("GetActorCount scene %u", scene.id));
    const Scene* found = FindScene(scene);
    return found != nullptr ? uint32_t(found->actors.size()) : 0;
}

uint32_t RecordingPhysicsSDK::GetStaticShapeCount(PhysicsSceneHandle scene) const
{
    Record(FormatString("GetStaticShapeCount scene %u", scene.id));
    const Scene* found = FindScene(scene);
    uint32_t count = 0;
    // The conditional yields a vector by value, so this walks a copy of the actor list, or an
    // empty vector for an unknown scene, which gives 0. The copy lives until the loop ends.
    for (uint32_t actor : found != nullptr ? found->actors : std::vector<uint32_t>{})
    {
        // An actor without a body counts as static and adds its number of shapes. A static actor
        // with 3 shapes next to a dynamic one with 2 gives 3.
        count += m_Actors[actor].desc.hasBody ? 0 : uint32_t(m_Actors[actor].shapes.size());
    }
    return count;
}

// Hands out the lowest free index from 1 upwards, so released indices are used again: with 0, 1
// and 3 taken, the next is 2. For an unknown scene it returns 0, which in a real scene is the
// number of the default material.
uint16_t RecordingPhysicsSDK::CreateMaterial(PhysicsSceneHandle scene, const PhysicsMaterialDesc& desc)
{
    Scene* found = FindScene(scene);
    uint16_t index = 0;
    if (found != nullptr)
    {
        index = 1;
        while (found->materials.count(index) != 0)
        {
            ++index;
        }
        found->materials[index] = desc;
    }
    // Logged after the work, unlike the setters, because the line includes the chosen index.
    Record(FormatString("CreateMaterial scene %u %s -> material %u", scene.id, FormatPhysicsMaterial(desc).c_str(),
                        unsigned(index)));
    return index;
}

void RecordingPhysicsSDK::SetMaterial(PhysicsSceneHandle scene, uint16_t index, const PhysicsMaterialDesc& desc)
{
    Record(FormatString("SetMaterial scene %u material %u %s", scene.id, unsigned(index),
                        FormatPhysicsMaterial(desc).c_str()));
    if (Scene* found = FindScene(scene))
    {
        // Assigning through operator[] also creates the slot if the index was free, and it may
        // overwrite the default material in slot 0.
        found->materials[index] = desc;
    }
}

PhysicsMaterialDesc RecordingPhysicsSDK::GetMaterial(PhysicsSceneHandle scene, uint16_t index) const
{
    Record(FormatString("GetMaterial scene %u material %u", scene.id, unsigned(index)));
    const Scene* found = FindScene(scene);
    // An unknown scene or a free index gives a default descriptor. The check also keeps at() below
    // from throwing.
    if (found == nullptr || found->materials.count(index) == 0)
    {
        return {};
    }
    return found->materials.at(index);
}

void RecordingPhysicsSDK::ReleaseMaterial(PhysicsSceneHandle scene, uint16_t index)
{
    Record(FormatString("ReleaseMaterial scene %u material %u", scene.id, unsigned(index)));
    Scene* found = FindScene(scene);
    // Index 0 is logged but kept, which preserves the rule that each created scene has a default
    // material. Shapes that still hold a released index are not changed.
    if (found != nullptr && index != 0)
    {
        found->materials.erase(index);
    }
}

// Shared by CreateActor and CreateShape. It writes both directions of the link, the shape's owner
// id and the actor's shape list, and logs nothing, so that callers can put the new id into their
// own line. The actor must already exist, because operator[] would otherwise create one.
uint32_t RecordingPhysicsSDK::AddShape(uint32_t actor, const PhysicsShapeDesc& desc)
{
    const uint32_t id = m_NextId++;
    m_Shapes[id] = Shape{desc, actor};
    m_Actors[actor].shapes.push_back(id);
    return id;
}

// Stores the actor and its shapes and logs them as a single line, with the descriptors first and
// the new ids at the end. The line is built up in stages because the ids are not known until the
// objects exist.
PhysicsActorHandle RecordingPhysicsSDK::CreateActor(PhysicsSceneHandle scene, const PhysicsActorDesc& desc)
{
    std::string line = FormatString("CreateActor scene %u %s %s group %u user %s", scene.id,
                                    desc.hasBody ? "dynamic" : "static", FormatPhysicsPose(desc.globalPose).c_str(),
                                    unsigned(desc.group), FormatPhysicsUserData(desc.userData).c_str());
    if (desc.hasBody)
    {
        line += " body " + FormatPhysicsBody(desc.body);
    }
    for (const PhysicsShapeDesc& shape : desc.shapes)
    {
        line += " shape " + FormatPhysicsShape(shape);
    }
    Scene* found = FindScene(scene);
    if (found == nullptr)
    {
        // Failing here, before an id is drawn, keeps the counter unchanged, so later ids are the
        // same as if the call had not been made.
        Record(line + " -> none");
        return {};
    }
    // The actor takes its id before its shapes do. If the next id is 5 and there are two shapes,
    // the actor becomes 5 and the shapes 6 and 7.
    const uint32_t id = m_NextId++;
    Actor& actor = m_Actors[id];
    actor.desc = desc;
    // Shapes live in m_Shapes from here on, and the actor refers to them by id. Dropping the
    // descriptors from the stored copy avoids a second, stale set; the loop below reads the
    // caller's descriptor, which is untouched.
    actor.desc.shapes.clear();
    actor.scene = scene.id;
    found->actors.push_back(id);
    line += FormatString(" -> actor %u", id);
    for (const PhysicsShapeDesc& shape : desc.shapes)
    {
        line += FormatString(" shape %u", AddShape(id, shape));
    }
    Record(std::move(line));
    return PhysicsActorHandle{id};
}

// Removes the actor along with its shapes, detaches its joints and takes it off its scene's list.
// ReleaseController comes through here too, so the log then shows both releases.
void RecordingPhysicsSDK::ReleaseActor(PhysicsActorHandle actor)
{
    Record(FormatString("ReleaseActor actor %u", actor.id));
    Actor* found = FindActor(actor);
    if (found == nullptr)
    {
        return;
    }
    for (uint32_t shape : found->shapes)
    {
        m_Shapes.erase(shape);
    }
    // Joints are kept when one of their actors goes. The reference to the actor is reset to an
    // empty handle and the joint is marked as broken, so no joint is left naming a dead actor.
    for (auto& [id, joint] : m_Joints)
    {
        for (PhysicsActorHandle& jointActor : joint.desc.actors)
        {
            if (jointActor == actor)
            {
                jointActor = {};
                joint.state = kPhysicsJointBroken;
            }
        }
    }
    // Must run before the actor is erased, since found supplies the scene id.
    std::vector<uint32_t>& actors = m_Scenes[found->scene].actors;
    // Relies on the id being in the list, because erasing end() is undefined. CreateActor adds the
    // id when it stores the actor, and that pairing has to be kept.
    actors.erase(std::find(actors.begin(), actors.end(), actor.id));
    m_Actors.erase(actor.id);
}

// Goes by whether the actor has a body, so a kinematic actor, such as the one behind a controller,
// counts as dynamic too.
bool RecordingPhysicsSDK::IsDynamic(PhysicsActorHandle actor) const
{
    Record(FormatString("IsDynamic actor %u", actor.id));
    const Actor* found = FindActor(actor);
    return found != nullptr && found->desc.hasBody;
}

void* RecordingPhysicsSDK::GetActorUserData(PhysicsActorHandle actor) const
{
    Record(FormatString("GetActorUserData actor %u", actor.id));
    const Actor* found = FindActor(actor);
    return found != nullptr ? found->desc.userData : nullptr;
}

// Changes the actor's own group. The groups of its shapes are separate values, set through
// SetShapeGroup.
void RecordingPhysicsSDK::SetActorGroup(PhysicsActorHandle actor, uint16_t group)
{
    Record(FormatString("SetActorGroup actor %u group %u", actor.id, unsigned(group)));
    if (Actor* found = FindActor(actor))
    {
        found->desc.group = group;
    }
}

uint16_t RecordingPhysicsSDK::GetActorGroup(PhysicsActorHandle actor) const
{
    Record(FormatString("GetActorGroup actor %u", actor.id));
    const Actor* found = FindActor(actor);
    return found != nullptr ? found->desc.group : 0;
}

void RecordingPhysicsSDK::SetActorFlag(PhysicsActorHandle actor, uint32_t flag, bool raised)
{
    Record(FormatString("SetActorFlag actor %u flag 0x%x %s", actor.id, flag, raised ? "raised" : "cleared"));
    if (Actor* found = FindActor(actor))
    {
        // Sets or clears just the given bits and keeps the others: clearing 0x4 in 0x5 leaves 0x1.
        // These flags are held apart from the body flags that SetBodyFlag changes.
        found->actorFlags = raised ? found->actorFlags | flag : found->actorFlags & ~flag;
    }
}

bool RecordingPhysicsSDK::ReadActorFlag(PhysicsActorHandle actor, uint32_t flag) const
{
    Record(FormatString("ReadActorFlag actor %u flag 0x%x", actor.id, flag));
    const Actor* found = FindActor(actor);
    // With several bits in the mask, one set bit is enough for true.
    return found != nullptr && (found->actorFlags & flag) != 0;
}

// Gives the shapes in creation order until one is released; ReleaseShape then moves the last one
// into the gap, so an index into this list does not identify a shape for long.
std::vector<PhysicsShapeHandle> RecordingPhysicsSDK::GetActorShapes(PhysicsActorHandle actor) const
{
    Record(FormatString("GetActorShapes actor %u", actor.id));
    std::vector<PhysicsShapeHandle> shapes;
    if (const Actor* found = FindActor(actor))
    {
        for (uint32_t shape : found->shapes)
        {
            shapes.push_back(PhysicsShapeHandle{shape});
        }
    }
    return shapes;
}

void RecordingPhysicsSDK::SetGlobalPose(PhysicsActorHandle actor, const PhysicsPose& pose)
{
    Record(FormatString("SetGlobalPose actor %u %s", actor.id, FormatPhysicsPose(pose).c_str()));
    if (Actor* found = FindActor(actor))
    {
        found->desc.globalPose = pose;
    }
}

void RecordingPhysicsSDK::SetGlobalPosition(PhysicsActorHandle actor, const Vector3f& position)
{
    Record(FormatString("SetGlobalPosition actor %u %s", actor.id, V(position).c_str()));
    if (Actor* found = FindActor(actor))
    {
        found->desc.globalPose.position = position;
    }
}

// The log line uses the pose formatter with a zero position. That zero is just part of the text;
// the stored position is kept.
void RecordingPhysicsSDK::SetGlobalOrientation(PhysicsActorHandle actor, const Quaternionf& rotation)
{
    Record(FormatString("SetGlobalOrientation actor %u %s", actor.id,
                        FormatPhysicsPose({kZeroVector3f, rotation}).c_str()));
    if (Actor* found = FindActor(actor))
    {
        found->desc.globalPose.rotation = rotation;
    }
}

PhysicsPose RecordingPhysicsSDK::GetGlobalPose(PhysicsActorHandle actor) const
{
    Record(FormatString("GetGlobalPose actor %u", actor.id));
    const Actor* found = FindActor(actor);
    return found != nullptr ? found->desc.globalPose : kIdentityPhysicsPose;
}

// Takes effect at once rather than during the next Simulate, so GetGlobalPose returns the target
// straight away. The stored result equals that of SetGlobalPose, and the log line is what tells
// the two calls apart.
void RecordingPhysicsSDK::MoveGlobalPose(PhysicsActorHandle actor, const PhysicsPose& pose)
{
    Record(FormatString("MoveGlobalPose actor %u %s", actor.id, FormatPhysicsPose(pose).c_str()));
    if (Actor* found = FindActor(actor))
    {
        found->desc.globalPose = pose;
    }
}

void RecordingPhysicsSDK::MoveGlobalPosition(PhysicsActorHandle actor, const Vector3f& position)
{
    Record(FormatString("MoveGlobalPosition actor %u %s", actor.id, V(position).c_str()));
    if (Actor* found = FindActor(actor))
    {
        found->desc.globalPose.position = position;
    }
}

// As in SetGlobalOrientation, the position in the log line is a zero filler and the actor's
// position does not change.
void RecordingPhysicsSDK::MoveGlobalOrientation(PhysicsActorHandle actor, const Quaternionf& rotation)
{
    Record(FormatString("MoveGlobalOrientation actor %u %s", actor.id,
                        FormatPhysicsPose({kZeroVector3f, rotation}).c_str()));
    if (Actor* found = FindActor(actor))
    {
        found->desc.globalPose.rotation = rotation;
    }
}

// Returns the descriptor as later setters have left it, not as it was at creation. A static actor
// answers as well, from the body descriptor stored with it.
PhysicsBodyDesc RecordingPhysicsSDK::GetBodyDesc(PhysicsActorHandle actor) const
{
    Record(FormatString("GetBodyDesc actor %u", actor.id));
    const Actor* found = FindActor(actor);
    return found != nullptr ? found->desc.body : PhysicsBodyDesc{};
}

void RecordingPhysicsSDK::SetBodyFlag(PhysicsActorHandle actor, uint32_t flag, bool raised)
{
    Record(FormatString("SetBodyFlag actor %u flag 0x%x %s", actor.id, flag, raised ? "raised" : "cleared"));
    if (Actor* found = FindActor(actor))
    {
        // Works on the stored body descriptor through a reference, so the change also shows in
        // GetBodyDesc.
        uint32_t& flags = found->desc.body.flags;
        flags = raised ? flags | flag : flags & ~flag;
    }
}

bool RecordingPhysicsSDK::ReadBodyFlag(PhysicsActorHandle actor, uint32_t flag) const
{
    Record(FormatString("ReadBodyFlag actor %u flag 0x%x", actor.id, flag));
    const Actor* found = FindActor(actor);
    return found != nullptr && (found->desc.body.flags & flag) != 0;
}

void RecordingPhysicsSDK::SetMass(PhysicsActorHandle actor, float mass)
{
    Record(FormatString("SetMass actor %u %s", actor.id, F(mass).c_str()));
    if (Actor* found = FindActor(actor))
    {
        found->desc.body.mass = mass;
    }
}

float RecordingPhysicsSDK::GetMass(PhysicsActorHandle actor) const
{
    Record(FormatString("GetMass actor %u", actor.id));
    const Actor* found = FindActor(actor);
    return found != nullptr ? found->desc.body.mass : 0.0f;
}

// Does not look at the shapes. The density is logged and otherwise unused, and the inertia stays
// as it was. The result is true for any existing actor, whether or not the mass changed.
bool RecordingPhysicsSDK::UpdateMassFromShapes(PhysicsActorHandle actor, float density, float totalMass)
{
    Record(FormatString("UpdateMassFromShapes actor %u density %s total %s", actor.id, F(density).c_str(),
                        F(totalMass).c_str()));
    Actor* found = FindActor(actor);
    if (found == nullptr)
    {
        return false;
    }
    // A total of zero or less leaves the mass alone: with mass 5, a total of 0 keeps 5 and a total
    // of 12 stores 12.
    if (totalMass > 0.0f)
    {
        found->desc.body.mass = totalMass;
    }
    return true;
}

void RecordingPhysicsSDK::SetCenterOfMassLocalPose(PhysicsActorHandle actor, const PhysicsPose& pose)
{
    Record(FormatString("SetCenterOfMassLocalPose actor %u %s", actor.id, FormatPhysicsPose(pose).c_str()));
    if (Actor* found = FindActor(actor))
    {
        found->desc.body.massLocalPose = pose;
    }
}

PhysicsPose RecordingPhysicsSDK::GetCenterOfMassLocalPose(PhysicsActorHandle actor) const
{
    Record(FormatString("GetCenterOfMassLocalPose actor %u", actor.id));
    const Actor* found = FindActor(actor);
    return found != nullptr ? found->desc.body.massLocalPose : kIdentityPhysicsPose;
}

Vector3f RecordingPhysicsSDK::GetCenterOfMassGlobalPosition(PhysicsActorHandle actor) const
{
    Record(FormatString("GetCenterOfMassGlobalPosition actor %u", actor.id));
    const Actor* found = FindActor(actor);
    if (found == nullptr)
    {
        return kZeroVector3f;
    }
    const PhysicsPose& pose = found->desc.globalPose;
    // The local offset is turned by the actor's rotation before the actor's position is added. An
    // actor at (10, 0, 0) turned half a turn about Y, with a local offset of (1, 0, 0), gives (9,
    // 0, 0). The rotation part of the mass pose plays no role for a point.
    return pose.position + RotateVector(pose.rotation, found->desc.body.massLocalPose.position);
}

void RecordingPhysicsSDK::SetMassSpaceInertia(PhysicsActorHandle actor, const Vector3f& inertia)
{
    Record(FormatString("SetMassSpaceInertia actor %u %s", actor.id, V(inertia).c_str()));
    if (Actor* found = FindActor(actor))
    {
        found->desc.body.massSpaceInertia = inertia;
    }
}

Vector3f RecordingPhysicsSDK::GetMassSpaceInertia(PhysicsActorHandle actor) const
{
    Record(FormatString("GetMassSpaceInertia actor %u", actor.id));
    const Actor* found = FindActor(actor);
    return found != nullptr ? found->desc.body.massSpaceInertia : kZeroVector3f;
}

// The plain body fields: stored as set, answered as stored.
#define KORVA_RECORDED_BODY_FLOAT(Name, field)                                                                         \
    void RecordingPhysicsSDK::Set##Name(PhysicsActorHandle actor, float value)                                         \
    {                                                                                                                  \
        Record(FormatString("Set" #Name " actor %u %s", actor.id, F(value).c_str()));                                  \
        if (Actor* found = FindActor(actor))                                                                           \
        {                                                                                                              \
            found->desc.body.field = value;                                                                            \
        }                                                                                                              \
    }                                                                                                                  \
    float RecordingPhysicsSDK::Get##Name(PhysicsActorHandle actor) const                                               \
    {                                                                                                                  \
        Record(FormatString("Get" #Name " actor %u", actor.id));                                                       \
        const Actor* found = FindActor(actor);                                                                         \
        return found != nullptr ? found->desc.body.field : 0.0f;                                                       \
    }

// Each use defines a setter and getter pair, and the stringized name makes log lines such as
// "SetLinearDamping actor 3 ..." follow the same pattern as the handwritten methods. An unknown
// actor reads as 0. The MaxAngularVelocity here belongs to one actor and is separate from the SDK
// parameter stored by SetParameter.
KORVA_RECORDED_BODY_FLOAT(LinearDamping, linearDamping)
KORVA_RECORDED_BODY_FLOAT(AngularDamping, angularDamping)
KORVA_RECORDED_BODY_FLOAT(MaxAngularVelocity, maxAngularVelocity)
KORVA_RECORDED_BODY_FLOAT(SleepLinearVelocity, sleepLinearVelocity)
KORVA_RECORDED_BODY_FLOAT(SleepAngularVelocity, sleepAngularVelocity)
#undef KORVA_RECORDED_BODY_FLOAT

void RecordingPhysicsSDK::SetLinearVelocity(PhysicsActorHandle actor, const Vector3f& velocity)
{
    // The stored velocity does not move the actor; it is there to be read back, also through the
    // point velocity getters.
    Record(FormatString("SetLinearVelocity actor %u %s", actor.id, V(velocity).c_str()));
    if (Actor* found = FindActor(actor))
    {
        found->desc.body.linearVelocity = velocity;
    }
}

Vector3f RecordingPhysicsSDK::GetLinearVelocity(PhysicsActorHandle actor) const
{
    Record(FormatString("GetLinearVelocity actor %u", actor.id));
    const Actor* found = FindActor(actor);
    return found != nullptr ? found->desc.body.linearVelocity : kZeroVector3f;
}

void RecordingPhysicsSDK::SetAngularVelocity(PhysicsActorHandle actor, const Vector3f& velocity)
{
    Record(FormatString("SetAngularVelocity actor %u %s", actor.id, V(velocity).c_str()));
    if (Actor* found = FindActor(actor))
    {
        found->desc.body.angularVelocity = velocity;
    }
}

Vector3f RecordingPhysicsSDK::GetAngularVelocity(PhysicsActorHandle actor) const
{
    Record(FormatString("GetAngularVelocity actor %u", actor.id));
    const Actor* found = FindActor(actor);
    return found != nullptr ? found->desc.body.angularVelocity : kZeroVector3f;
}

void RecordingPhysicsSDK::SetSolverIterationCount(PhysicsActorHandle actor, uint32_t count)
{
    Record(FormatString("SetSolverIterationCount actor %u %u", actor.id, count));
    if (Actor* found = FindActor(actor))
    {
        found->desc.body.solverIterationCount = count;
    }
}

uint32_t RecordingPhysicsSDK::GetSolverIterationCount(PhysicsActorHandle actor) const
{
    Record(FormatString("GetSolverIterationCount actor %u", actor.id));
    const Actor* found = FindActor(actor);
    return found != nullptr ? found->desc.body.solverIterationCount : 0;
}

// Answers false for whatever actor is passed, even after PutToSleep, since WakeUp and PutToSleep
// are logged without changing any state.
bool RecordingPhysicsSDK::IsSleeping(PhysicsActorHandle actor) const
{
    Record(FormatString("IsSleeping actor %u", actor.id));
    return false;
}

void RecordingPhysicsSDK::WakeUp(PhysicsActorHandle actor, float wakeCounter)
{
    Record(FormatString("WakeUp actor %u %s", actor.id, F(wakeCounter).c_str()));
}

void RecordingPhysicsSDK::PutToSleep(PhysicsActorHandle actor)
{
    Record(FormatString("PutToSleep actor %u", actor.id));
}

// This and the other force and torque calls are logged without touching the stored velocities, so
// their effect is visible in the call log alone. The wakeUp flag is promoted to int and prints as
// 0 or 1.
void RecordingPhysicsSDK::AddForce(PhysicsActorHandle actor, const Vector3f& force, PhysicsForceMode mode, bool wakeUp)
{
    Record(FormatString("AddForce actor %u %s mode %u wake %d", actor.id, V(force).c_str(), unsigned(mode), wakeUp));
}

void RecordingPhysicsSDK::AddLocalForce(PhysicsActorHandle actor, const Vector3f& force, PhysicsForceMode mode,
                                        bool wakeUp)
{
    Record(
        FormatString("AddLocalForce actor %u %s mode %u wake %d", actor.id, V(force).c_str(), unsigned(mode), wakeUp));
}

void RecordingPhysicsSDK::AddTorque(PhysicsActorHandle actor, const Vector3f& torque, PhysicsForceMode mode,
                                    bool wakeUp)
{
    Record(FormatString("AddTorque actor %u %s mode %u wake %d", actor.id, V(torque).c_str(), unsigned(mode), wakeUp));
}

void RecordingPhysicsSDK::AddLocalTorque(PhysicsActorHandle actor, const Vector3f& torque, PhysicsForceMode mode,
                                         bool wakeUp)
{
    Record(FormatString("AddLocalTorque actor %u %s mode %u wake %d", actor.id, V(torque).c_str(), unsigned(mode),
                        wakeUp));
}

// In the line the force comes first and the point after "at", which matters when matching the
// text, since both are plain vectors.
void RecordingPhysicsSDK::AddForceAtPosition(PhysicsActorHandle actor, const Vector3f& force, const Vector3f& position,
                                             PhysicsForceMode mode, bool wakeUp)
{
    Record(FormatString("AddForceAtPosition actor %u %s at %s mode %u wake %d", actor.id, V(force).c_str(),
                        V(position).c_str(), unsigned(mode), wakeUp));
}

// Returns the body's linear velocity for whatever point is asked; the angular velocity adds
// nothing. With linear (1, 0, 0), each point gives (1, 0, 0), and the point itself shows up just
// in the log.
Vector3f RecordingPhysicsSDK::GetPointVelocity(PhysicsActorHandle actor, const Vector3f& worldPoint) const
{
    Record(FormatString("GetPointVelocity actor %u %s", actor.id, V(worldPoint).c_str()));
    const Actor* found = FindActor(actor);
    return found != nullptr ? found->desc.body.linearVelocity : kZeroVector3f;
}

// Same answer as GetPointVelocity. The local point is logged in the actor's space and not
// transformed.
Vector3f RecordingPhysicsSDK::GetLocalPointVelocity(PhysicsActorHandle actor, const Vector3f& localPoint) const
{
    Record(FormatString("GetLocalPointVelocity actor %u %s", actor.id, V(localPoint).c_str()));
    const Actor* found = FindActor(actor);
    return found != nullptr ? found->desc.body.linearVelocity : kZeroVector3f;
}

// Reads a cooked mesh from the stream and issues an id if it is of the wanted kind. The map
// remembers the id and whether the mesh is convex; the geometry is dropped on return. The
// operation text is the name of the public method, so that the log shows the call that was made.
PhysicsMeshHandle RecordingPhysicsSDK::CreateMesh(CookingMemoryStream& stream, bool convex, const char* operation)
{
    CookedPhysicsMesh cooked;
    uint32_t id = 0;
    // The kind is compared only once the read has succeeded. A failed read or a mesh of the other
    // kind leaves id at 0 and draws nothing from the counter.
    if (ReadCookedPhysicsMesh(stream, cooked) && cooked.convex == convex)
    {
        id = m_NextId++;
        m_Meshes[id] = convex;
    }
    // Written on failure too, with "mesh 0" at the end. The triangles array holds three indices
    // per triangle, hence the division: 12 entries are logged as 4 triangles.
    Record(FormatString("%s %zu points %zu triangles flags %u -> mesh %u", operation, cooked.points.size(),
                        cooked.triangles.size() / 3, cooked.flags, id));
    return PhysicsMeshHandle{id};
}

PhysicsMeshHandle RecordingPhysicsSDK::CreateTriangleMesh(CookingMemoryStream& stream)
{
    return CreateMesh(stream, false, "CreateTriangleMesh");
}

PhysicsMeshHandle RecordingPhysicsSDK::CreateConvexMesh(CookingMemoryStream& stream)
{
    return CreateMesh(stream, true, "CreateConvexMesh");
}

// Erasing an id that is not in the map does nothing, so a repeated release is merely logged again.
// Shapes are not searched for uses of the mesh.
void RecordingPhysicsSDK::ReleaseMesh(PhysicsMeshHandle mesh)
{
    Record(FormatString("ReleaseMesh mesh %u", mesh.id));
    m_Meshes.erase(mesh.id);
}

// Adds no log line, so the count can be checked without changing the expected call text.
uint32_t RecordingPhysicsSDK::GetMeshCount() const
{
    return uint32_t(m_Meshes.size());
}

// Builds a kinematic capsule actor through CreateActor, so the log shows a CreateActor line before
// the CreateController line. Ids follow in that order: if the next one is 10, the actor gets 10,
// its capsule 11 and the controller 12.
PhysicsControllerHandle RecordingPhysicsSDK::CreateController(PhysicsSceneHandle scene,
                                                              const PhysicsControllerDesc& desc)
{
    PhysicsActorDesc actor;
    actor.globalPose = {desc.position, kIdentityQuaternionf};
    actor.hasBody = true;
    actor.body.flags = kPhysicsBodyKinematic;
    PhysicsShapeDesc capsule;
    capsule.kind = PhysicsShapeKind::Capsule;
    capsule.radius = desc.radius;
    capsule.height = desc.height;
    // The group and user data go to the capsule shape. The actor descriptor keeps its defaults for
    // both, so look at the shape to get back to the controller's owner.
    capsule.group = desc.group;
    capsule.userData = desc.userData;
    actor.shapes.push_back(capsule);
    const PhysicsActorHandle actorHandle = CreateActor(scene, actor);
    // In an unknown scene no actor was made, so the controller gets id 0, nothing is stored and no
    // id is used up.
    const uint32_t id = actorHandle.IsValid() ? m_NextId++ : 0;
    if (id != 0)
        m_Controllers[id] = {desc, actorHandle};
    Record(FormatString("CreateController scene %u at %s radius %g height %g slope %g skin %g step %g interaction %u "
                        "group %u -> controller %u",
                        scene.id, FormatPhysicsVector(desc.position).c_str(), double(desc.radius), double(desc.height),
                        double(desc.slopeLimit), double(desc.skinWidth), double(desc.stepOffset), desc.interactionFlag,
                        unsigned(desc.group), id));
    return PhysicsControllerHandle{id};
}

void RecordingPhysicsSDK::ReleaseController(PhysicsControllerHandle controller)
{
    Record(FormatString("ReleaseController controller %u", controller.id));
    const auto found = m_Controllers.find(controller.id);
    if (found == m_Controllers.end())
        return;
    // The handle is copied out first because erasing the entry invalidates found. The controller
    // is gone from the map by the time its actor is released.
    const PhysicsActorHandle actor = found->second.actor;
    m_Controllers.erase(found);
    ReleaseActor(actor);
}

// Not logged, unlike the setters and the move. An unknown controller gives an empty handle.
PhysicsActorHandle RecordingPhysicsSDK::GetControllerActor(PhysicsControllerHandle controller) const
{
    const auto found = m_Controllers.find(controller.id);
    return found != m_Controllers.end() ? found->second.actor : PhysicsActorHandle{};
}

// Takes one queued move per call, reports its hits to the controller's receiver and returns its
// flags. The mask and minimum distance are logged without filtering anything. An unknown
// controller returns 0 before the queue is touched, so the queued move remains for the next valid
// call.
uint32_t RecordingPhysicsSDK::MoveController(PhysicsControllerHandle controller, const Vector3f& displacement,
                                             uint32_t groupMask, float minDistance)
{
    Record(FormatString("MoveController controller %u %s mask 0x%x min %g", controller.id,
                        FormatPhysicsVector(displacement).c_str(), groupMask, double(minDistance)));
    if (m_Controllers.count(controller.id) == 0)
        return 0;
    // The result when nothing is queued: flags 0 and no hits.
    QueuedMove move{0, {}};
    if (!m_QueuedMoves.empty())
    {
        move = std::move(m_QueuedMoves.front());
        m_QueuedMoves.pop_front();
    }
    // Takes a copy of each hit, because the controller handle and user data are filled in here;
    // whoever queues the hit need not know them.
    for (PhysicsControllerShapeHit hit : move.hits)
    {
        // Looked up again for each hit, since the receiver may have released the controller in the
        // previous callback. The remaining hits are then skipped, as they are when there is no
        // receiver.
        const auto found = m_Controllers.find(controller.id);
        if (found == m_Controllers.end() || found->second.desc.hitReceiver == nullptr)
            break;
        hit.controller = controller;
        hit.controllerUserData = found->second.desc.userData;
        // The receiver's answer is logged and has no influence on the move.
        const PhysicsControllerAction action = found->second.desc.hitReceiver->OnShapeHit(hit);
        Record(FormatString("  hit shape %u answered %u", hit.shape.id, unsigned(action)));
    }
    // A further lookup, because the last callback may also have released the controller.
    const auto found = m_Controllers.find(controller.id);
    if (found != m_Controllers.end())
        found->second.desc.position = found->second.desc.position + displacement;
    return move.flags;
}

Vector3f RecordingPhysicsSDK::GetControllerPosition(PhysicsControllerHandle controller) const
{
    const auto found = m_Controllers.find(controller.id);
    return found != m_Controllers.end() ? found->second.desc.position : kZeroVector3f;
}

// No smoothing takes place, so this equals the plain position. Neither of the two getters is
// logged.
Vector3f RecordingPhysicsSDK::GetControllerFilteredPosition(PhysicsControllerHandle controller) const
{
    return GetControllerPosition(controller);
}

void RecordingPhysicsSDK::SetControllerPosition(PhysicsControllerHandle controller, const Vector3f& position)
{
    Record(
        FormatString("SetControllerPosition controller %u %s", controller.id, FormatPhysicsVector(position).c_str()));
    if (auto found = m_Controllers.find(controller.id); found != m_Controllers.end())
        found->second.desc.position = position;
}

// Logged without updating the stored descriptor, which keeps the step offset from creation. The
// radius, height and collision setters below work the same way.
void RecordingPhysicsSDK::SetControllerStepOffset(PhysicsControllerHandle controller, float stepOffset)
{
    Record(FormatString("SetControllerStepOffset controller %u %g", controller.id, double(stepOffset)));
}

void RecordingPhysicsSDK::SetControllerRadius(PhysicsControllerHandle controller, float radius)
{
    Record(FormatString("SetControllerRadius controller %u %g", controller.id, double(radius)));
}

void RecordingPhysicsSDK::SetControllerHeight(PhysicsControllerHandle controller, float height)
{
    Record(FormatString("SetControllerHeight controller %u %g", controller.id, double(height)));
}

// The flag prints as 0 or 1 here, not as a word as in SetGroupCollisionFlag.
void RecordingPhysicsSDK::SetControllerCollision(PhysicsControllerHandle controller, bool collide)
{
    Record(FormatString("SetControllerCollision controller %u %d", controller.id, collide));
}

PhysicsShapeHandle RecordingPhysicsSDK::CreateShape(PhysicsActorHandle actor, const PhysicsShapeDesc& desc)
{
    // The actor is checked first because AddShape would create an entry for an unknown one. In
    // that case the shape id is 0 and the counter does not advance.
    const uint32_t id = FindActor(actor) != nullptr ? AddShape(actor.id, desc) : 0;
    Record(FormatString("CreateShape actor %u %s -> shape %u", actor.id, FormatPhysicsShape(desc).c_str(), id));
    return PhysicsShapeHandle{id};
}

// Unlinks the shape from its actor before erasing it, since the stored shape is what names the
// actor. The search relies on AddShape having put the id into that actor's list.
void RecordingPhysicsSDK::ReleaseShape(PhysicsShapeHandle shape)
{
    Record(FormatString("ReleaseShape shape %u", shape.id));
    const Shape* found = FindShape(shape);
    if (found == nullptr)
    {
        return;
    }
    // The last shape takes the released one's place.
    std::vector<uint32_t>& shapes = m_Actors[found->actor].shapes;
    *std::find(shapes.begin(), shapes.end(), shape.id) = shapes.back();
    // Releasing 4 from {4, 5, 6} leaves {6, 5}. When the released shape is itself the last one, it
    // is assigned to itself and then dropped here.
    shapes.pop_back();
    m_Shapes.erase(shape.id);
}

// An unknown shape gives a handle with id 0, which the actor calls then treat as no actor.
PhysicsActorHandle RecordingPhysicsSDK::GetShapeActor(PhysicsShapeHandle shape) const
{
    Record(FormatString("GetShapeActor shape %u", shape.id));
    const Shape* found = FindShape(shape);
    return PhysicsActorHandle{found != nullptr ? found->actor : 0};
}

void* RecordingPhysicsSDK::GetShapeUserData(PhysicsShapeHandle shape) const
{
    Record(FormatString("GetShapeUserData shape %u", shape.id));
    const Shape* found = FindShape(shape);
    return found != nullptr ? found->desc.userData : nullptr;
}

void RecordingPhysicsSDK::SetShapeFlag(PhysicsShapeHandle shape, uint32_t flag, bool raised)
{
    Record(FormatString("SetShapeFlag shape %u flag 0x%x %s", shape.id, flag, raised ? "raised" : "cleared"));
    if (Shape* found = FindShape(shape))
    {
        found->desc.flags = raised ? found->desc.flags | flag : found->desc.flags & ~flag;
    }
}

// Returns the whole flag word, unlike the actor and body versions, which test a mask and return a
// bool.
uint32_t RecordingPhysicsSDK::GetShapeFlags(PhysicsShapeHandle shape) const
{
    Record(FormatString("GetShapeFlags shape %u", shape.id));
    const Shape* found = FindShape(shape);
    return found != nullptr ? found->desc.flags : 0;
}

void RecordingPhysicsSDK::SetShapeGroup(PhysicsShapeHandle shape, uint16_t group)
{
    Record(FormatString("SetShapeGroup shape %u group %u", shape.id, unsigned(group)));
    if (Shape* found = FindShape(shape))
    {
        found->desc.group = group;
    }
}

uint16_t RecordingPhysicsSDK::GetShapeGroup(PhysicsShapeHandle shape) const
{
    Record(FormatString("GetShapeGroup shape %u", shape.id));
    const Shape* found = FindShape(shape);
    return found != nullptr ? found->desc.group : 0;
}

// The index is stored without checking that the scene has such a material. GetMaterial falls back
// to a default descriptor for one it does not know.
void RecordingPhysicsSDK::SetShapeMaterial(PhysicsShapeHandle shape, uint16_t materialIndex)
{
    Record(FormatString("SetShapeMaterial shape %u material %u", shape.id, unsigned(materialIndex)));
    if (Shape* found = FindShape(shape))
    {
        found->desc.materialIndex = materialIndex;
    }
}

uint16_t RecordingPhysicsSDK::GetShapeMaterial(PhysicsShapeHandle shape) const
{
    Record(FormatString("GetShapeMaterial shape %u", shape.id));
    const Shape* found = FindShape(shape);
    return found != nullptr ? found->desc.materialIndex : 0;
}

void RecordingPhysicsSDK::SetShapeLocalPose(PhysicsShapeHandle shape, const PhysicsPose& pose)
{
    Record(FormatString("SetShapeLocalPose shape %u %s", shape.id, FormatPhysicsPose(pose).c_str()));
    if (Shape* found = FindShape(shape))
    {
        found->desc.localPose = pose;
    }
}

PhysicsPose RecordingPhysicsSDK::GetShapeLocalPose(PhysicsShapeHandle shape) const
{
    Record(FormatString("GetShapeLocalPose shape %u", shape.id));
    const Shape* found = FindShape(shape);
    return found != nullptr ? found->desc.localPose : kIdentityPhysicsPose;
}

void RecordingPhysicsSDK::SetShapeGlobalPose(PhysicsShapeHandle shape, const PhysicsPose& pose)
{
    Record(FormatString("SetShapeGlobalPose shape %u %s", shape.id, FormatPhysicsPose(pose).c_str()));
    // Kept as the actor's pose: the recording layer does not compose poses
    // of shapes that sit off their actor.
    if (const Shape* found = FindShape(shape))
    {
        // Since the pose is the actor's, the other shapes on the same actor move along with this
        // one.
        m_Actors[found->actor].desc.globalPose = pose;
    }
}

// Returns a box of zero size at the shape's centre; the shape's dimensions are not taken into
// account. An unknown shape gives such a box at the origin.
PhysicsBounds RecordingPhysicsSDK::GetShapeWorldBounds(PhysicsShapeHandle shape) const
{
    Record(FormatString("GetShapeWorldBounds shape %u", shape.id));
    const Shape* found = FindShape(shape);
    if (found == nullptr)
    {
        return {kZeroVector3f, kZeroVector3f};
    }
    // The local offset is added without applying the actor's rotation. An actor at (5, 0, 0) with
    // a shape offset of (0, 2, 0) gives (5, 2, 0) for both corners.
    const Vector3f centre = m_Actors[found->actor].desc.globalPose.position + found->desc.localPose.position;
    return {centre, centre};
}

// The kind of the shape is not checked in this or the following dimension setters; the value is
// stored even if the shape is not a box.
void RecordingPhysicsSDK::SetBoxDimensions(PhysicsShapeHandle shape, const Vector3f& halfExtents)
{
    Record(FormatString("SetBoxDimensions shape %u %s", shape.id, V(halfExtents).c_str()));
    if (Shape* found = FindShape(shape))
    {
        found->desc.boxHalfExtents = halfExtents;
    }
}

void RecordingPhysicsSDK::SetSphereRadius(PhysicsShapeHandle shape, float radius)
{
    Record(FormatString("SetSphereRadius shape %u %s", shape.id, F(radius).c_str()));
    if (Shape* found = FindShape(shape))
    {
        found->desc.radius = radius;
    }
}

// Writes the same radius field as SetSphereRadius, so just the log tells which of the two was
// called.
void RecordingPhysicsSDK::SetCapsuleRadius(PhysicsShapeHandle shape, float radius)
{
    Record(FormatString("SetCapsuleRadius shape %u %s", shape.id, F(radius).c_str()));
    if (Shape* found = FindShape(shape))
    {
        found->desc.radius = radius;
    }
}

void RecordingPhysicsSDK::SetCapsuleHeight(PhysicsShapeHandle shape, float height)
{
    Record(FormatString("SetCapsuleHeight shape %u %s", shape.id, F(height).c_str()));
    if (Shape* found = FindShape(shape))
    {
        found->desc.height = height;
    }
}

// Copies a block of samples into the stored field. It is all or nothing: a block that reaches
// outside the field or has the wrong number of samples is logged and changes nothing.
void RecordingPhysicsSDK::UpdateHeightField(PhysicsShapeHandle shape, uint32_t firstRow, uint32_t firstColumn,
                                            uint32_t rows, uint32_t columns, const std::vector<int16_t>& samples)
{
    Record(FormatString("UpdateHeightField shape %u from %u %u size %u %u with %zu samples", shape.id, firstRow,
                        firstColumn, rows, columns, samples.size()));
    Shape* found = FindShape(shape);
    if (found == nullptr)
    {
        return;
    }
    PhysicsHeightFieldDesc& field = found->desc.heightField;
    // The sums and the product are done in 64 bits so that they cannot wrap. In 32 bits, firstRow
    // 4294967295 plus 1 row would become 0 and pass as in range.
    if (uint64_t(firstRow) + rows > field.rows || uint64_t(firstColumn) + columns > field.columns ||
        uint64_t(rows) * columns != samples.size())
    {
        return;
    }
    for (uint32_t row = 0; row < rows; ++row)
    {
        for (uint32_t column = 0; column < columns; ++column)
        {
            // Both arrays are stored row by row, each with its own width. With a field 8 columns
            // wide and a block 4 wide starting at row 2, column 3, the block's row 1, column 0
            // goes from samples[4] to (2 + 1) * 8 + 3 = 27.
            field.samples[size_t(firstRow + row) * field.columns + firstColumn + column] =
                samples[size_t(row) * columns + column];
        }
    }
}

// Takes hits in the order they were queued and leaves outHit unchanged when there are none. The
// single-ray queries share this queue with RaycastAll, so the order of the queries decides who
// gets which hit.
bool RecordingPhysicsSDK::TakeHit(PhysicsRaycastHit& outHit) const
{
    if (m_QueuedHits.empty())
    {
        return false;
    }
    outHit = m_QueuedHits.front();
    m_QueuedHits.pop_front();
    return true;
}

// Neither the shape nor the ray is compared with the queued hit; whatever is next in the queue is
// the answer.
bool RecordingPhysicsSDK::RaycastShape(PhysicsShapeHandle shape, const Ray& ray, float maxDistance,
                                       PhysicsRaycastHit& outHit) const
{
    Record(FormatString("RaycastShape shape %u %s", shape.id, FormatPhysicsRay(ray, maxDistance).c_str()));
    return TakeHit(outHit);
}

// True if at least one overlap is queued. One check uses up the whole queue, so a second check
// answers false unless more are queued in between.
bool RecordingPhysicsSDK::CheckShapeOverlapSphere(PhysicsShapeHandle shape, const Vector3f& centre, float radius) const
{
    Record(
        FormatString("CheckShapeOverlapSphere shape %u %s radius %s", shape.id, V(centre).c_str(), F(radius).c_str()));
    const bool overlaps = !m_QueuedOverlaps.empty();
    m_QueuedOverlaps.clear();
    return overlaps;
}

// Replaces the whole wheel descriptor, so a caller that wants to change one value should start
// from GetWheel.
void RecordingPhysicsSDK::SetWheel(PhysicsShapeHandle shape, const PhysicsWheelDesc& desc)
{
    Record(FormatString("SetWheel shape %u %s", shape.id, FormatPhysicsWheel(desc).c_str()));
    if (Shape* found = FindShape(shape))
    {
        found->desc.wheel = desc;
    }
}

PhysicsWheelDesc RecordingPhysicsSDK::GetWheel(PhysicsShapeHandle shape) const
{
    Record(FormatString("GetWheel shape %u", shape.id));
    const Shape* found = FindShape(shape);
    return found != nullptr ? found->desc.wheel : PhysicsWheelDesc{};
}

// Reports no ground contact for whatever shape is passed, and the output argument is left
// unwritten, so callers must not read it.
bool RecordingPhysicsSDK::GetWheelContact(PhysicsShapeHandle shape, PhysicsWheelContact&) const
{
    Record(FormatString("GetWheelContact shape %u", shape.id));
    return false;
}

// One speed serves for all wheels; the shape id matters just for the log.
float RecordingPhysicsSDK::GetWheelAxleSpeed(PhysicsShapeHandle shape) const
{
    Record(FormatString("GetWheelAxleSpeed shape %u", shape.id));
    return m_WheelAxleSpeed;
}

// Distance and mask are logged but do not filter the queued hit, and the hits are not sorted. The
// closest one has to be queued first.
bool RecordingPhysicsSDK::RaycastClosest(PhysicsSceneHandle scene, const Ray& ray, float maxDistance,
                                         uint32_t groupMask, PhysicsRaycastHit& outHit) const
{
    Record(FormatString("RaycastClosest scene %u %s mask 0x%x", scene.id, FormatPhysicsRay(ray, maxDistance).c_str(),
                        groupMask));
    return TakeHit(outHit);
}

bool RecordingPhysicsSDK::RaycastAny(PhysicsSceneHandle scene, const Ray& ray, float maxDistance,
                                     uint32_t groupMask) const
{
    Record(FormatString("RaycastAny scene %u %s mask 0x%x", scene.id, FormatPhysicsRay(ray, maxDistance).c_str(),
                        groupMask));
    // Uses up a hit although the caller sees just a bool. A RaycastAny followed by a
    // RaycastClosest therefore needs two queued hits for both to succeed.
    PhysicsRaycastHit ignored;
    return TakeHit(ignored);
}

void RecordingPhysicsSDK::RaycastAll(PhysicsSceneHandle scene, const Ray& ray, float maxDistance, uint32_t groupMask,
                                     std::vector<PhysicsRaycastHit>& outHits) const
{
    Record(FormatString("RaycastAll scene %u %s mask 0x%x", scene.id, FormatPhysicsRay(ray, maxDistance).c_str(),
                        groupMask));
    // Appends in queue order and keeps what the caller already had in the vector; then the whole
    // queue is emptied.
    outHits.insert(outHits.end(), m_QueuedHits.begin(), m_QueuedHits.end());
    m_QueuedHits.clear();
}

// Appends the queued shapes without clearing the caller's vector, and does not check them against
// the sphere or the mask. The queue is shared with the overlap checks, so one call leaves nothing
// for the next.
void RecordingPhysicsSDK::OverlapSphereShapes(PhysicsSceneHandle scene, const Vector3f& centre, float radius,
                                              uint32_t groupMask, std::vector<PhysicsShapeHandle>& outShapes) const
{
    Record(FormatString("OverlapSphereShapes scene %u %s radius %s mask 0x%x", scene.id, V(centre).c_str(),
                        F(radius).c_str(), groupMask));
    outShapes.insert(outShapes.end(), m_QueuedOverlaps.begin(), m_QueuedOverlaps.end());
    m_QueuedOverlaps.clear();
}

// Follows the same rule as CheckShapeOverlapSphere: the answer is whether overlaps were queued,
// and the queue is empty afterwards.
bool RecordingPhysicsSDK::CheckOverlapSphere(PhysicsSceneHandle scene, const Vector3f& centre, float radius,
                                             uint32_t groupMask) const
{
    Record(FormatString("CheckOverlapSphere scene %u %s radius %s mask 0x%x", scene.id, V(centre).c_str(),
                        F(radius).c_str(), groupMask));
    const bool overlaps = !m_QueuedOverlaps.empty();
    m_QueuedOverlaps.clear();
    return overlaps;
}

bool RecordingPhysicsSDK::CheckOverlapCapsule(PhysicsSceneHandle scene, const Vector3f& start, const Vector3f& end,
                                              float radius, uint32_t groupMask) const
{
    Record(FormatString("CheckOverlapCapsule scene %u %s to %s radius %s mask 0x%x", scene.id, V(start).c_str(),
                        V(end).c_str(), F(radius).c_str(), groupMask));
    // Read before the clear below, which would otherwise make the answer false every time.
    const bool overlaps = !m_QueuedOverlaps.empty();
    m_QueuedOverlaps.clear();
    return overlaps;
}
