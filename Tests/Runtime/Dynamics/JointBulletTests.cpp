// Joints on the rigid-body layer on Bullet: what a game sees of them.
#include "Backends/Physics/PhysicsValidation.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Objects/LoadSteps.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using JointOnBulletTest = BulletPhysicsTest;

// Seconds of game time in one step, used here to turn step counts into times and a force into an
// impulse. It has to equal what Step() advances by: at 0.02, 25 steps are half a second.
constexpr float kStep = 0.02f;

// Reads the pose through the Transform, as a game script would, so every check made with it also
// depends on the step writing the simulated pose back to the object.
Vector3f PositionOf(GameObject& object)
{
    return object.GetComponent<Transform>()->GetPosition();
}

// A point mass (a small sphere) on a weightless rod of length L swings with
// a period of 2 pi sqrt(L / g) at small angles.
TEST_F(JointOnBulletTest, ASmallAngleHingePendulumSwingsWithThePendulumPeriod)
{
    constexpr float kLength = 1.0f;
    GameObject& bob = MakeObject("bob");
    // The point-mass formula holds because the sphere is small: a solid sphere of radius 0.05 adds
    // 2/5 * 0.05^2 = 0.001 to the 1.0 of L^2, which lengthens the period by about 0.05 percent.
    Add<SphereCollider>(bob).SetRadius(0.05f);
    Rigidbody& body = Add<Rigidbody>(bob);
    HingeJoint& hinge = Add<HingeJoint>(bob);
    hinge.SetAnchor({0.0f, kLength, 0.0f});
    hinge.SetAxis({0.0f, 0.0f, 1.0f});
    // Angular drag would take energy out of each swing, and the formula is for an undamped
    // pendulum.
    body.SetAngularDrag(0.0f);
    // A push of 0.5 m/s lifts the bob v^2 / 2g = 0.013 m, a swing of about 9 degrees. The formula
    // holds only for small angles; at this one it is off by less than 0.2 percent.
    body.SetVelocity({0.5f, 0.0f, 0.0f});

    // Times the bob crosses the vertical from left to right, between steps.
    std::vector<float> crossings;
    // The bob starts at x = 0 and moves right, so the start is not taken for a crossing: the test
    // below wants a previous x strictly below zero.
    float previousX = PositionOf(bob).x;
    // 400 steps are 8 seconds, room for three full periods of about 2 seconds.
    for (int step = 1; step <= 400; ++step)
    {
        Step();
        const float x = PositionOf(bob).x;
        // The crossing is placed between the two steps by linear interpolation, as whole steps
        // would be too coarse. With x going from -0.006 to 0.004 at step 100, the fraction is 0.6
        // and the time 99.6 * 0.02 = 1.992 s. Strict on one side and not on the other, the
        // comparison counts a sample of exactly zero once.
        if (previousX < 0.0f && x >= 0.0f)
            crossings.push_back((step - 1 + previousX / (previousX - x)) * kStep);
        previousX = x;
    }
    // The average below divides by the number of intervals, so fewer than two crossings must stop
    // the test here. Three give two whole periods to average.
    ASSERT_GE(crossings.size(), 3u);
    const float period = (crossings.back() - crossings.front()) / float(crossings.size() - 1);
    // About 2.006 s for one metre.
    const float expected = 2.0f * kPi * std::sqrt(kLength / 9.81f);
    EXPECT_NEAR(period, expected, 0.05f * expected);
    // The rod keeps its length.
    EXPECT_NEAR(Magnitude(PositionOf(bob) - Vector3f{0.0f, kLength, 0.0f}), kLength, 0.01f);
}

// A weightless beam held by the world carries a second body fixed to it two
// metres out: the cantilever keeps its length under gravity.
TEST_F(JointOnBulletTest, AFixedJointMadeWithTheBodiesApartKeepsTheirDistance)
{
    GameObject& beam = MakeObject("beam", {0.0f, 5.0f, 0.0f});
    Add<BoxCollider>(beam);
    Rigidbody& beamBody = Add<Rigidbody>(beam);
    // Gravity is off for the beam alone, so what pulls on its joint to the world is the load.
    beamBody.SetUseGravity(false);
    Add<FixedJoint>(beam);
    GameObject& load = MakeObject("load", {2.0f, 5.0f, 0.0f});
    Add<BoxCollider>(load);
    Add<Rigidbody>(load);
    // The load is already in place two metres out when the bodies are connected, so this is the
    // offset the joint has to hold. A joint that pulled both origins together would fail on the
    // first steps.
    Add<FixedJoint>(load).SetConnectedBody(beamBody.GetInstanceID());

    for (int step = 0; step < 100; ++step)
    {
        Step();
        // Checked after every step and fatal, so that the message names the first step at which
        // the joint gave way and not just the final state.
        ASSERT_NEAR(Magnitude(PositionOf(load) - PositionOf(beam)), 2.0f, 0.02f) << "step " << step;
    }
    // The distance alone would also hold if both bodies fell together. The beam's height shows
    // that the world really carries them.
    EXPECT_NEAR(PositionOf(beam).y, 5.0f, 0.1f);
}

