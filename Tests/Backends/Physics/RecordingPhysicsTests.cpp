/*
 * Tests the RecordingPhysicsSDK, which writes each call as a line of text, hands out handles,
 * keeps some state and replays queued answers and reports. BuildLevel makes its calls through the
 * PhysicsSDK interface, so the same sequence can be compared with a golden text on the recorder
 * and then run on Bullet. The other tests cover the state callers read back, and the queues, whose
 * reports reach the scene's receiver during Simulate.
 */
#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Tests/Backends/Physics/PhysicsSceneFixture.h"
#include "Tests/Support/Physics/RecordingPhysicsSDK.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// A small level as the physics components would build it: the main scene's
// settings, a material, a static floor, a body with a trigger child, a step
// with a queued report, and the queries of a frame.
void BuildLevel(PhysicsSDK& sdk, ReportLog& log)
{
    sdk.SetParameter(PhysicsParameter::SkinWidth, 0.01f);
    const PhysicsSceneHandle scene = sdk.CreateScene();
    PhysicsSceneFixture::SetUpMainScene(sdk, scene);
    sdk.SetReportReceiver(scene, &log);
    PhysicsMaterialDesc rubber;
    rubber.dynamicFriction = 0.8f;
    rubber.restitution = 0.5f;
    rubber.restitutionCombineMode = PhysicsCombineMode::Max;
    // The index belongs to the scene. It comes back as 1, while shapes that set no material are
    // logged with material 0.
    const uint16_t material = sdk.CreateMaterial(scene, rubber);
    const PhysicsActorHandle floor = sdk.CreateActor(
        scene, PhysicsSceneFixture::Static({0.0f, -0.5f, 0.0f}, PhysicsSceneFixture::Box({5.0f, 0.5f, 5.0f})));
    PhysicsShapeDesc ball = PhysicsSceneFixture::Sphere(0.5f, 8);
    ball.materialIndex = material;
    PhysicsActorDesc body = PhysicsSceneFixture::Dynamic({0.0f, 5.0f, 0.0f}, {ball});
    const PhysicsActorHandle actor = sdk.CreateActor(scene, body);
    PhysicsShapeDesc sensor = PhysicsSceneFixture::Box({1.0f, 1.0f, 1.0f});
    sensor.flags = kPhysicsTriggerEnable;
    sensor.localPose.position = {0.0f, 2.0f, 0.0f};
    const PhysicsShapeHandle trigger = sdk.CreateShape(actor, sensor);
    // Has to follow CreateShape to take the sensor into account. Density 0 goes with a total of 3,
    // in place of the mass of 1 the body was created with.
    sdk.UpdateMassFromShapes(actor, 0.0f, 3.0f);
    // The shape lookup is an argument, so it runs first and its line stands before
    // SetShapePairFlags in the log. Element 0 exists only if the floor was created.
    sdk.SetShapePairFlags(sdk.GetActorShapes(floor)[0], trigger, kPhysicsIgnorePair);
    sdk.AddForce(actor, {0.0f, 10.0f, 0.0f}, PhysicsForceMode::Impulse, true);
    sdk.Simulate(scene, 0.02f);
    PhysicsRaycastHit hit;
    // The mask has one bit per collision group. ~(1u << 8) is 0xfffffeff, which leaves out group
    // 8, the ball's, so the ray passes it by. The result goes unused here: what counts is that the
    // call is made.
    sdk.RaycastClosest(scene, {{0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, std::numeric_limits<float>::max(), ~(1u << 8),
                       hit);
    sdk.CheckOverlapCapsule(scene, {0.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, 0.5f, 0xffffffffu);
    sdk.ReleaseShape(trigger);
    sdk.ReleaseActor(actor);
}

TEST(RecordingPhysics, LogOfALevelBuiltThroughTheInterfaceMatchesTheGoldenText)
{
    RecordingPhysicsSDK sdk;
    ReportLog log;
    BuildLevel(sdk, log);
    // Scenes, actors and shapes draw their numbers from one counter: scene 1, floor 2 with shape
    // 3, body 4 with shape 5, sensor 6. Pair flags are the two groups' flags combined, so groups 1
    // and 2 give 6 | 14 = 14. The whole text is compared, so adding, dropping or reordering a call
    // in BuildLevel or SetUpMainScene, or creating an object earlier, means changing it here too.
    const char* const golden = R"(SetParameter skin width 0.01
CreateScene -> scene 1
SetGravity scene 1 (0, -9.81, 0)
SetActorGroupPairFlags scene 1 groups 0 0 flags 0
SetActorGroupPairFlags scene 1 groups 0 1 flags 6
SetActorGroupPairFlags scene 1 groups 0 2 flags 14
SetActorGroupPairFlags scene 1 groups 1 0 flags 6
SetActorGroupPairFlags scene 1 groups 1 1 flags 6
SetActorGroupPairFlags scene 1 groups 1 2 flags 14
SetActorGroupPairFlags scene 1 groups 2 0 flags 14
SetActorGroupPairFlags scene 1 groups 2 1 flags 14
SetActorGroupPairFlags scene 1 groups 2 2 flags 14
SetGroupCollisionFlag scene 1 groups 3 3 pass
SetReportReceiver scene 1 receiver
CreateMaterial scene 1 {friction 0.8 0 restitution 0.5 flags 0x0 combine 0 3} -> material 1
CreateActor scene 1 static at (0, -0.5, 0) turned (0, 0, 0, 1) group 0 user none shape {box (5, 0.5, 5) at (0, 0, 0) turned (0, 0, 0, 1) flags 0 material 0 group 0 user none} -> actor 2 shape 3
CreateActor scene 1 dynamic at (0, 5, 0) turned (0, 0, 0, 1) group 2 user none body {mass 1 inertia (0, 0, 0) centre at (0, 0, 0) turned (0, 0, 0, 1) damping 0 0.05 velocity (0, 0, 0) (0, 0, 0) flags 0x0 iterations 4} shape {sphere 0.5 at (0, 0, 0) turned (0, 0, 0, 1) flags 0 material 1 group 8 user none} -> actor 4 shape 5
CreateShape actor 4 {box (1, 1, 1) at (0, 2, 0) turned (0, 0, 0, 1) flags 7 material 0 group 0 user none} -> shape 6
UpdateMassFromShapes actor 4 density 0 total 3
GetActorShapes actor 2
SetShapePairFlags shapes 3 6 flags 1
AddForce actor 4 (0, 10, 0) mode 1 wake 1
Simulate scene 1 step 0.02
RaycastClosest scene 1 from (0, 10, 0) along (0, -1, 0) up to 3.40282e+38 mask 0xfffffeff
CheckOverlapCapsule scene 1 (0, 0, 0) to (0, 2, 0) radius 0.5 mask 0xffffffff
ReleaseShape shape 6
ReleaseActor actor 4
)";
    EXPECT_EQ(sdk.GetCallText(), golden);
}

TEST(RecordingPhysics, KeepsTheStateCallersReadBack)
{
    RecordingPhysicsSDK sdk;
    const PhysicsSceneHandle scene = sdk.CreateScene();
    PhysicsSceneFixture::SetUpMainScene(sdk, scene);
    EXPECT_EQ(sdk.GetActorGroupPairFlags(scene, 2, 1), 14u);
    EXPECT_FALSE(sdk.GetGroupCollisionFlag(scene, 3, 3));
    // A pair of groups nobody has set collides by default.
    EXPECT_TRUE(sdk.GetGroupCollisionFlag(scene, 3, 4));

    const PhysicsActorHandle body =
        sdk.CreateActor(scene, PhysicsSceneFixture::Dynamic({1.0f, 2.0f, 3.0f}, {PhysicsSceneFixture::Sphere(0.5f),
                                                                                 PhysicsSceneFixture::Box({1, 1, 1}),
                                                                                 PhysicsSceneFixture::Sphere(0.25f)}));
    const std::vector<PhysicsShapeHandle> shapes = sdk.GetActorShapes(body);
    sdk.ReleaseShape(shapes[0]);
    // The last shape takes the released one's place: {0, 1, 2} without 0 becomes {2, 1}. Callers
    // must not count on shapes keeping their order or index after a release.
    EXPECT_EQ(sdk.GetActorShapes(body), (std::vector<PhysicsShapeHandle>{shapes[2], shapes[1]}));
    sdk.SetBodyFlag(body, kPhysicsBodyKinematic, true);
    EXPECT_TRUE(sdk.ReadBodyFlag(body, kPhysicsBodyKinematic));
    sdk.MoveGlobalPosition(body, {4.0f, 5.0f, 6.0f});
    // The recorder applies the move at once; no Simulate is needed before the new position can be
    // read.
    EXPECT_EQ(sdk.GetGlobalPose(body).position, (Vector3f{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(sdk.GetActorCount(scene), 1u);
    // Queries are recorded as well: one call filled the shapes vector, the other came after the
    // release.
    EXPECT_EQ(sdk.CountCalls("GetActorShapes actor"), 2);
}

TEST(RecordingPhysics, QueuedAnswersAndReportsReachTheCaller)
{
    RecordingPhysicsSDK sdk;
    const PhysicsSceneHandle scene = sdk.CreateScene();
    ReportLog log;
    sdk.SetReportReceiver(scene, &log);
    PhysicsRaycastHit queued;
    queued.distance = 7.0f;
    sdk.QueueRaycastHit(queued);
    // No shapes 5 and 6 were created: the recorder takes the handles as given, so a test can
    // report on shapes without building them.
    sdk.QueueTrigger(scene, PhysicsShapeHandle{5}, PhysicsShapeHandle{6}, kPhysicsTriggerOnEnter);
    PhysicsContactReport contact;
    contact.events = kPhysicsNotifyOnStartTouch;
    sdk.QueueContact(scene, contact);

    PhysicsRaycastHit hit;
    EXPECT_TRUE(sdk.RaycastClosest(scene, {{0, 0, 0}, {0, -1, 0}}, 100.0f, ~0u, hit));
    EXPECT_EQ(hit.distance, 7.0f);
    // The single queued hit was used by the ray before, so this one finds nothing.
    EXPECT_FALSE(sdk.RaycastAny(scene, {{0, 0, 0}, {0, -1, 0}}, 100.0f, ~0u));
    // Queueing alone, or a raycast, delivers nothing: the receiver hears reports only from
    // Simulate.
    EXPECT_TRUE(log.triggers.empty());
    sdk.Simulate(scene, 0.02f);
    ASSERT_EQ(log.triggers.size(), 1u);
    EXPECT_EQ(log.triggers[0].status, uint32_t(kPhysicsTriggerOnEnter));
    ASSERT_EQ(log.contacts.size(), 1u);
    sdk.Simulate(scene, 0.02f);
    // Reports are handed over once, so a second step without new ones leaves the count at 1.
    EXPECT_EQ(log.contacts.size(), 1u);
}

// The same level runs on Bullet through the same calls.
TEST(RecordingPhysics, TheGoldenLevelAlsoBuildsOnBullet)
{
    // Has no checks of its own; it passes if the whole sequence runs through on the Bullet
    // backend.
    BulletPhysicsSDK sdk;
    ReportLog log;
    BuildLevel(sdk, log);
}
} // namespace
