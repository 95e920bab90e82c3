#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Tests/Backends/Physics/PhysicsSceneFixture.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
constexpr float kStep = 0.02f;
constexpr float kWheelRadius = 0.3f;
constexpr float kTravel = 0.3f;
constexpr float kMass = 100.0f;
constexpr float kSpring = 5000.0f;
// Where the wheels' frames rest above the ground once the springs carry a
// quarter of the body's weight each.
constexpr float kRestHeight = kWheelRadius + kTravel - kMass * 9.81f / 4.0f / kSpring;

PhysicsShapeDesc Wheel(const Vector3f& position)
{
    PhysicsShapeDesc shape;
    shape.kind = PhysicsShapeKind::Wheel;
    shape.localPose.position = position;
    shape.wheel.radius = kWheelRadius;
    shape.wheel.suspensionTravel = kTravel;
    shape.wheel.suspension = {kSpring, 1000.0f, 0.0f};
    shape.wheel.longitudinal = {1.0f, 20000.0f, 2.0f, 10000.0f, 1.0f};
    shape.wheel.lateral = shape.wheel.longitudinal;
    return shape;
}

// A box body on four wheels at its corners, facing +z, its wheel frames
// level with its centre.
class BulletWheels : public ::testing::Test, protected PhysicsSceneFixture
{
protected:
    void SetUp() override
    {
        scene = sdk.CreateScene();
        SetUpMainScene(sdk, scene);
        ground = sdk.CreateActor(scene, Static({0, -0.5f, 0}, Box({50, 0.5f, 50})));
        PhysicsActorDesc desc = Dynamic({0, 0.5f, 0}, {Box({0.8f, 0.2f, 1.6f})});
        for (const Vector3f& corner :
             {Vector3f{-0.9f, 0, 1.4f}, Vector3f{0.9f, 0, 1.4f}, Vector3f{-0.9f, 0, -1.4f}, Vector3f{0.9f, 0, -1.4f}})
            desc.shapes.push_back(Wheel(corner));
        desc.body.mass = kMass;
        vehicle = sdk.CreateActor(scene, desc);
        const std::vector<PhysicsShapeHandle> shapes = sdk.GetActorShapes(vehicle);
        std::copy(shapes.begin() + 1, shapes.end(), wheels.begin());
    }

    void Run(float seconds)
    {
        for (int i = 0; i < int(seconds / kStep + 0.5f); ++i)
            sdk.Simulate(scene, kStep);
    }

    void SetTorques(float motor, float brake)
    {
        for (PhysicsShapeHandle wheel : wheels)
        {
            PhysicsWheelDesc desc = sdk.GetWheel(wheel);
            desc.motorTorque = motor;
            desc.brakeTorque = brake;
            sdk.SetWheel(wheel, desc);
        }
    }

    BulletPhysicsSDK sdk;
    PhysicsSceneHandle scene;
    PhysicsActorHandle ground;
    PhysicsActorHandle vehicle;
    std::array<PhysicsShapeHandle, 4> wheels;
};

TEST_F(BulletWheels, SettleOnTheirSpringsAndReportTheGround)
{
    Run(3.0f);
    EXPECT_NEAR(sdk.GetGlobalPose(vehicle).position.y, kRestHeight, 0.02f);
    EXPECT_LT(Magnitude(sdk.GetLinearVelocity(vehicle)), 0.05f);
    // The wheels' own body is not their ground, and the box weighs nothing
    // more for them.
    EXPECT_FLOAT_EQ(sdk.GetMass(vehicle), kMass);
    for (PhysicsShapeHandle wheel : wheels)
    {
        PhysicsWheelContact contact;
        ASSERT_TRUE(sdk.GetWheelContact(wheel, contact));
        EXPECT_EQ(sdk.GetShapeActor(contact.shape), ground);
        EXPECT_NEAR(contact.point.y, 0.0f, 0.01f);
        EXPECT_NEAR(contact.normal.y, 1.0f, 1e-4f);
        EXPECT_NEAR(contact.force, kMass * 9.81f / 4.0f, 5.0f);
        EXPECT_NEAR(contact.longitudinalDirection.z, 1.0f, 1e-3f);
        EXPECT_NEAR(contact.lateralDirection.x, 1.0f, 1e-3f);
        EXPECT_NEAR(Dot(contact.longitudinalDirection, contact.lateralDirection), 0.0f, 1e-5f);
        EXPECT_NEAR(sdk.GetWheelAxleSpeed(wheel), 0.0f, 0.05f);
    }
}

// The step looks for wheels only on bodies that have some: wheels taken
// off let the body down onto its box, wheels put back lift it again.
TEST_F(BulletWheels, TakenOffLetTheBodyDownAndPutBackCarryItAgain)
{
    Run(2.0f);
    ASSERT_NEAR(sdk.GetGlobalPose(vehicle).position.y, kRestHeight, 0.02f);
    std::array<PhysicsShapeDesc, 4> descs;
    for (size_t i = 0; i < wheels.size(); ++i)
    {
        descs[i] = Wheel(sdk.GetShapeLocalPose(wheels[i]).position);
        sdk.ReleaseShape(wheels[i]);
    }
    Run(2.0f);
    EXPECT_NEAR(sdk.GetGlobalPose(vehicle).position.y, 0.2f, 0.02f);
    for (size_t i = 0; i < wheels.size(); ++i)
        wheels[i] = sdk.CreateShape(vehicle, descs[i]);
    Run(3.0f);
    EXPECT_NEAR(sdk.GetGlobalPose(vehicle).position.y, kRestHeight, 0.02f);
    for (PhysicsShapeHandle wheel : wheels)
    {
        PhysicsWheelContact contact;
        EXPECT_TRUE(sdk.GetWheelContact(wheel, contact));
    }
}