// The range is given the wrong way round; a stiff spring holds a hanging
// weight within it after pushing it out of the too-near start.
TEST_F(JointOnBulletTest, ASpringJointKeepsTheAnchorsWithinItsRange)
{
    GameObject& hook = MakeObject("hook", {0.0f, 5.0f, 0.0f});
    Rigidbody& hookBody = Add<Rigidbody>(hook);
    // A kinematic hook is not moved by the spring's pull, so the distance changes only through the
    // weight.
    hookBody.SetIsKinematic(true);
    GameObject& weight = MakeObject("weight", {0.0f, 5.0f, 0.0f});
    Add<SphereCollider>(weight).SetRadius(0.1f);
    Add<Rigidbody>(weight).SetDrag(1.0f);
    SpringJoint& spring = Add<SpringJoint>(weight);
    spring.SetMinDistance(2.0f);
    spring.SetMaxDistance(1.0f);
    spring.SetSpring(500.0f);
    // Together with the drag on the body, the damper lets the bouncing die down within the 150
    // steps, three seconds, before the distance is measured.
    spring.SetDamper(20.0f);
    spring.SetConnectedBody(hookBody.GetInstanceID());

    Step(150);
    const float distance = Magnitude(PositionOf(weight) - PositionOf(hook));
    // The spring is soft at the ends of the range, hence the margin of 0.05. A weight of one
    // kilogram, for example, stretches a spring of 500 by 9.81 / 500 = 0.02 m past the far end.
    EXPECT_GE(distance, 0.95f);
    EXPECT_LE(distance, 2.05f);
    // A distance within the range could lie in any direction; the weight must also hang below the
    // hook.
    EXPECT_LT(PositionOf(weight).y, 5.0f);
}

// Two break forces on either side of the same 20 N load: at 10 the joint must break, at 30 it must
// hold. Each case builds its own sign, so nothing carries over from the broken joint.
TEST_F(JointOnBulletTest, AJointBreaksOnceWhenTheLoadExceedsItsBreakForce)
{
    struct Case
    {
        float breakForce;
        bool breaks;
    };
    for (const Case& c : {Case{10.0f, true}, Case{30.0f, false}})
    {
        // The log belongs to the fixture and gathers messages over both cases; without this the
        // second would see the first one's break.
        m_Log.clear();
        GameObject& sign = MakeObject("sign", {0.0f, 3.0f, 0.0f});
        Add<BoxCollider>(sign);
        Rigidbody& body = Add<Rigidbody>(sign);
        // With gravity on, the sign's weight would add to the load, which would then no longer be
        // 20 N.
        body.SetUseGravity(false);
        HingeJoint& hinge = Add<HingeJoint>(sign);
        hinge.SetAxis({0.0f, 0.0f, 1.0f});
        hinge.SetBreakForce(c.breakForce);
        PhysicsMessageProbe& probe = AddProbe(sign);
        // Both values start as the opposite of what is expected, so a handler that is not called
        // fails the checks below.
        bool liveInHandler = true;
        float impulseInHandler = 0.0f;
        probe.onJointBreak = [&](float impulse)
        {
            // A missing component counts as live, which fails the test. While the message is
            // handled the component must still be attached, but its live joint must already be
            // gone.
            const HingeJoint* attached = sign.GetComponent<HingeJoint>();
            liveInHandler = attached == nullptr || attached->GetLiveJoint().IsValid();
            impulseInHandler = impulse;
        };

        // 20 N along the anchor's line: all of it is the joint's load.
        for (int step = 0; step < 5; ++step)
        {
            // A force acts for one step, so it is given again before each one.
            body.AddForce({20.0f, 0.0f, 0.0f});
            Step();
        }
        if (c.breaks)
        {
            // Comparing the whole log catches a second message as well as a missing one, although
            // the pull goes on after the break.
            EXPECT_EQ(m_Log, std::vector<std::string>{"sign OnJointBreak"});
            EXPECT_FALSE(liveInHandler);
            // The handler gets an impulse, not a force: 20 N over a step of 0.02 s is 0.4.
            EXPECT_NEAR(impulseInHandler, 20.0f * kStep, 0.05f);
            EXPECT_EQ(sign.GetComponent<HingeJoint>(), nullptr);
            // Once free, the sign moves off under the remaining pushes.
            EXPECT_GT(PositionOf(sign).x, 0.01f);
        }
        else
        {
            EXPECT_TRUE(m_Log.empty()) << testing::PrintToString(m_Log);
            EXPECT_NE(sign.GetComponent<HingeJoint>(), nullptr);
            EXPECT_NEAR(PositionOf(sign).x, 0.0f, 0.01f);
        }
        // The next sign is made at the same spot, and two boxes there would push each other apart.
        DestroyGameObject(sign);
    }
}

