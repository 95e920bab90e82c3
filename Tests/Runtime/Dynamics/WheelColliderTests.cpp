/*
 * Checks how a wheel collider turns its settings into a wheel of the physics layer. Most tests use
 * the recording layer and read a change back from the live shape, the logged calls or an answer
 * set beforehand; the last one simulates a whole vehicle on Bullet. Motor torque, brake torque and
 * steering last only as long as the shape, so they are gone once it is made again, and setting
 * them without a shape has no effect.
 */
#include "Runtime/Dynamics/WheelCollider.h"

#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Math/MathUtility.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Support/Physics/RecordingPhysicsSDK.h"

#include <gtest/gtest.h>

namespace
{
using WheelColliderTest = RecordingPhysicsTest;
using WheelColliderBulletTest = BulletPhysicsTest;

// Reads the layer's wheel and not the component's fields, so a setter that failed to pass its
// value on would show.
PhysicsWheelDesc LiveWheel(const WheelCollider& wheel)
{
    return GetPhysicsSDK()->GetWheel(wheel.GetShape());
}

// The default radius 1 and travel 0.1 are multiplied by the absolute y scale: -3 gives 3 and 0.3.
// The third row differs from the second in x and z alone and must give the same wheel.
TEST_F(WheelColliderTest, NewShapesScaleByYAloneAndTakeTheFrictionFreeMaterial)
{
    const struct
    {
        Vector3f scale;
        float radius;
        float travel;
    } rows[] = {
        {{1.0f, 1.0f, 1.0f}, 1.0f, 0.1f},
        {{1.0f, 2.0f, 1.0f}, 2.0f, 0.2f},
        {{7.0f, 2.0f, 0.5f}, 2.0f, 0.2f},
        {{1.0f, -3.0f, 1.0f}, 3.0f, 0.3f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.scale.y);
        GameObject& car = MakeObject("car");
        Add<Rigidbody>(car);
        // Set before the wheel is added, so creation itself has to take in the scale; the change
        // further down tests the update of a live shape.
        car.GetComponent<Transform>()->SetLocalScale(row.scale);
        WheelCollider& wheel = Add<WheelCollider>(car);
        ASSERT_TRUE(wheel.GetShape().IsValid());
        const PhysicsWheelDesc desc = LiveWheel(wheel);
        EXPECT_FLOAT_EQ(desc.radius, row.radius);
        EXPECT_FLOAT_EQ(desc.suspensionTravel, row.travel);
        EXPECT_EQ(desc.wheelFlags, 6u);
        EXPECT_EQ(desc.longitudinal, (PhysicsTireFunction{1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f}));
        EXPECT_EQ(desc.suspension, (PhysicsSpring{1.0f, 0.0f, 0.0f}));
        EXPECT_EQ(Recording().GetShapeMaterial(wheel.GetShape()), 2);
        // A later scale change reaches the live wheel.
        car.GetComponent<Transform>()->SetLocalScale({1.0f, 4.0f, 1.0f});
        // The new scale applies to the unscaled size and does not build on the old one: 1 * 4 = 4,
        // whatever the row's scale was.
        EXPECT_FLOAT_EQ(LiveWheel(wheel).radius, 4.0f);
        EXPECT_FLOAT_EQ(LiveWheel(wheel).suspensionTravel, 0.4f);
        DestroyGameObject(car);
    }
}

TEST_F(WheelColliderTest, SettersReachTheLiveWheelAndWakeItsBody)
{
    GameObject& car = MakeObject("car");
    Add<Rigidbody>(car);
    WheelCollider& wheel = Add<WheelCollider>(car);
    // The shape belongs to the body's actor, so this is the id the wake-up must name.
    const std::string actor = std::to_string(Recording().GetShapeActor(wheel.GetShape()).id);
    Recording().ClearCalls();
    wheel.SetMass(0.0f);
    // Zero has no finite inverse, so the mass is raised to 0.00001, whose inverse is the 100000
    // the layer gets.
    EXPECT_FLOAT_EQ(wheel.GetMass(), 0.00001f);
    EXPECT_FLOAT_EQ(LiveWheel(wheel).inverseWheelMass, 100000.0f);
    EXPECT_EQ(Recording().CountCalls("WakeUp actor " + actor + " 0.4"), 1);

    wheel.SetSuspensionSpring({200.0f, 20.0f, 0.5f});
    EXPECT_EQ(LiveWheel(wheel).suspension, (PhysicsSpring{200.0f, 20.0f, 0.5f}));
    wheel.SetSteerAngle(90.0f);
    // Degrees on the component, radians in the layer.
    EXPECT_FLOAT_EQ(LiveWheel(wheel).steerAngle, kPi / 2.0f);
    EXPECT_FLOAT_EQ(wheel.GetSteerAngle(), 90.0f);
    wheel.SetMotorTorque(12.0f);
    wheel.SetBrakeTorque(3.0f);
    EXPECT_EQ(wheel.GetMotorTorque(), 12.0f);
    EXPECT_EQ(wheel.GetBrakeTorque(), 3.0f);

    // The shape made again starts without torque or steering.
    wheel.Create();
    EXPECT_EQ(wheel.GetMotorTorque(), 0.0f);
    EXPECT_EQ(wheel.GetSteerAngle(), 0.0f);
}

TEST_F(WheelColliderTest, WithoutAShapeTorqueAndSteeringAreLostAndReadsAreZero)
{
    GameObject& car = MakeObject("car");
    WheelCollider& wheel = Add<WheelCollider>(car);
    car.Deactivate();
    ASSERT_FALSE(wheel.GetShape().IsValid());
    wheel.SetMotorTorque(5.0f);
    wheel.SetBrakeTorque(5.0f);
    wheel.SetSteerAngle(30.0f);
    WheelGroundHit hit;
    // A marker: a failed query must leave the caller's record as it was, so even a reset to zero
    // would show.
    hit.force = -1.0f;
    EXPECT_FALSE(wheel.GetGroundHit(hit));
    EXPECT_EQ(hit.force, -1.0f);
    EXPECT_FALSE(wheel.IsGrounded());
    EXPECT_EQ(wheel.GetRpm(), 0.0f);
    car.Activate();
    // Still zero after activation, so the values set without a shape were dropped and not saved
    // for the next one.
    EXPECT_EQ(wheel.GetMotorTorque(), 0.0f);
    EXPECT_EQ(wheel.GetBrakeTorque(), 0.0f);
    EXPECT_EQ(wheel.GetSteerAngle(), 0.0f);
}

TEST_F(WheelColliderTest, AnAxleTurningAtPiRadiansASecondMakesThirtyRpm)
{
    GameObject& car = MakeObject("car");
    Add<Rigidbody>(car);
    WheelCollider& wheel = Add<WheelCollider>(car);
    Recording().SetWheelAxleSpeedAnswer(kPi);
    // Pi radians a second is half a turn a second, and 0.5 * 60 = 30.
    EXPECT_FLOAT_EQ(wheel.GetRpm(), 30.0f);
}

// A body with a box child and four wheel children: the vehicle rests on its
// springs and each wheel finds the ground's collider under it.
TEST_F(WheelColliderBulletTest, AVehicleRestsOnItsWheelsAndFindsTheGround)
{
    // One unit high and centred at -0.5, the ground has its top at y = 0.
    GameObject& ground = MakeObject("ground", {0.0f, -0.5f, 0.0f});
    ground.GetComponent<Transform>()->SetLocalScale({40.0f, 1.0f, 40.0f});
    BoxCollider& groundBox = Add<BoxCollider>(ground);
    GameObject& car = MakeObject("car", {0.0f, 0.8f, 0.0f});
    Transform* carTransform = car.GetComponent<Transform>();
    Add<Rigidbody>(car).SetMass(100.0f);
    GameObject& chassis = MakeObject("chassis", {0.0f, 0.8f, 0.0f}, carTransform);
    // Half the width is 0.8, so the wheels at x = 0.9 hang clear of the chassis.
    chassis.GetComponent<Transform>()->SetLocalScale({1.6f, 0.4f, 3.2f});
    Add<BoxCollider>(chassis);
    std::vector<WheelCollider*> wheels;
    for (const Vector3f& corner : {Vector3f{-0.9f, 0.8f, 1.4f}, Vector3f{0.9f, 0.8f, 1.4f},
                                   Vector3f{-0.9f, 0.8f, -1.4f}, Vector3f{0.9f, 0.8f, -1.4f}})
    {
        WheelCollider& wheel = Add<WheelCollider>(MakeObject("wheel", corner, carTransform));
        wheel.SetRadius(0.3f);
        wheel.SetSuspensionDistance(0.3f);
        wheel.SetSuspensionSpring({5000.0f, 1000.0f, 0.0f});
        wheels.push_back(&wheel);
    }
    // 150 steps of 0.02 s give the springs 3 s to settle.
    Step(150);
    // Radius 0.3 plus travel 0.3 holds the car at 0.6 with the springs fully extended. Each wheel
    // carries 100 * 9.81 / 4 = 245.25, which presses a spring of 5000 in by about 0.049, so the
    // car rests near 0.551.
    const float rest = 0.6f - 100.0f * 9.81f / 4.0f / 5000.0f;
    EXPECT_NEAR(carTransform->GetPosition().y, rest, 0.02f);
    for (WheelCollider* wheel : wheels)
    {
        WheelGroundHit hit;
        ASSERT_TRUE(wheel->GetGroundHit(hit));
        EXPECT_TRUE(wheel->IsGrounded());
        EXPECT_EQ(hit.collider, &groundBox);
        EXPECT_NEAR(hit.force, 245.0f, 10.0f);
    }
}
} // namespace