TEST_F(BulletWheels, DriveForwardOnMotorTorqueAndBrakeToAStop)
{
    Run(2.0f);
    SetTorques(40.0f, 0.0f);
    Run(1.5f);
    const PhysicsPose driven = sdk.GetGlobalPose(vehicle);
    const Vector3f speed = sdk.GetLinearVelocity(vehicle);
    EXPECT_GT(driven.position.z, 1.0f);
    EXPECT_GT(speed.z, 2.0f);
    EXPECT_NEAR(driven.position.x, 0.0f, 0.05f);
    // The wheels roll with the ground: tread speed near the body's.
    EXPECT_NEAR(sdk.GetWheelAxleSpeed(wheels[0]) * kWheelRadius, speed.z, 0.5f);

    SetTorques(0.0f, 400.0f);
    Run(3.0f);
    EXPECT_LT(Magnitude(sdk.GetLinearVelocity(vehicle)), 0.05f);
    EXPECT_EQ(sdk.GetWheelAxleSpeed(wheels[0]), 0.0f);
    const PhysicsPose stopped = sdk.GetGlobalPose(vehicle);
    EXPECT_GT(stopped.position.z, driven.position.z);
    EXPECT_NEAR(stopped.position.y, kRestHeight, 0.02f);
    EXPECT_NEAR(stopped.rotation.w, 1.0f, 1e-3f);
}

// A vehicle braked on a slope stays where it stands, facing up the slope
// (the brakes hold the axles) or across it (the tires hold it sideways), kept
// awake as a driving script keeps it by setting its wheels every step: the
// grip holds against the slip gravity would bring within the step, not only
// against the slip the step begins with.
TEST_F(BulletWheels, BrakedHoldOnASlope)
{
    struct Case
    {
        const char* name;
        Vector3f axis;
        float degrees;
    };
    const Case cases[] = {{"facing up 10 degrees", {1, 0, 0}, 10.0f},
                          {"facing up 15 degrees", {1, 0, 0}, 15.0f},
                          {"facing up 20 degrees", {1, 0, 0}, 20.0f},
                          {"across 15 degrees", {0, 0, 1}, 15.0f}};
    sdk.ReleaseActor(ground);
    for (const Case& c : cases)
    {
        const float half = c.degrees / 360.0f * 3.1415927f;
        const Quaternionf tilt{c.axis.x * std::sin(half), 0.0f, c.axis.z * std::sin(half), std::cos(half)};
        const Vector3f up = RotateVector(tilt, {0, 1, 0});
        PhysicsActorDesc slope = Static(up * -0.5f, Box({50, 0.5f, 50}));
        slope.globalPose.rotation = tilt;
        const PhysicsActorHandle ramp = sdk.CreateActor(scene, slope);
        sdk.SetGlobalPose(vehicle, {up * kRestHeight, tilt});
        sdk.SetLinearVelocity(vehicle, {0, 0, 0});
        SetTorques(0.0f, 400.0f);
        auto drive = [&](int steps)
        {
            for (int i = 0; i < steps; ++i)
            {
                sdk.WakeUp(vehicle, 0.4f);
                sdk.Simulate(scene, kStep);
            }
        };
        drive(100);
        const Vector3f settled = sdk.GetGlobalPose(vehicle).position;
        drive(250);
        EXPECT_LT(Magnitude(sdk.GetGlobalPose(vehicle).position - settled), 0.01f) << c.name;
        sdk.ReleaseActor(ramp);
    }
}

TEST_F(BulletWheels, InTheAirTouchNothingAndKeepTheLastRecord)
{
    sdk.SetGlobalPosition(vehicle, {0, 5, 0});
    sdk.Simulate(scene, kStep);
    PhysicsWheelContact contact;
    contact.force = -1.0f;
    EXPECT_FALSE(sdk.GetWheelContact(wheels[0], contact));
    EXPECT_EQ(contact.force, -1.0f);
    // A motor spins a wheel with nothing under it freely.
    SetTorques(1.0f, 0.0f);
    sdk.Simulate(scene, kStep);
    EXPECT_GT(sdk.GetWheelAxleSpeed(wheels[0]), 0.0f);
}

TEST_F(BulletWheels, RefuseWhatIsNotAWheelOrNotFinite)
{
    const PhysicsShapeHandle box = sdk.GetActorShapes(vehicle)[0];
    PhysicsWheelDesc desc = sdk.GetWheel(wheels[0]);
    const PhysicsWheelDesc before = desc;
    LogCapture capture;
    sdk.SetWheel(box, desc);
    EXPECT_TRUE(capture.Contains("is not a wheel"));
    desc.motorTorque = std::nanf("");
    sdk.SetWheel(wheels[0], desc);
    desc = before;
    desc.radius = 0.0f;
    sdk.SetWheel(wheels[0], desc);
    EXPECT_EQ(sdk.GetWheel(wheels[0]), before);
    PhysicsShapeDesc bad = Wheel({0, 0, 0});
    bad.wheel.inverseWheelMass = 0.0f;
    EXPECT_FALSE(sdk.CreateShape(vehicle, bad).IsValid());
    EXPECT_TRUE(capture.Contains("SetWheel: a wheel needs a radius"));
}
} // namespace