TEST_F(JointOnBulletTest, AHingeMotorTurnsTheBodyAtItsTargetVelocityInDegrees)
{
    GameObject& wheel = MakeObject("wheel", {0.0f, 2.0f, 0.0f});
    Add<SphereCollider>(wheel);
    Rigidbody& body = Add<Rigidbody>(wheel);
    body.SetUseGravity(false);
    body.SetAngularDrag(0.0f);
    HingeJoint& hinge = Add<HingeJoint>(wheel);
    // With the anchor at the centre the wheel spins in place and does not swing round a pivot.
    hinge.SetAnchor({0.0f, 0.0f, 0.0f});
    hinge.SetAxis({0.0f, 1.0f, 0.0f});
    // The target velocity is 90 degrees a second, with a force of 100 to reach it; setting the
    // numbers does not switch the motor on, which is done separately.
    hinge.SetMotor({90.0f, 100.0f, 0});
    hinge.SetUseMotor(true);
    Step(25);
    EXPECT_NEAR(hinge.GetVelocity(), 90.0f, 1.0f);
    // Half a second at 90 degrees a second is 45 degrees. The wider tolerance leaves room for the
    // time the motor takes to bring the wheel up to speed.
    EXPECT_NEAR(hinge.GetAngle(), 45.0f, 5.0f);
}
// One number of a joint's limits, springs, motors or drives, set through
// the joint's own setter as scripts set it.
struct JointSetting
{
    std::string name;
    // Adds the joint to a body, with the setting in use.
    std::function<Joint&(GameObject&)> add;
    // Takes the base type so that all kinds of joint fit in one table, and casts down inside. It
    // may therefore be used only on a joint made by the same entry's add; the same goes for get.
    std::function<void(Joint&, float)> set;
    std::function<float(Joint&)> get;
    // Loading keeps the setting within a turn: an infinite one becomes
    // finite there.
    bool clampedOnLoad = false;
};

// The defaults are set before the joint is attached, since attaching it to an active object can
// already make the live joint from its fields.
template <class J> J& AttachJoint(GameObject& body)
{
    J* joint = CreateObject<J>();
    joint->ResetToDefaults();
    body.AttachComponent(*joint);
    return *joint;
}

// Limits, motor and spring are all switched on, so that a bad number in any of their records
// counts when the live joint is made.
Joint& AddHinge(GameObject& body)
{
    HingeJoint& hinge = AttachJoint<HingeJoint>(body);
    hinge.SetUseLimits(true);
    hinge.SetUseMotor(true);
    hinge.SetUseSpring(true);
    return hinge;
}

// Limits count only for motions that are limited, and drives only when they have some strength, so
// all six motions and every drive are put to use.
Joint& AddConfigurable(GameObject& body)
{
    ConfigurableJoint& joint = AttachJoint<ConfigurableJoint>(body);
    for (int motion = 0; motion < 6; ++motion)
        joint.SetMotion(motion, kPhysicsMotionLimited);
    for (int drive = 0; drive < ConfigurableJoint::kDriveCount; ++drive)
        joint.SetDrive(ConfigurableJoint::DriveIndex(drive), {3, 1.0f, 1.0f, 10.0f});
    return joint;
}

