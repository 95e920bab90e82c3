// What the joint components hand to the rigid-body layer, read back from the
// recording layer's descriptors.
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Support/Physics/RecordingPhysicsSDK.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using JointTest = RecordingPhysicsTest;

// What the break limits hold for a joint that does not break, and their value when nothing has
// been set.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Compares each component with a small absolute tolerance, since axes and anchors come out of
// rotations and are rarely exact. The failures are not fatal, so one call reports all the
// components that are off.
void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Nothing is simulated for these tests: the recording layer keeps the descriptors and a list of
// calls. A test therefore checks both what a joint hands over and whether it changes the live
// joint in place or makes a new one.
class JointFixture : public JointTest
{
protected:
    // A joint needs a Rigidbody on its own object. No collider is added, as no test here depends
    // on contact.
    GameObject& MakeBody(const char* name, const Vector3f& position)
    {
        GameObject& object = MakeObject(name, position);
        Add<Rigidbody>(object);
        return object;
    }
    // Looks the descriptor up through the joint's current handle. Anything that makes the joint
    // anew also replaces the handle, so call this again afterwards and do not hold on to an
    // earlier reference.
    const PhysicsJointDesc& Desc(const Joint& joint)
    {
        const PhysicsJointDesc* desc = Recording().PeekJointDesc(joint.GetLiveJoint());
        EXPECT_NE(desc, nullptr);
        // Static, so that the reference is still good after the return. A joint without a
        // descriptor then gives a failed check and empty values, not a crash.
        static const PhysicsJointDesc kNone;
        return desc != nullptr ? *desc : kNone;
    }
};

TEST_F(JointFixture, AHingeHandsTheLayerRadiansOrderedLimitsAndItsFlags)
{
    GameObject& door = MakeBody("door", {0.0f, 1.0f, 0.0f});
    HingeJoint& hinge = Add<HingeJoint>(door);
    // The minimum of 30 comes with 0.1 and 0.5, the maximum of -30 with 0.2 and 0.7. The different
    // numbers show whether an end is swapped whole or only its angle.
    hinge.SetLimits({30.0f, 0.1f, 0.5f, -30.0f, 0.2f, 0.7f});
    // The motor gets its numbers but is not switched on. They must still reach the layer, while
    // its flag stays clear.
    hinge.SetMotor({90.0f, 5.0f, 1});
    hinge.SetSpring({3.0f, 0.5f, 45.0f});
    hinge.SetUseLimits(true);
    hinge.SetUseSpring(true);
    // A fresh creation builds the whole descriptor from the fields.
    hinge.SetConnectedBody(0);

    const PhysicsJointDesc& desc = Desc(hinge);
    EXPECT_EQ(desc.kind, PhysicsJointKind::Revolute);
    // The lower end is now -30 degrees, -30 * pi / 180 = -0.5235988, and has brought its own 0.2
    // and 0.7 along.
    EXPECT_EQ(desc.revolute.limit.low, (PhysicsJointLimit{-0.5235988f, 0.2f, 0.7f}));
    EXPECT_EQ(desc.revolute.limit.high, (PhysicsJointLimit{0.5235988f, 0.1f, 0.5f}));
    // Only the angle is converted, 90 degrees a second to 1.5707964 radians a second; the force
    // goes on unchanged. In the spring below, likewise, only the target of 45 degrees changes, to
    // 0.7853982.
    EXPECT_EQ(desc.revolute.motor, (PhysicsMotor{1.5707964f, 5.0f, 1}));
    EXPECT_EQ(desc.revolute.spring, (PhysicsSpring{3.0f, 0.5f, 0.7853982f}));
    EXPECT_EQ(desc.revolute.flags, kPhysicsRevoluteLimitEnabled | kPhysicsRevoluteSpringEnabled);
    // The stored record keeps the order it was given.
    EXPECT_EQ(hinge.GetLimits().min, 30.0f);
    // The cast goes through Object first, because the pointer stored is that of the base. A void
    // pointer made straight from the HingeJoint would not have to hold the same address.
    EXPECT_EQ(desc.userData, static_cast<void*>(static_cast<Object*>(&hinge)));
}

