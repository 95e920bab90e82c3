// Joints on the rigid-body layer on Bullet: what a game sees of them.
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"

#include <cmath>
#include <vector>

namespace
{
using JointOnBulletTest = BulletPhysicsTest;

constexpr float kStep = 0.02f;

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
    Add<SphereCollider>(bob).SetRadius(0.05f);
    Rigidbody& body = Add<Rigidbody>(bob);
    HingeJoint& hinge = Add<HingeJoint>(bob);
    hinge.SetAnchor({0.0f, kLength, 0.0f});
    hinge.SetAxis({0.0f, 0.0f, 1.0f});
    body.SetAngularDrag(0.0f);
    body.SetVelocity({0.5f, 0.0f, 0.0f});

    // Times the bob crosses the vertical from left to right, between steps.
    std::vector<float> crossings;
    float previousX = PositionOf(bob).x;
    for (int step = 1; step <= 400; ++step)
    {
        Step();
        const float x = PositionOf(bob).x;
        if (previousX < 0.0f && x >= 0.0f)
            crossings.push_back((step - 1 + previousX / (previousX - x)) * kStep);
        previousX = x;
    }
    ASSERT_GE(crossings.size(), 3u);
    const float period = (crossings.back() - crossings.front()) / float(crossings.size() - 1);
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
    beamBody.SetUseGravity(false);
    Add<FixedJoint>(beam);
    GameObject& load = MakeObject("load", {2.0f, 5.0f, 0.0f});
    Add<BoxCollider>(load);
    Add<Rigidbody>(load);
    Add<FixedJoint>(load).SetConnectedBody(beamBody.GetInstanceID());

    for (int step = 0; step < 100; ++step)
    {
        Step();
        ASSERT_NEAR(Magnitude(PositionOf(load) - PositionOf(beam)), 2.0f, 0.02f) << "step " << step;
    }
    EXPECT_NEAR(PositionOf(beam).y, 5.0f, 0.1f);
}

// The range is given the wrong way round; a stiff spring holds a hanging
// weight within it after pushing it out of the too-near start.
TEST_F(JointOnBulletTest, ASpringJointKeepsTheAnchorsWithinItsRange)
{
    GameObject& hook = MakeObject("hook", {0.0f, 5.0f, 0.0f});
    Rigidbody& hookBody = Add<Rigidbody>(hook);
    hookBody.SetIsKinematic(true);
    GameObject& weight = MakeObject("weight", {0.0f, 5.0f, 0.0f});
    Add<SphereCollider>(weight).SetRadius(0.1f);
    Add<Rigidbody>(weight).SetDrag(1.0f);
    SpringJoint& spring = Add<SpringJoint>(weight);
    spring.SetMinDistance(2.0f);
    spring.SetMaxDistance(1.0f);
    spring.SetSpring(500.0f);
    spring.SetDamper(20.0f);
    spring.SetConnectedBody(hookBody.GetInstanceID());

    Step(150);
    const float distance = Magnitude(PositionOf(weight) - PositionOf(hook));
    EXPECT_GE(distance, 0.95f);
    EXPECT_LE(distance, 2.05f);
    EXPECT_LT(PositionOf(weight).y, 5.0f);
}

TEST_F(JointOnBulletTest, AJointBreaksOnceWhenTheLoadExceedsItsBreakForce)
{
    struct Case
    {
        float breakForce;
        bool breaks;
    };
    for (const Case& c : {Case{10.0f, true}, Case{30.0f, false}})
    {
        m_Log.clear();
        GameObject& sign = MakeObject("sign", {0.0f, 3.0f, 0.0f});
        Add<BoxCollider>(sign);
        Rigidbody& body = Add<Rigidbody>(sign);
        body.SetUseGravity(false);
        HingeJoint& hinge = Add<HingeJoint>(sign);
        hinge.SetAxis({0.0f, 0.0f, 1.0f});
        hinge.SetBreakForce(c.breakForce);
        PhysicsMessageProbe& probe = AddProbe(sign);
        bool liveInHandler = true;
        float impulseInHandler = 0.0f;
        probe.onJointBreak = [&](float impulse)
        {
            const HingeJoint* attached = sign.GetComponent<HingeJoint>();
            liveInHandler = attached == nullptr || attached->GetLiveJoint().IsValid();
            impulseInHandler = impulse;
        };

        // 20 N along the anchor's line: all of it is the joint's load.
        for (int step = 0; step < 5; ++step)
        {
            body.AddForce({20.0f, 0.0f, 0.0f});
            Step();
        }
        if (c.breaks)
        {
            EXPECT_EQ(m_Log, std::vector<std::string>{"sign OnJointBreak"});
            EXPECT_FALSE(liveInHandler);
            EXPECT_NEAR(impulseInHandler, 20.0f * kStep, 0.05f);
            EXPECT_EQ(sign.GetComponent<HingeJoint>(), nullptr);
            EXPECT_GT(PositionOf(sign).x, 0.01f);
        }
        else
        {
            EXPECT_TRUE(m_Log.empty()) << testing::PrintToString(m_Log);
            EXPECT_NE(sign.GetComponent<HingeJoint>(), nullptr);
            EXPECT_NEAR(PositionOf(sign).x, 0.0f, 0.01f);
        }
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
    hinge.SetAnchor({0.0f, 0.0f, 0.0f});
    hinge.SetAxis({0.0f, 1.0f, 0.0f});
    hinge.SetMotor({90.0f, 100.0f, 0});
    hinge.SetUseMotor(true);
    Step(25);
    EXPECT_NEAR(hinge.GetVelocity(), 90.0f, 1.0f);
    EXPECT_NEAR(hinge.GetAngle(), 45.0f, 5.0f);
}
} // namespace