// No switches are needed: the twist and swing motions of a character joint are limited from the
// start.
Joint& AddCharacter(GameObject& body)
{
    return AttachJoint<CharacterJoint>(body);
}

// Makes an entry for one number inside a record that the joint hands out and takes back whole. The
// types follow from the member pointers, and the lambdas capture these by value, so the entry
// outlives this call.
template <class J, class Record>
JointSetting RecordSetting(std::string name, Joint& (*add)(GameObject&), const Record& (J::*getter)() const,
                           void (J::*setter)(const Record&), float Record::*field, bool clampedOnLoad = false)
{
    return {std::move(name), add,
            [=](Joint& joint, float value)
            {
                J& typed = static_cast<J&>(joint);
                // A copy of the current record is changed in one field and set back. The other
                // numbers stay as they were, so a refusal can only be due to the one under test.
                Record record = (typed.*getter)();
                record.*field = value;
                (typed.*setter)(record);
            },
            [=](Joint& joint) { return (static_cast<J&>(joint).*getter)().*field; }, clampedOnLoad};
}

// Does for drives what RecordSetting does for records. Drives need their own version because their
// getter and setter take an index besides the record.
JointSetting DriveSetting(std::string name, ConfigurableJoint::DriveIndex index, float JointDrive::*field)
{
    return {std::move(name), AddConfigurable,
            [=](Joint& joint, float value)
            {
                auto& typed = static_cast<ConfigurableJoint&>(joint);
                JointDrive drive = typed.GetDrive(index);
                drive.*field = value;
                typed.SetDrive(index, drive);
            },
            [=](Joint& joint) { return static_cast<ConfigurableJoint&>(joint).GetDrive(index).*field; }};
}

// The table of 25 settings that both tests below run through with three values each, 75 rounds a
// test. The character joint's four angles are marked as clamped on load; its bounce is not a turn
// and so is not marked.
std::vector<JointSetting> HostileJointSettings()
{
    using CJ = ConfigurableJoint;
    using CH = CharacterJoint;
    return {
        RecordSetting("hinge limits min", AddHinge, &HingeJoint::GetLimits, &HingeJoint::SetLimits, &JointLimits::min),
        RecordSetting("hinge limits max", AddHinge, &HingeJoint::GetLimits, &HingeJoint::SetLimits, &JointLimits::max),
        RecordSetting("hinge limits bounce", AddHinge, &HingeJoint::GetLimits, &HingeJoint::SetLimits,
                      &JointLimits::maxBounce),
        RecordSetting("hinge motor target velocity", AddHinge, &HingeJoint::GetMotor, &HingeJoint::SetMotor,
                      &JointMotor::targetVelocity),
        RecordSetting("hinge motor force", AddHinge, &HingeJoint::GetMotor, &HingeJoint::SetMotor, &JointMotor::force),
        RecordSetting("hinge spring", AddHinge, &HingeJoint::GetSpring, &HingeJoint::SetSpring, &JointSpring::spring),
        RecordSetting("hinge damper", AddHinge, &HingeJoint::GetSpring, &HingeJoint::SetSpring, &JointSpring::damper),
        RecordSetting("hinge spring target", AddHinge, &HingeJoint::GetSpring, &HingeJoint::SetSpring,
                      &JointSpring::targetPosition),
        RecordSetting("configurable linear limit", AddConfigurable, &CJ::GetLinearLimit, &CJ::SetLinearLimit,
                      &SoftJointLimit::limit),
        RecordSetting("configurable linear limit bounce", AddConfigurable, &CJ::GetLinearLimit, &CJ::SetLinearLimit,
                      &SoftJointLimit::bouncyness),
        RecordSetting("configurable low angular x limit", AddConfigurable, &CJ::GetLowAngularXLimit,
                      &CJ::SetLowAngularXLimit, &SoftJointLimit::limit),
        RecordSetting("configurable high angular x limit", AddConfigurable, &CJ::GetHighAngularXLimit,
                      &CJ::SetHighAngularXLimit, &SoftJointLimit::limit),
        RecordSetting("configurable angular y limit", AddConfigurable, &CJ::GetAngularYLimit, &CJ::SetAngularYLimit,
                      &SoftJointLimit::limit),
        RecordSetting("configurable angular z limit spring", AddConfigurable, &CJ::GetAngularZLimit,
                      &CJ::SetAngularZLimit, &SoftJointLimit::spring),
        DriveSetting("configurable x drive spring", CJ::kXDrive, &JointDrive::positionSpring),
        DriveSetting("configurable y drive damper", CJ::kYDrive, &JointDrive::positionDamper),
        DriveSetting("configurable z drive force", CJ::kZDrive, &JointDrive::maximumForce),
        DriveSetting("configurable angular x drive spring", CJ::kAngularXDrive, &JointDrive::positionSpring),
        DriveSetting("configurable angular yz drive damper", CJ::kAngularYZDrive, &JointDrive::positionDamper),
        DriveSetting("configurable slerp drive force", CJ::kSlerpDrive, &JointDrive::maximumForce),
        RecordSetting("character swing 1 limit", AddCharacter, &CH::GetSwing1Limit, &CH::SetSwing1Limit,
                      &SoftJointLimit::limit, true),
        RecordSetting("character swing 2 limit", AddCharacter, &CH::GetSwing2Limit, &CH::SetSwing2Limit,
                      &SoftJointLimit::limit, true),
        RecordSetting("character low twist limit", AddCharacter, &CH::GetLowTwistLimit, &CH::SetLowTwistLimit,
                      &SoftJointLimit::limit, true),
        RecordSetting("character high twist limit", AddCharacter, &CH::GetHighTwistLimit, &CH::SetHighTwistLimit,
                      &SoftJointLimit::limit, true),
        RecordSetting("character swing limit bounce", AddCharacter, &CH::GetSwing1Limit, &CH::SetSwing1Limit,
                      &SoftJointLimit::bouncyness),
    };
}