TEST_F(JointFixture, UseFlagsChangeOnlyTheirOwnBitsOfTheLiveJoint)
{
    GameObject& door = MakeBody("door", {0.0f, 1.0f, 0.0f});
    HingeJoint& hinge = Add<HingeJoint>(door);
    // Sets a bit that none of the three setters owns, straight in the layer. It survives only if
    // each setter reads the live flags, changes its own bit and writes the rest back.
    Recording().SetRevoluteFlags(hinge.GetLiveJoint(), 0x40 | kPhysicsRevoluteSpringEnabled);
    hinge.SetUseMotor(true);
    hinge.SetUseSpring(false);
    hinge.SetUseLimits(true);
    // From 0x40 and spring, the calls add motor, clear spring and add limit, which leaves 0x40,
    // motor and limit.
    EXPECT_EQ(Desc(hinge).revolute.flags, 0x40u | kPhysicsRevoluteMotorEnabled | kPhysicsRevoluteLimitEnabled);
    // The flags have to change on the joint that is already there; making it anew would lose the
    // foreign bit and the joint's state.
    EXPECT_EQ(Recording().CountCalls("ReleaseJoint"), 0);
}

TEST_F(JointFixture, BreakLimitsReachTheLayerFiniteAndFollowTheSetters)
{
    struct Case
    {
        float breakForce;
        float breakTorque;
        float maxForce;
        float maxTorque;
    };
    // Infinity stands for no limit in the component and becomes the layer's finite constant, for
    // force and torque separately. Zero is a real limit and must pass through as zero, not be
    // taken for unset.
    const Case cases[] = {
        {kInfinity, kInfinity, kPhysicsUnbreakable, kPhysicsUnbreakable},
        {10.0f, kInfinity, 10.0f, kPhysicsUnbreakable},
        {kInfinity, 4.0f, kPhysicsUnbreakable, 4.0f},
        {0.0f, 2.5f, 0.0f, 2.5f},
    };
    for (const Case& c : cases)
    {
        GameObject& door = MakeBody("door", {0.0f, 1.0f, 0.0f});
        HingeJoint& hinge = Add<HingeJoint>(door);
        // Adding the hinge has already made calls; from here only those of the two setters are
        // counted.
        Recording().ClearCalls();
        hinge.SetBreakForce(c.breakForce);
        hinge.SetBreakTorque(c.breakTorque);
        EXPECT_EQ(Desc(hinge).maxForce, c.maxForce) << c.breakForce;
        EXPECT_EQ(Desc(hinge).maxTorque, c.maxTorque) << c.breakTorque;
        // One call for each setter, so a limit reaches the live joint at once and not only when it
        // is next made.
        EXPECT_EQ(Recording().CountCalls("SetJointBreakable"), 2);
        // Creation writes the same values.
        hinge.SetConnectedBody(0);
        EXPECT_EQ(Desc(hinge).maxForce, c.maxForce);
        EXPECT_EQ(Desc(hinge).maxTorque, c.maxTorque);
        DestroyGameObject(door);
    }
}

TEST_F(JointFixture, WithoutAConnectedBodyTheSecondFrameIsTheWorldFrame)
{
    GameObject& lamp = MakeBody("lamp", {1.0f, 2.0f, 3.0f});
    // Without a turn the body's axes and the world's would be the same, and a mix-up of the two
    // frames would not show.
    lamp.GetComponent<Transform>()->SetRotation(AxisAngleToQuaternion({0.0f, 1.0f, 0.0f}, kPi / 2.0f));
    HingeJoint& hinge = Add<HingeJoint>(lamp);
    hinge.SetAnchor({0.0f, 1.0f, 0.0f});
    hinge.SetAxis({1.0f, 0.0f, 0.0f});
    hinge.SetConnectedBody(0);

    const PhysicsJointDesc& desc = Desc(hinge);
    // The joint's own body comes first. An invalid second actor stands for the world, so the
    // second frame is given in world space.
    EXPECT_EQ(desc.actors[0], lamp.GetComponent<Rigidbody>()->GetActor());
    EXPECT_FALSE(desc.actors[1].IsValid());
    ExpectVectorNear(desc.localAnchor[0], {0.0f, 1.0f, 0.0f}, "own anchor");
    ExpectVectorNear(desc.localAxis[0], {1.0f, 0.0f, 0.0f}, "own axis");
    // A quarter turn about y takes local x to world -z.
    ExpectVectorNear(desc.localAnchor[1], {1.0f, 3.0f, 3.0f}, "world anchor");
    ExpectVectorNear(desc.localAxis[1], {0.0f, 0.0f, -1.0f}, "world axis");
    // The normal points from the anchor towards the body, across the axis.
    ExpectVectorNear(desc.localNormal[1], CrossProduct({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}), "world normal");
}