// NaN and the infinities are different cases: a clamp turns an infinity into the end of its range,
// while NaN compares false with everything and can pass through it.
constexpr float kHostileValues[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                    -std::numeric_limits<float>::infinity()};

// Names the round in failure messages, for example "hinge spring = inf".
std::string Describe(const JointSetting& setting, float value)
{
    return setting.name + " = " + std::to_string(value);
}

// Each round calls HangBall first and ExpectBallsMoveOn last. They share the list of balls, so
// only one round can be under way at a time.
class HostileJointTest : public JointOnBulletTest
{
protected:
    // A ball hanging from the world by a joint, and a ball falling beside
    // it.
    Joint& HangBall(const JointSetting& setting)
    {
        GameObject& ball = MakeObject("ball", {0.0f, 3.0f, 0.0f});
        Add<SphereCollider>(ball);
        // The body has to be there before the joint is added at the end, because the joint ties
        // this body to the world.
        Add<Rigidbody>(ball);
        // Three metres to the side, so that the two balls do not touch and the free one shows
        // whether the rest of the scene still moves.
        GameObject& other = MakeObject("other", {3.0f, 3.0f, 0.0f});
        Add<SphereCollider>(other);
        Add<Rigidbody>(other);
        // The order matters: the hung ball is read with front() and the free one with back().
        balls = {&ball, &other};
        return setting.add(ball);
    }

    // Neither ball's motion turns into NaN, and the free one falls.
    void ExpectBallsMoveOn(const std::string& what)
    {
        // In half a second a free ball falls 0.5 * 9.81 * 0.5^2 = 1.2 m, from 3 to about 1.8, well
        // below the 2.5 asked for.
        Step(25);
        for (GameObject* ball : balls)
            EXPECT_TRUE(IsFiniteValue(PositionOf(*ball))) << what;
        EXPECT_LT(PositionOf(*balls.back()).y, 2.5f) << what;
        // From here on the pointers in the list and the joint from HangBall are stale, until the
        // next HangBall fills the list again.
        for (GameObject* ball : balls)
            DestroyGameObject(*ball);
    }

    std::vector<GameObject*> balls;
};

// Set from a script: the setter refuses the record, the joint keeps the one
// it had and holds on.
TEST_F(HostileJointTest, AScriptsSettingThatIsNotFiniteIsRefusedAndTheJointKeepsItsOwn)
{
    for (const JointSetting& setting : HostileJointSettings())
    {
        for (const float value : kHostileValues)
        {
            const std::string what = Describe(setting, value);
            Joint& joint = HangBall(setting);
            // Lets the joint work for a few steps first, so the setter meets a joint in use and
            // not one just made.
            Step(5);
            ASSERT_TRUE(joint.GetLiveJoint().IsValid()) << what;
            // Read back from the joint, since the value before the call differs from entry to
            // entry.
            const float kept = setting.get(joint);
            {
                // The inner scope limits the capture to the setter call, so a message from the
                // later steps cannot satisfy the check.
                LogCapture capture;
                setting.set(joint, value);
                EXPECT_TRUE(capture.Contains("Invalid parameter because it was infinity or nan.")) << what;
            }
            // Exact equality is right for a number that was not written. A stored NaN would fail
            // too, as it is not equal even to itself.
            EXPECT_EQ(setting.get(joint), kept) << what;
            EXPECT_TRUE(joint.GetLiveJoint().IsValid()) << what;
            ExpectBallsMoveOn(what);
        }
    }
}

// Read from a level: the joint is not made (only a turn that loading keeps
// within its range becomes a joint), and no body's motion turns into NaN.
TEST_F(HostileJointTest, ALevelsSettingThatIsNotFiniteKeepsTheJointFromBeingMade)
{
    // The setters refuse values that are not finite, so one can only come in through the stored
    // bytes. The marker is a finite number that they accept and that is exact as a float; its
    // bytes show where the setting lies in the stream.
    constexpr float kMarker = 1234.5f;
    for (const JointSetting& setting : HostileJointSettings())
    {
        for (const float value : kHostileValues)
        {
            const std::string what = Describe(setting, value);
            Joint& joint = HangBall(setting);
            GameObject& ball = *balls.front();
            // While the ball is inactive there is no live joint, so the marker is only stored and
            // the joint is made anew, from the loaded fields, on activation.
            ball.Deactivate();
            setting.set(joint, kMarker);
            std::vector<uint8_t> level = WriteObject(joint);
            uint8_t marker[4];
            std::memcpy(marker, &kMarker, 4);
            const auto found = std::search(level.begin(), level.end(), marker, marker + 4);
            // Must be fatal, as the next line writes through the iterator.
            ASSERT_NE(found, level.end()) << what;
            // Replaces the same four bytes, so the length of the stream and all the other fields
            // stay as written.
            std::memcpy(&*found, &value, 4);
            ReadObject(joint, level);
            // Reading only fills in the fields; these steps do what follows a load from a file.
            // They have to run before the ball is activated, as activation makes the joint from
            // whatever the fields then hold.
            RunLoadSteps(joint, kAfterLoadFromFile);
            // Starts just before activation, so only what is logged while the joint is made
            // counts.
            LogCapture capture;
            ball.Activate();
            // An infinite angle has been brought to an end of its range and makes a normal joint.
            // NaN has no such end, so even a clamped setting is refused then.
            if (setting.clampedOnLoad && !std::isnan(value))
            {
                EXPECT_TRUE(std::isfinite(setting.get(joint))) << what;
                EXPECT_TRUE(joint.GetLiveJoint().IsValid()) << what;
            }
            else
            {
                // The prefix tells this message from the one that the setters log: the refusal
                // must come from making the joint.
                EXPECT_TRUE(capture.Contains("CreateJoint: Invalid parameter because it was infinity or nan.")) << what;
                EXPECT_FALSE(joint.GetLiveJoint().IsValid()) << what;
            }
            // Without a joint the first ball falls as well, which is allowed; it only has to keep
            // a finite position.
            ExpectBallsMoveOn(what);
        }
    }
}
} // namespace