TEST_F(JointFixture, DegenerateAxesStillGiveAnOrthonormalFrame)
{
    struct Case
    {
        const char* name;
        Vector3f anchor;
        Vector3f axis;
        Vector3f expectedAxis;
    };
    // Each case takes away one direction the frame is built from: no axis at all, which falls back
    // to x; no offset from anchor to body; and an offset parallel to the axis, whose cross product
    // with it is zero. The axis of length 2 must also come out as a unit vector.
    const Case cases[] = {
        {"zero axis", {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {"anchor on the body", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 1.0f}},
        {"offset along the axis", {0.0f, 3.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        GameObject& body = MakeBody(c.name, {0.0f, 0.0f, 0.0f});
        HingeJoint& hinge = Add<HingeJoint>(body);
        hinge.SetAnchor(c.anchor);
        hinge.SetAxis(c.axis);
        const PhysicsJointDesc& desc = Desc(hinge);
        // The body is at the origin and not turned, so the axis in the world frame equals the
        // body's own and can be compared with the table directly.
        ExpectVectorNear(desc.localAxis[1], c.expectedAxis, c.name);
        // Where no natural normal exists its direction is left open; it only has to have unit
        // length and stand at right angles to the axis.
        EXPECT_NEAR(Magnitude(desc.localNormal[1]), 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(Dot(desc.localNormal[1], desc.localAxis[1]), 0.0f, 1e-5f) << c.name;
        DestroyGameObject(body);
    }
}

TEST_F(JointFixture, ChangingTheConnectedBodyRecreatesAndTheSameBodyUpdatesInPlace)
{
    GameObject& door = MakeBody("door", {0.0f, 1.0f, 0.0f});
    GameObject& frame = MakeBody("frame", {1.0f, 1.0f, 0.0f});
    GameObject& wall = MakeBody("wall", {2.0f, 1.0f, 0.0f});
    HingeJoint& hinge = Add<HingeJoint>(door);
    const InstanceID frameBody = frame.GetComponent<Rigidbody>()->GetInstanceID();

    // Adding the hinge made a joint to the world already. Clearing the calls leaves just those of
    // the change to count.
    Recording().ClearCalls();
    hinge.SetConnectedBody(frameBody);
    // Another body means another pair of actors, so the old joint is released and exactly one new
    // one is made.
    EXPECT_EQ(Recording().CountCalls("ReleaseJoint"), 1);
    EXPECT_EQ(Recording().CountCalls("CreateJoint joint"), 1);
    EXPECT_EQ(Desc(hinge).actors[1], frame.GetComponent<Rigidbody>()->GetActor());

    Recording().ClearCalls();
    hinge.SetConnectedBody(frameBody);
    // With the same body the live joint stays and only has its descriptor written again.
    EXPECT_EQ(Recording().CountCalls("ReleaseJoint"), 0);
    EXPECT_EQ(Recording().CountCalls("SetJointDesc"), 1);

    // A joint that is not simulating is made anew with fresh frames.
    Recording().SetJointState(hinge.GetLiveJoint(), kPhysicsJointBroken);
    Recording().ClearCalls();
    hinge.SetConnectedBody(wall.GetComponent<Rigidbody>()->GetInstanceID());
    EXPECT_EQ(Recording().CountCalls("ReleaseJoint"), 1);
    EXPECT_EQ(Recording().CountCalls("CreateJoint joint"), 1);
}

TEST_F(JointFixture, ABodyJoinedToItselfGetsNoJointAndItsSettersOnlyStore)
{
    GameObject& door = MakeBody("door", {0.0f, 1.0f, 0.0f});
    HingeJoint& hinge = Add<HingeJoint>(door);
    // Adding the hinge gave it a joint to the world. Joining the body to itself gives that up, and
    // the layer refuses the new one, so no live joint is left.
    hinge.SetConnectedBody(door.GetComponent<Rigidbody>()->GetInstanceID());
    EXPECT_FALSE(hinge.GetLiveJoint().IsValid());
    EXPECT_EQ(Recording().CountCalls("CreateJoint refused"), 1);

    Recording().ClearCalls();
    hinge.SetMotor({10.0f, 1.0f, 0});
    hinge.SetUseMotor(true);
    hinge.SetBreakForce(5.0f);
    // Each setter has to check for a live joint before it calls the layer; an empty call list
    // shows that none of the three got that far.
    EXPECT_EQ(Recording().GetCallText(), "");
    // With no live joint to ask, the angle reads as zero.
    EXPECT_EQ(hinge.GetAngle(), 0.0f);
    EXPECT_EQ(hinge.GetBreakForce(), 5.0f);
}

TEST_F(JointFixture, AnInactiveJointStoresItsSettingsAndCreatesOnActivation)
{
    GameObject& door = MakeBody("door", {0.0f, 1.0f, 0.0f});
    HingeJoint& hinge = Add<HingeJoint>(door);
    // Deactivating the object takes the live joint away, but the component keeps its fields and
    // goes on accepting changes to them.
    door.Deactivate();
    EXPECT_FALSE(hinge.GetLiveJoint().IsValid());
    hinge.SetUseLimits(true);
    hinge.SetAnchor({0.0f, 0.5f, 0.0f});
    door.Activate();
    ASSERT_TRUE(hinge.GetLiveJoint().IsValid());
    // Only the limit flag is set: it was switched on while no live joint existed, so it can only
    // have come from the stored field.
    EXPECT_EQ(Desc(hinge).revolute.flags, kPhysicsRevoluteLimitEnabled);
    // The body's height of 1 plus the anchor's 0.5, which also shows that the frame is worked out
    // from the anchor set while inactive.
    ExpectVectorNear(Desc(hinge).localAnchor[1], {0.0f, 1.5f, 0.0f}, "world anchor");
}

TEST_F(JointFixture, ASpringJointOrdersItsRangeAndEnablesBothEndsAndTheSpring)
{
    GameObject& weight = MakeBody("weight", {0.0f, 1.0f, 0.0f});
    SpringJoint& spring = Add<SpringJoint>(weight);
    EXPECT_EQ(Desc(spring).kind, PhysicsJointKind::Distance);
    // The defaults, read before any setter runs: a spring of 2 and a damper of 0.2. The target is
    // zero, as a distance joint has no angle to aim for.
    EXPECT_EQ(Desc(spring).distance.spring, (PhysicsSpring{2.0f, 0.2f, 0.0f}));
    // The range is ordered for the layer only when it is handed over, so the two ends can be set
    // in either order and may stand crossed, as 2 and 1 do here.
    spring.SetMinDistance(2.0f);
    spring.SetMaxDistance(1.0f);
    spring.SetSpring(7.0f);
    EXPECT_EQ(Desc(spring).distance.minDistance, 1.0f);
    EXPECT_EQ(Desc(spring).distance.maxDistance, 2.0f);
    EXPECT_EQ(Desc(spring).distance.spring.spring, 7.0f);
    // A spring joint has no switches of its own for these, so both ends of the range and the
    // spring must be enabled without being asked for.
    EXPECT_EQ(Desc(spring).distance.flags,
              kPhysicsDistanceMaxEnabled | kPhysicsDistanceMinEnabled | kPhysicsDistanceSpringEnabled);
}

TEST_F(JointFixture, AFixedJointLocksAllSixMotions)
{
    GameObject& crate = MakeBody("crate", {0.0f, 1.0f, 0.0f});
    GameObject& lid = MakeBody("lid", {0.0f, 2.0f, 0.0f});
    FixedJoint& fixed = Add<FixedJoint>(lid);
    fixed.SetConnectedBody(crate.GetComponent<Rigidbody>()->GetInstanceID());
    // Taken after the lid is connected to the crate, because connecting it replaces the first
    // joint, which was to the world, along with its descriptor.
    const PhysicsSixDofDesc& d = Desc(fixed).sixDof;
    EXPECT_EQ(Desc(fixed).kind, PhysicsJointKind::SixDof);
    for (int32_t motion : {d.xMotion, d.yMotion, d.zMotion, d.twistMotion, d.swing1Motion, d.swing2Motion})
        EXPECT_EQ(motion, kPhysicsMotionLocked);
}

TEST_F(JointFixture, ABrokenJointHearsOnJointBreakOnceWithoutALiveJointAndIsGoneAfterTheStep)
{
    GameObject& sign = MakeBody("sign", {0.0f, 1.0f, 0.0f});
    HingeJoint& hinge = Add<HingeJoint>(sign);
    PhysicsMessageProbe& probe = AddProbe(sign);
    // The starting values are ones that the checks reject, so the test fails if the handler does
    // not run or finds no component. The angle of -1 can only become zero by asking a hinge that
    // is still attached.
    bool liveInHandler = true;
    float angleInHandler = -1.0f;
    float impulseInHandler = 0.0f;
    probe.onJointBreak = [&](float impulse)
    {
        HingeJoint* attached = sign.GetComponent<HingeJoint>();
        liveInHandler = attached == nullptr || attached->GetLiveJoint().IsValid();
        angleInHandler = attached != nullptr ? attached->GetAngle() : -1.0f;
        impulseInHandler = impulse;
    };
    // The recording layer does not compute loads; it reports this break, with an impulse of 0.4,
    // during the next step.
    Recording().QueueJointBreak(hinge.GetLiveJoint(), 0.4f);
    Step();
    EXPECT_EQ(m_Log, std::vector<std::string>{"sign OnJointBreak"});
    EXPECT_FALSE(liveInHandler);
    EXPECT_EQ(angleInHandler, 0.0f);
    EXPECT_EQ(impulseInHandler, 0.4f);
    // The component goes once the message has been delivered, so a script can still look at it in
    // its handler but not after the step.
    EXPECT_EQ(sign.GetComponent<HingeJoint>(), nullptr);
    // A further step must not report the same break again.
    Step();
    EXPECT_EQ(m_Log.size(), 1u);
}
// Lists the direct children only, in the order they are stored. The fields inside a record such as
// m_Limits are left out.
std::vector<std::string> FieldNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (const TypeTree& field : tree.m_Children)
        names.push_back(field.m_Name);
    return names;
}

TEST_F(JointFixture, EachKindStoresItsOwnFieldsBetweenTheConnectedBodyAndTheBreakLimits)
{
    GameObject& object = MakeBody("object", {0.0f, 1.0f, 0.0f});
    // The order counts as much as the names, since the lists are compared element by element. The
    // common fields stand at both ends, with those of each kind between them.
    const std::vector<std::string> hinge = {"m_GameObject", "m_ConnectedBody", "m_Anchor",     "m_Axis",
                                            "m_UseSpring",  "m_Spring",        "m_UseMotor",   "m_Motor",
                                            "m_UseLimits",  "m_Limits",        "m_BreakForce", "m_BreakTorque"};
    // A fixed joint has no settings of its own, so only the common fields remain.
    const std::vector<std::string> fixed = {"m_GameObject", "m_ConnectedBody", "m_BreakForce", "m_BreakTorque"};
    const std::vector<std::string> spring = {"m_GameObject",  "m_ConnectedBody", "m_Anchor",
                                             "m_Spring",      "m_Damper",        "m_MinDistance",
                                             "m_MaxDistance", "m_BreakForce",    "m_BreakTorque"};
    struct Case
    {
        Joint* joint;
        const char* type;
        const std::vector<std::string>* fields;
    };
    // All three joints sit on the same object, which shows that one body can carry several. They
    // are added while the list is built, before the first round runs.
    for (const Case& c :
         {Case{&Add<HingeJoint>(object), "HingeJoint", &hinge}, Case{&Add<FixedJoint>(object), "FixedJoint", &fixed},
          Case{&Add<SpringJoint>(object), "SpringJoint", &spring}})
    {
        TypeTree tree;
        BuildObjectTypeTree(*c.joint, tree, kTransferNoOptions);
        EXPECT_EQ(tree.m_Type, c.type);
        EXPECT_EQ(FieldNames(tree), *c.fields) << c.type;
    }
}

// Files may name the class with the engine's namespace in front; the stored
// type of the object is not what finds its fields.
TEST_F(JointFixture, AHingeStoredUnderTheNamespacedTypeNameReadsBack)
{
    GameObject& object = MakeBody("object", {0.0f, 1.0f, 0.0f});
    HingeJoint& stored = Add<HingeJoint>(object);
    // Every value here should differ from the default, because the reading hinge starts from the
    // defaults and an unread field would otherwise look right.
    stored.SetLimits({-10.0f, 0.5f, 0.0f, 40.0f, 0.25f, 0.0f});
    stored.SetMotor({90.0f, 3.0f, 1});
    stored.SetUseMotor(true);
    stored.SetBreakTorque(12.0f);
    std::vector<uint8_t> bytes = WriteObject(stored);
    TypeTree tree;
    BuildObjectTypeTree(stored, tree, kTransferNoOptions);
    // Only the name at the root changes. The fields below it and the bytes stay as they were
    // written, so a failure to read could come only from the name.
    tree.m_Type = "Korva::HingeJoint";

    GameObject& other = MakeBody("other", {0.0f, 1.0f, 0.0f});
    HingeJoint& loaded = Add<HingeJoint>(other);
    ReadThroughTree(loaded, tree, bytes);
    EXPECT_EQ(loaded.GetLimits().max, 40.0f);
    EXPECT_EQ(loaded.GetLimits().minBounce, 0.5f);
    EXPECT_EQ(loaded.GetMotor(), (JointMotor{90.0f, 3.0f, 1}));
    EXPECT_TRUE(loaded.GetUseMotor());
    // Fields that were not touched must come back as well: the spring stays off and the infinite
    // break force survives being stored.
    EXPECT_FALSE(loaded.GetUseSpring());
    EXPECT_EQ(loaded.GetBreakTorque(), 12.0f);
    EXPECT_EQ(loaded.GetBreakForce(), kInfinity);
}
} // namespace

namespace
{
TEST_F(JointFixture, ACharacterJointLimitsItsTurnsWithOrderedTwistAndNoDrive)
{
    GameObject& arm = MakeBody("arm", {0.0f, 1.0f, 0.0f});
    CharacterJoint& joint = Add<CharacterJoint>(arm);
    // The low limit is given as 70 degrees and the high one as -20. Bounce, spring and damper
    // differ between the two, so the checks can tell a swap of whole records from a swap of
    // angles.
    joint.SetLowTwistLimit({70.0f, 0.1f, 2.0f, 3.0f});
    joint.SetHighTwistLimit({-20.0f, 0.2f, 4.0f, 5.0f});
    joint.SetRotationDrive({3, 60.0f, 6.0f, 30.0f});
    const PhysicsSixDofDesc& d = Desc(joint).sixDof;
    // -20 degrees in radians. It arrives with the 0.2 and the 5 it was given with; the 70 degrees,
    // 1.2217305, keep their spring of 2.
    EXPECT_FLOAT_EQ(d.twistLimit.low.value, -0.34906584f);
    EXPECT_EQ(d.twistLimit.low.restitution, 0.2f);
    EXPECT_EQ(d.twistLimit.low.damping, 5.0f);
    EXPECT_FLOAT_EQ(d.twistLimit.high.value, 1.2217305f);
    EXPECT_EQ(d.twistLimit.high.spring, 2.0f);
    // The default swing limit of 40 degrees, as this test does not set it.
    EXPECT_FLOAT_EQ(d.swing1Limit.value, 0.6981317f);
    for (int32_t motion : {d.xMotion, d.yMotion, d.zMotion})
        EXPECT_EQ(motion, kPhysicsMotionLocked);
    for (int32_t motion : {d.twistMotion, d.swing1Motion, d.swing2Motion})
        EXPECT_EQ(motion, kPhysicsMotionLimited);
    EXPECT_EQ(d.flags, kPhysicsSixDofSlerpDrive);
    // The one rotation drive fills all three of the layer's drives. Its strengths pass through,
    // but its first number, given as 3, arrives as 0.
    for (const PhysicsDrive& drive : {d.swingDrive, d.twistDrive, d.slerpDrive})
        EXPECT_EQ(drive, (PhysicsDrive{0, 60.0f, 6.0f, 30.0f}));
}

TEST_F(JointFixture, ACharacterJointMakesItsPoseTheTargetAndKeepsTheTargetWhileInactive)
{
    GameObject& arm = MakeBody("arm", {0.0f, 1.0f, 0.0f});
    // The turn has to come before the joint is added, since the pose at creation becomes the
    // target.
    arm.GetComponent<Transform>()->SetRotation(AxisAngleToQuaternion({0.0f, 0.0f, 1.0f}, 0.5f));
    CharacterJoint& joint = Add<CharacterJoint>(arm);
    // The pose at creation, seen in the joint's frame: a turn of the same
    // angle as the body's.
    const Quaternionf drive = Desc(joint).sixDof.driveOrientation;
    // The w of a quaternion is the cosine of half the angle, cos(0.25) for a turn of 0.5, whatever
    // frame the axis is seen in. The absolute value is needed because q and -q are the same turn.
    EXPECT_NEAR(std::fabs(drive.w), std::cos(0.25f), 1e-5f);
    arm.Deactivate();
    const Quaternionf kept = joint.GetTargetRotation();
    joint.SetTargetRotation(AxisAngleToQuaternion({1.0f, 0.0f, 0.0f}, 1.0f));
    // While the joint is inactive the setter leaves the target alone, unlike the other setters,
    // which store their value for later.
    EXPECT_EQ(joint.GetTargetRotation(), kept);
}

TEST_F(JointFixture, ASwingAxisAlongTheAxisStillGivesAnOrthonormalFrame)
{
    GameObject& arm = MakeBody("arm", {0.0f, 1.0f, 0.0f});
    CharacterJoint& joint = Add<CharacterJoint>(arm);
    // This swing axis is parallel to the joint's axis, so their cross product is zero and no
    // normal can be taken from it; a substitute has to be found. Its length of 2 must not show in
    // the frame either.
    joint.SetSwingAxis({2.0f, 0.0f, 0.0f});
    const PhysicsJointDesc& desc = Desc(joint);
    EXPECT_NEAR(Magnitude(desc.localNormal[1]), 1.0f, 1e-5f);
    EXPECT_NEAR(Dot(desc.localNormal[1], desc.localAxis[1]), 0.0f, 1e-5f);
    // A new swing axis changes the frames of the live joint without making it again.
    EXPECT_EQ(Recording().CountCalls("ReleaseJoint"), 0);
}

TEST_F(JointFixture, LoadedCharacterLimitsAreKeptToWhatATurnCanBe)
{
    GameObject& arm = MakeBody("arm", {0.0f, 1.0f, 0.0f});
    CharacterJoint& stored = Add<CharacterJoint>(arm);
    // Values just outside the range on each side. A twist may go from -180 to 180, but a swing is
    // the half-angle to either side and starts at zero, so -5 must become 0 and not stay negative.
    stored.SetLowTwistLimit({-200.0f, 0.0f, 0.0f, 0.0f});
    stored.SetHighTwistLimit({190.0f, 0.0f, 0.0f, 0.0f});
    stored.SetSwing1Limit({-5.0f, 0.0f, 0.0f, 0.0f});
    stored.SetSwing2Limit({200.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(stored.GetLowTwistLimit().limit, -200.0f) << "setters do not clamp";
    CharacterJoint& loaded = Add<CharacterJoint>(MakeBody("other", {0.0f, 1.0f, 0.0f}));
    ReadObject(loaded, WriteObject(stored));
    // The limits are brought into range by this call, which follows the read.
    loaded.CheckConsistency();
    EXPECT_EQ(loaded.GetLowTwistLimit().limit, -180.0f);
    EXPECT_EQ(loaded.GetHighTwistLimit().limit, 180.0f);
    EXPECT_EQ(loaded.GetSwing1Limit().limit, 0.0f);
    EXPECT_EQ(loaded.GetSwing2Limit().limit, 180.0f);
}

TEST_F(JointFixture, AConfigurableJointHandsTheLayerItsFieldsConverted)
{
    GameObject& crane = MakeBody("crane", {0.0f, 1.0f, 0.0f});
    ConfigurableJoint& joint = Add<ConfigurableJoint>(crane);
    // Low and high are crossed again, with bounces of 0.5 and 0.25 to show that each angle takes
    // its own along.
    joint.SetLowAngularXLimit({30.0f, 0.5f, 0.0f, 0.0f});
    joint.SetHighAngularXLimit({-30.0f, 0.25f, 0.0f, 0.0f});
    // Index 1 is the y motion. The x motion is left alone and must still be free, so the index
    // reaches the right one.
    joint.SetMotion(1, kPhysicsMotionLimited);
    joint.SetLinearLimit({0.5f, 0.1f, 0.0f, 0.0f});
    joint.SetDrive(ConfigurableJoint::kXDrive, {1, 10.0f, 2.0f, 50.0f});
    const PhysicsSixDofDesc& d = Desc(joint).sixDof;
    EXPECT_EQ(d.twistLimit.low, (PhysicsSoftLimit{-0.5235988f, 0.25f, 0.0f, 0.0f}));
    EXPECT_EQ(d.twistLimit.high, (PhysicsSoftLimit{0.5235988f, 0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(d.yMotion, kPhysicsMotionLimited);
    EXPECT_EQ(d.xMotion, kPhysicsMotionFree);
    // A linear limit is a length and is handed on as it is; only angles are turned into radians.
    EXPECT_EQ(d.linearLimit, (PhysicsSoftLimit{0.5f, 0.1f, 0.0f, 0.0f}));
    EXPECT_EQ(d.xDrive, (PhysicsDrive{1, 10.0f, 2.0f, 50.0f}));
    EXPECT_FLOAT_EQ(d.projectionAngle, 0.08726646f) << "5 degrees";

    struct Case
    {
        int32_t mode;
        uint32_t flags;
    };
    // Zero leaves the flag clear and every other mode tried sets it, even 7 and -1, so the mode is
    // tested for being non-zero and not matched against a list.
    for (const Case& c : {Case{0, 0}, Case{1, kPhysicsSixDofSlerpDrive}, Case{7, kPhysicsSixDofSlerpDrive},
                          Case{-1, kPhysicsSixDofSlerpDrive}})
    {
        joint.SetRotationDriveMode(c.mode);
        EXPECT_EQ(Desc(joint).sixDof.flags, c.flags) << c.mode;
    }

    // Targets go on as given, a rotation of any length included.
    joint.SetTargetRotation({0.0f, 0.0f, 2.0f, 2.0f});
    // The given quaternion has a length of about 2.8. Exact equality shows that it is not
    // normalized on the way.
    EXPECT_EQ(Desc(joint).sixDof.driveOrientation, (Quaternionf{0.0f, 0.0f, 2.0f, 2.0f}));
}

TEST_F(JointFixture, ConfiguredInWorldSpaceTheConnectedBodyComesFirstWithItsOwnFrame)
{
    GameObject& base = MakeBody("base", {0.0f, 0.0f, 0.0f});
    GameObject& arm = MakeBody("arm", {0.0f, 2.0f, 0.0f});
    // The arm is turned so that its axes differ from the base's; otherwise the two frames could be
    // exchanged without notice.
    arm.GetComponent<Transform>()->SetRotation(AxisAngleToQuaternion({0.0f, 1.0f, 0.0f}, kPi / 2.0f));
    ConfigurableJoint& joint = Add<ConfigurableJoint>(arm);
    joint.SetConnectedBody(base.GetComponent<Rigidbody>()->GetInstanceID());
    joint.SetAxis({1.0f, 0.0f, 0.0f});
    joint.SetSecondaryAxis({0.0f, 1.0f, 0.0f});
    Recording().ClearCalls();
    joint.SetConfiguredInWorldSpace(true);
    // The order of the two actors is fixed when a joint is made, so switching the space has to
    // replace it.
    EXPECT_EQ(Recording().CountCalls("ReleaseJoint"), 1);
    const PhysicsJointDesc& desc = Desc(joint);
    EXPECT_EQ(desc.actors[0], base.GetComponent<Rigidbody>()->GetActor());
    EXPECT_EQ(desc.actors[1], arm.GetComponent<Rigidbody>()->GetActor());
    // The axis is a world direction now: the base (unturned) sees it as x,
    // the turned arm as its own z.
    ExpectVectorNear(desc.localAxis[0], {1.0f, 0.0f, 0.0f}, "base axis");
    // A quarter turn about y takes the arm's local z to world x, so world x is z when seen from
    // the arm.
    ExpectVectorNear(desc.localAxis[1], {0.0f, 0.0f, 1.0f}, "arm axis");
    // The joint sits at the arm's origin, which is two metres above the base.
    ExpectVectorNear(desc.localAnchor[0], {0.0f, 2.0f, 0.0f}, "base anchor");
    ExpectVectorNear(desc.localAnchor[1], {0.0f, 0.0f, 0.0f}, "arm anchor");
}
} // namespace