namespace
{
// A ragdoll as a game builds one: boxes for the pelvis and chest, a ball of a
// head, capsules for the limbs, each tied to the body above it by a
// character joint at their meeting point.
struct RagdollPart
{
    enum Shape
    {
        Box,
        Ball,
        Capsule,
    };
    const char* name;
    Vector3f position;
    Vector3f scale;
    Shape shape;
    // Index of the part this one hangs from, or -1 for the pelvis, which has no joint. A parent
    // must stand earlier in the table, because its object is looked up while the child is built.
    int parent;
    // In the part's own space, so the scale applies: 0.5 up a leg of length 0.8 is 0.4 m above its
    // centre at 0.45, which is 0.85, the underside of the pelvis.
    Vector3f anchor;
};

// Thrown or dropped, a ragdoll tumbles onto the ground, settles there and
// falls asleep as a single body would, every part of it.
TEST_F(JointOnBulletTest, ARagdollOfCharacterJointsSettlesAndSleeps)
{
    // A box one metre high centred at -0.5 has its top at y = 0, the height that the last check
    // relies on. Without a Rigidbody it stays where it is.
    GameObject& ground = MakeObject("ground", {0, -0.5f, 0});
    ground.GetComponent<Transform>()->SetLocalScale({100, 1, 100});
    Add<BoxCollider>(ground);
    const RagdollPart parts[] = {
        {"Pelvis", {0, 1.0f, 0}, {0.4f, 0.3f, 0.25f}, RagdollPart::Box, -1, {0, 0, 0}},
        {"Chest", {0, 1.45f, 0}, {0.45f, 0.5f, 0.25f}, RagdollPart::Box, 0, {0, -0.5f, 0}},
        {"Head", {0, 1.9f, 0}, {0.25f, 0.25f, 0.25f}, RagdollPart::Ball, 1, {0, -0.5f, 0}},
        {"LeftLeg", {-0.12f, 0.45f, 0}, {0.15f, 0.8f, 0.15f}, RagdollPart::Capsule, 0, {0, 0.5f, 0}},
        {"RightLeg", {0.12f, 0.45f, 0}, {0.15f, 0.8f, 0.15f}, RagdollPart::Capsule, 0, {0, 0.5f, 0}},
        {"LeftArm", {-0.4f, 1.5f, 0}, {0.12f, 0.6f, 0.12f}, RagdollPart::Capsule, 1, {0, 0.5f, 0}},
        {"RightArm", {0.4f, 1.5f, 0}, {0.12f, 0.6f, 0.12f}, RagdollPart::Capsule, 1, {0, 0.5f, 0}},
    };
    struct Start
    {
        const char* name;
        float height;
        Vector3f pelvisVelocity;
    };
    const Start starts[] = {
        {"pushed forward", 0.0f, {0, 0, 2}}, {"pushed sideways", 0.0f, {3, 0, 0}}, {"dropped", 3.0f, {0, 0, 0}}};
    for (size_t s = 0; s < std::size(starts); ++s)
    {
        const Start& start = starts[s];
        // Ragdolls from earlier rounds stay in the scene, so each one starts 20 m from the last,
        // at x = 0, 20 and 40. The ground reaches 50 m to either side.
        const Vector3f offset{20.0f * float(s), start.height, 0.0f};
        // Filled in the order of the parts, so a parent index is valid here too.
        std::vector<GameObject*> objects;
        for (const RagdollPart& part : parts)
        {
            GameObject& object = MakeObject(part.name, part.position + offset);
            object.GetComponent<Transform>()->SetLocalScale(part.scale);
            if (part.shape == RagdollPart::Box)
                Add<BoxCollider>(object);
            else if (part.shape == RagdollPart::Ball)
                Add<SphereCollider>(object);
            else
                Add<CapsuleCollider>(object);
            Add<Rigidbody>(object);
            if (part.parent >= 0)
            {
                CharacterJoint& joint = Add<CharacterJoint>(object);
                joint.SetAnchor(part.anchor);
                joint.SetAxis({0, 1, 0});
                // Comes after the anchor and axis, so that the joint to the parent is made with
                // its final frame.
                joint.SetConnectedBody(objects[size_t(part.parent)]->GetComponent<Rigidbody>()->GetInstanceID());
            }
            objects.push_back(&object);
        }
        // Only the pelvis is pushed, once everything is joined; the joints have to pull the other
        // parts along.
        objects[0]->GetComponent<Rigidbody>()->SetVelocity(start.pelvisVelocity);
        auto sleeping = [&]
        {
            return std::count_if(objects.begin(), objects.end(),
                                 [](GameObject* object) { return object->GetComponent<Rigidbody>()->IsSleeping(); });
        };
        // After half a second the dropped ragdoll has fallen only 1.2 of its 3 metres and the
        // pushed ones are still moving. Finding no sleeper here proves that the sleep found later
        // was reached by settling.
        Step(25);
        EXPECT_EQ(sleeping(), 0) << start.name;
        Step(575);
        // std::ssize gives a signed count, to match the signed result of std::count_if.
        EXPECT_EQ(sleeping(), std::ssize(objects)) << start.name;
        // Bodies that sank through the ground could also come to rest in time; centres above its
        // top show that these did not.
        for (GameObject* object : objects)
            EXPECT_GT(PositionOf(*object).y, 0.0f) << start.name << " " << object->GetName();
    }
}
} // namespace
