#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Tests/Backends/Physics/PhysicsSceneFixture.h"
#include "Tests/Support/LogCapture.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kStep = 0.02f;
constexpr float kLargestFloat = std::numeric_limits<float>::max();
constexpr uint32_t kAllGroups = 0xffffffffu;
const Ray kDownFromTen{{0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}};

class BulletScenario : public ::testing::Test, protected PhysicsSceneFixture
{
protected:
    void SetUp() override
    {
        scene = sdk.CreateScene();
        SetUpMainScene(sdk, scene);
        sdk.SetReportReceiver(scene, &log);
    }

    // A static box whose top face is at y = 0.
    PhysicsActorHandle AddGround(uint16_t group = 0)
    {
        return sdk.CreateActor(scene, Static({0.0f, -0.5f, 0.0f}, Box({5.0f, 0.5f, 5.0f}, group)));
    }

    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            sdk.Simulate(scene, kStep);
        }
    }

    float Height(PhysicsActorHandle actor) const { return sdk.GetGlobalPose(actor).position.y; }

    BulletPhysicsSDK sdk;
    PhysicsSceneHandle scene;
    ReportLog log;
};

TEST_F(BulletScenario, DroppedSphereRestsOnTheBoxWithOneStartATouchEachStepAndAnEndWithoutPoints)
{
    const PhysicsActorHandle ground = AddGround();
    const PhysicsActorHandle sphere = sdk.CreateActor(scene, Dynamic({0.0f, 5.0f, 0.0f}, {Sphere(0.5f)}));

    int firstTouchStep = -1;
    for (int step = 0; step < 150; ++step)
    {
        const size_t before = log.contacts.size();
        sdk.Simulate(scene, kStep);
        if (firstTouchStep < 0 && log.contacts.size() > before)
        {
            firstTouchStep = step;
        }
        if (firstTouchStep >= 0)
        {
            // Exactly one report per step from the first touch on.
            ASSERT_EQ(log.contacts.size(), before + 1) << "step " << step;
        }
    }
    EXPECT_NEAR(Height(sphere), 0.5f, 0.02f);
    ASSERT_GT(firstTouchStep, 0);
    ASSERT_EQ(log.contacts.size(), size_t(150 - firstTouchStep));
    EXPECT_EQ(log.contacts[0].events, kPhysicsNotifyOnStartTouch | kPhysicsNotifyOnTouch);
    for (size_t i = 1; i < log.contacts.size(); ++i)
    {
        ASSERT_EQ(log.contacts[i].events, uint32_t(kPhysicsNotifyOnTouch)) << i;
    }
    const PhysicsContactReport& resting = log.contacts.back();
    EXPECT_EQ(resting.actorA, ground);
    EXPECT_EQ(resting.actorB, sphere);
    ASSERT_FALSE(resting.points.empty());
    // From B (the sphere) towards A (the ground): down.
    EXPECT_NEAR(resting.points[0].normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(resting.points[0].point.y, 0.0f, 0.03f);
    // The force on A: the sphere's weight pressing the ground down.
    EXPECT_NEAR(resting.normalForce.y, -9.81f, 0.5f);

    log.contacts.clear();
    sdk.SetGlobalPosition(sphere, {0.0f, 5.0f, 0.0f});
    sdk.SetLinearVelocity(sphere, kZeroVector3f);
    sdk.Simulate(scene, kStep);
    ASSERT_EQ(log.contacts.size(), 1u);
    EXPECT_EQ(log.contacts[0].events, uint32_t(kPhysicsNotifyOnEndTouch));
    EXPECT_TRUE(log.contacts[0].points.empty());
    sdk.Simulate(scene, kStep);
    EXPECT_EQ(log.contacts.size(), 1u);
}

TEST_F(BulletScenario, ActorGroupPairFlagsChooseTheReports)
{
    struct Case
    {
        uint16_t bodyGroup;
        uint32_t firstEvents;
        size_t reports;
    };
    // Group 0 against the ground's group 0 hears nothing, group 1 only the
    // start (and would hear the end), group 2 every step.
    for (const Case& c : {Case{0, 0, 0}, Case{1, kPhysicsNotifyOnStartTouch, 1},
                          Case{2, kPhysicsNotifyOnStartTouch | kPhysicsNotifyOnTouch, 0}})
    {
        BulletPhysicsSDK other;
        const PhysicsSceneHandle otherScene = other.CreateScene();
        SetUpMainScene(other, otherScene);
        ReportLog heard;
        other.SetReportReceiver(otherScene, &heard);
        other.CreateActor(otherScene, Static({0.0f, -0.5f, 0.0f}, Box({5.0f, 0.5f, 5.0f})));
        other.CreateActor(otherScene, Dynamic({0.0f, 1.0f, 0.0f}, {Sphere(0.5f)}, c.bodyGroup));
        for (int i = 0; i < 60; ++i)
        {
            other.Simulate(otherScene, kStep);
        }
        if (c.firstEvents == 0)
        {
            EXPECT_TRUE(heard.contacts.empty()) << c.bodyGroup;
            continue;
        }
        ASSERT_FALSE(heard.contacts.empty()) << c.bodyGroup;
        EXPECT_EQ(heard.contacts[0].events, c.firstEvents) << c.bodyGroup;
        if (c.reports != 0)
        {
            EXPECT_EQ(heard.contacts.size(), c.reports) << c.bodyGroup;
        }
    }
}

TEST_F(BulletScenario, BodyCrossingATriggerGivesEnterStaysAndLeave)
{
    sdk.SetGravity(scene, kZeroVector3f);
    PhysicsShapeDesc zone = Box({1.0f, 1.0f, 1.0f});
    zone.flags = kPhysicsTriggerEnable;
    const PhysicsActorHandle trigger = sdk.CreateActor(scene, Static(kZeroVector3f, zone));
    const PhysicsActorHandle body = sdk.CreateActor(scene, Dynamic({-3.0f, 0.0f, 0.0f}, {Sphere(0.25f)}));
    sdk.SetLinearVelocity(body, {5.0f, 0.0f, 0.0f});
    Step(60);

    ASSERT_GE(log.triggers.size(), 3u);
    const PhysicsShapeHandle zoneShape = sdk.GetActorShapes(trigger)[0];
    const PhysicsShapeHandle bodyShape = sdk.GetActorShapes(body)[0];
    EXPECT_EQ(log.triggers.front().status, uint32_t(kPhysicsTriggerOnEnter));
    for (size_t i = 1; i + 1 < log.triggers.size(); ++i)
    {
        EXPECT_EQ(log.triggers[i].status, uint32_t(kPhysicsTriggerOnStay)) << i;
    }
    EXPECT_EQ(log.triggers.back().status, uint32_t(kPhysicsTriggerOnLeave));
    for (const HeardTrigger& heard : log.triggers)
    {
        EXPECT_EQ(heard.trigger, zoneShape);
        EXPECT_EQ(heard.other, bodyShape);
    }
    // A trigger never collides: the body went straight through.
    EXPECT_NEAR(sdk.GetLinearVelocity(body).x, 5.0f, 1e-4f);
    EXPECT_TRUE(log.contacts.empty());
}

TEST_F(BulletScenario, TriggersNeverReportAgainstTriggersOrStaticShapes)
{
    PhysicsShapeDesc zone = Box({1.0f, 1.0f, 1.0f});
    zone.flags = kPhysicsTriggerEnable;
    sdk.CreateActor(scene, Static(kZeroVector3f, zone));
    sdk.CreateActor(scene, Static({0.5f, 0.0f, 0.0f}, Box({1.0f, 1.0f, 1.0f})));
    sdk.SetGravity(scene, kZeroVector3f);
    PhysicsActorDesc movingZone = Dynamic({0.0f, 0.0f, 0.0f}, {zone});
    sdk.CreateActor(scene, movingZone);
    Step(3);
    // The moving trigger overlaps the static box (reported) and the other
    // trigger (never reported); the static trigger and box never meet.
    ASSERT_FALSE(log.triggers.empty());
    for (const HeardTrigger& heard : log.triggers)
    {
        EXPECT_EQ(sdk.GetShapeFlags(heard.other), 0u);
        EXPECT_TRUE(sdk.IsDynamic(sdk.GetShapeActor(heard.trigger)));
    }
}

TEST_F(BulletScenario, RayWithTheLargestFloatHitsTheBoxTopAtTenUnlessMaskedOrTooShort)
{
    const PhysicsActorHandle ground = AddGround(5);
    struct Case
    {
        float distance;
        uint32_t mask;
        bool hits;
    };
    for (const Case& c : {Case{kLargestFloat, kAllGroups, true}, Case{kLargestFloat, ~(1u << 5), false},
                          Case{10.5f, 1u << 5, true}, Case{9.5f, kAllGroups, false}})
    {
        PhysicsRaycastHit hit;
        hit.distance = -1.0f;
        EXPECT_EQ(sdk.RaycastClosest(scene, kDownFromTen, c.distance, c.mask, hit), c.hits) << c.distance;
        EXPECT_EQ(sdk.RaycastAny(scene, kDownFromTen, c.distance, c.mask), c.hits) << c.distance;
        if (c.hits)
        {
            EXPECT_NEAR(hit.distance, 10.0f, 1e-3f);
            EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
            EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
            EXPECT_EQ(hit.shape, sdk.GetActorShapes(ground)[0]);
        }
        else
        {
            EXPECT_EQ(hit.distance, -1.0f) << "a miss leaves the record alone";
        }
    }
}

TEST_F(BulletScenario, RaysHitSmallBoxesFromAnyHeight)
{
    for (int i = 0; i < 5; ++i)
    {
        sdk.CreateActor(scene, Static({float(i) * 2.0f, 0.0f, 0.0f}, Box({0.5f, 0.5f, 0.5f})));
    }
    for (float height : {1.0f, 10.0f, 50.0f, 333.3f, 5000.0f})
    {
        for (int i = 0; i < 5; ++i)
        {
            const Ray ray{{float(i) * 2.0f + 0.3f, height, 0.3f}, {0.0f, -1.0f, 0.0f}};
            PhysicsRaycastHit hit;
            ASSERT_TRUE(sdk.RaycastClosest(scene, ray, kLargestFloat, kAllGroups, hit)) << height << " " << i;
            EXPECT_NEAR(hit.distance, height - 0.5f, 2e-3f * std::max(1.0f, height / 100.0f)) << height;
        }
    }
}

TEST_F(BulletScenario, CollisionGroupsThreeAndThreePassThroughEachOther)
{
    struct Case
    {
        uint16_t groundGroup;
        uint16_t sphereGroup;
        bool rests;
    };
    for (const Case& c : {Case{3, 3, false}, Case{3, 0, true}, Case{0, 3, true}})
    {
        BulletPhysicsSDK other;
        const PhysicsSceneHandle otherScene = other.CreateScene();
        SetUpMainScene(other, otherScene);
        other.CreateActor(otherScene, Static({0.0f, -0.5f, 0.0f}, Box({5.0f, 0.5f, 5.0f}, c.groundGroup)));
        const PhysicsActorHandle sphere =
            other.CreateActor(otherScene, Dynamic({0.0f, 2.0f, 0.0f}, {Sphere(0.5f, c.sphereGroup)}));
        for (int i = 0; i < 100; ++i)
        {
            other.Simulate(otherScene, kStep);
        }
        const float height = other.GetGlobalPose(sphere).position.y;
        if (c.rests)
        {
            EXPECT_NEAR(height, 0.5f, 0.02f) << c.groundGroup << " " << c.sphereGroup;
        }
        else
        {
            EXPECT_LT(height, -2.0f) << c.groundGroup << " " << c.sphereGroup;
        }
    }
}

TEST_F(BulletScenario, IgnoredShapePairPassesThroughAndCanBeRestored)
{
    const PhysicsActorHandle ground = AddGround();
    const PhysicsActorHandle sphere = sdk.CreateActor(scene, Dynamic({0.0f, 2.0f, 0.0f}, {Sphere(0.5f)}));
    const PhysicsShapeHandle a = sdk.GetActorShapes(ground)[0];
    const PhysicsShapeHandle b = sdk.GetActorShapes(sphere)[0];
    sdk.SetShapePairFlags(a, b, kPhysicsIgnorePair);
    EXPECT_EQ(sdk.GetShapePairFlags(b, a), kPhysicsIgnorePair);
    Step(40);
    EXPECT_LT(Height(sphere), -0.5f);

    sdk.SetShapePairFlags(a, b, 0);
    sdk.SetGlobalPosition(sphere, {0.0f, 2.0f, 0.0f});
    sdk.SetLinearVelocity(sphere, kZeroVector3f);
    Step(100);
    EXPECT_NEAR(Height(sphere), 0.5f, 0.02f);
}

// A bar of two boxes resting on the ground with a ball on its right end, and
// a ball on the ground made before the bar: each step gives one report per
// touching pair in the order of the handles, and the bar's report on the
// ground carries the points of both its ends, each end's points together.
TEST_F(BulletScenario, RestingPairsReportOnceEachInHandleOrderWithEveryChildsPoints)
{
    const PhysicsActorHandle ground = AddGround();
    const PhysicsActorHandle ball = sdk.CreateActor(scene, Dynamic({-3.0f, 0.5f, 0.0f}, {Sphere(0.5f)}));
    PhysicsShapeDesc left = Box({0.25f, 0.25f, 0.25f});
    PhysicsShapeDesc right = Box({0.25f, 0.25f, 0.25f});
    left.localPose.position = {-1.0f, 0.0f, 0.0f};
    right.localPose.position = {1.0f, 0.0f, 0.0f};
    const PhysicsActorHandle bar = sdk.CreateActor(scene, Dynamic({1.0f, 0.25f, 0.0f}, {left, right}));
    const PhysicsActorHandle topBall = sdk.CreateActor(scene, Dynamic({2.0f, 0.75f, 0.0f}, {Sphere(0.25f)}));
    Step(30);
    const std::vector<PhysicsShapeHandle> barShapes = sdk.GetActorShapes(bar);
    for (int step = 0; step < 5; ++step)
    {
        log.contacts.clear();
        Step(1);
        std::vector<std::pair<PhysicsActorHandle, PhysicsActorHandle>> pairs;
        for (const PhysicsContactReport& report : log.contacts)
        {
            pairs.push_back({report.actorA, report.actorB});
        }
        const std::vector<std::pair<PhysicsActorHandle, PhysicsActorHandle>> expected = {
            {ground, ball}, {ground, bar}, {bar, topBall}};
        ASSERT_EQ(pairs, expected) << "step " << step;
        const PhysicsContactReport& barOnGround = log.contacts[1];
        std::vector<PhysicsShapeHandle> runs;
        for (const PhysicsContactPoint& point : barOnGround.points)
        {
            EXPECT_NEAR(point.normal.y, -1.0f, 1e-3f) << "step " << step;
            if (runs.empty() || runs.back() != point.shapeB)
            {
                runs.push_back(point.shapeB);
            }
        }
        std::sort(runs.begin(), runs.end());
        EXPECT_EQ(runs, barShapes) << "step " << step;
        ASSERT_FALSE(log.contacts[2].points.empty());
        EXPECT_EQ(log.contacts[2].points[0].shapeA, barShapes[1]) << "step " << step;
    }
}

// What a receiver given to the scene at step `listenFrom` hears from step
// `keepFrom` on, with each body's pose after each of those steps.
std::vector<uint32_t> HeardFrom(int listenFrom, int keepFrom)
{
    BulletPhysicsSDK sdk;
    const PhysicsSceneHandle scene = sdk.CreateScene();
    PhysicsSceneFixture::SetUpMainScene(sdk, scene);
    sdk.CreateActor(scene,
                    PhysicsSceneFixture::Static({0.0f, -0.5f, 0.0f}, PhysicsSceneFixture::Box({5.0f, 0.5f, 5.0f})));
    PhysicsShapeDesc sensor = PhysicsSceneFixture::Box({0.5f, 0.5f, 0.5f});
    sensor.flags = kPhysicsTriggerEnable;
    sdk.CreateActor(scene, PhysicsSceneFixture::Static({0.0f, 1.0f, 0.0f}, sensor));
    PhysicsShapeDesc left = PhysicsSceneFixture::Box({0.25f, 0.25f, 0.25f});
    PhysicsShapeDesc right = left;
    left.localPose.position = {-0.5f, 0.0f, 0.0f};
    right.localPose.position = {0.5f, 0.0f, 0.0f};
    // Bodies that land before and after the receiver comes, one of them
    // through the trigger, and a compound resting from the start.
    const std::vector<PhysicsActorHandle> bodies = {
        sdk.CreateActor(scene, PhysicsSceneFixture::Dynamic({-2.0f, 0.3f, 0.0f}, {left, right})),
        sdk.CreateActor(scene, PhysicsSceneFixture::Dynamic({0.0f, 2.5f, 0.0f}, {PhysicsSceneFixture::Sphere(0.25f)})),
        sdk.CreateActor(
            scene, PhysicsSceneFixture::Dynamic({2.0f, 4.0f, 0.0f}, {PhysicsSceneFixture::Box({0.3f, 0.3f, 0.3f})})),
        sdk.CreateActor(
            scene, PhysicsSceneFixture::Dynamic({2.0f, 0.3f, 2.0f}, {PhysicsSceneFixture::Box({0.3f, 0.3f, 0.3f})}))};
    BitTrace trace;
    size_t kept = 0;
    for (int step = 0; step < 60; ++step)
    {
        if (step == listenFrom)
        {
            sdk.SetReportReceiver(scene, &trace);
        }
        if (step == keepFrom)
        {
            kept = trace.bits.size();
        }
        sdk.Simulate(scene, kStep);
        for (const PhysicsActorHandle body : bodies)
        {
            trace.Add(sdk.GetGlobalPose(body));
        }
    }
    EXPECT_GT(trace.contacts, 0u);
    return std::vector<uint32_t>(trace.bits.begin() + std::ptrdiff_t(kept), trace.bits.end());
}

// A scene keeps what touched while no one listens: a receiver given to it
// mid-level hears what one there from the start hears from then on, pairs
// already touching as touches rather than starts, triggers already entered
// as stays.
TEST(BulletReports, ReceiverGivenMidLevelHearsWhatOneThereFromTheStartHears)
{
    for (const int listenFrom : {1, 15, 30, 45})
    {
        EXPECT_EQ(HeardFrom(listenFrom, listenFrom), HeardFrom(0, listenFrom)) << "from step " << listenFrom;
    }
}

// A scene that keeps changing while it runs: bodies of one shape and
// compounds falling into a heap, shapes added to and taken from compounds,
// a child turned into a trigger and back, and bodies released with others
// made in their place. What its receiver hears and every body's pose after
// every step.
std::vector<uint32_t> ChangingSceneTrace(BulletPhysicsSDK& sdk)
{
    const PhysicsSceneHandle scene = sdk.CreateScene();
    PhysicsSceneFixture::SetUpMainScene(sdk, scene);
    BitTrace trace;
    sdk.SetReportReceiver(scene, &trace);
    sdk.CreateActor(scene,
                    PhysicsSceneFixture::Static({0.0f, -0.5f, 0.0f}, PhysicsSceneFixture::Box({8.0f, 0.5f, 8.0f})));
    const auto makeBody = [&](int index)
    {
        const Vector3f position{float(index % 6) * 0.7f - 1.75f, 0.5f + float(index / 36) * 0.8f,
                                float((index / 6) % 6) * 0.7f - 1.75f};
        std::vector<PhysicsShapeDesc> shapes = {PhysicsSceneFixture::Box({0.25f, 0.25f, 0.25f})};
        if (index % 4 == 0)
        {
            PhysicsShapeDesc knob = PhysicsSceneFixture::Sphere(0.15f);
            knob.localPose.position = {0.3f, 0.0f, 0.0f};
            shapes.push_back(knob);
        }
        if (index % 7 == 0)
        {
            PhysicsShapeDesc zone = PhysicsSceneFixture::Sphere(0.5f);
            zone.flags = kPhysicsTriggerEnable;
            shapes.push_back(zone);
        }
        return sdk.CreateActor(scene, PhysicsSceneFixture::Dynamic(position, shapes, uint16_t(index % 3)));
    };
    std::vector<PhysicsActorHandle> bodies;
    for (int i = 0; i < 90; ++i)
    {
        bodies.push_back(makeBody(i));
    }
    PhysicsShapeDesc added = PhysicsSceneFixture::Box({0.1f, 0.1f, 0.1f});
    added.localPose.position = {0.0f, 0.3f, 0.0f};
    for (int step = 0; step < 120; ++step)
    {
        const size_t picked = size_t(step * 17) % bodies.size();
        if (step % 9 == 4)
        {
            sdk.ReleaseActor(bodies[picked]);
            bodies[picked] = makeBody(int(picked));
        }
        if (step % 7 == 2)
        {
            const std::vector<PhysicsShapeHandle> shapes = sdk.GetActorShapes(bodies[picked]);
            if (shapes.size() > 1)
            {
                sdk.ReleaseShape(shapes.back());
            }
            else
            {
                sdk.CreateShape(bodies[picked], added);
            }
        }
        if (step % 11 == 6)
        {
            const PhysicsShapeHandle first = sdk.GetActorShapes(bodies[picked]).front();
            sdk.SetShapeFlag(first, kPhysicsTriggerEnable, (sdk.GetShapeFlags(first) & kPhysicsTriggerEnable) == 0);
        }
        sdk.Simulate(scene, kStep);
        for (const PhysicsActorHandle body : bodies)
        {
            trace.Add(sdk.GetGlobalPose(body));
        }
    }
    EXPECT_GT(trace.contacts, 0u);
    sdk.SetReportReceiver(scene, nullptr);
    return trace.bits;
}

// Nothing the layer gives depends on where its records and Bullet's objects
// lie: a scene made while hundreds of actors lie released, its records and
// bodies taking their memory in an order of addresses of its own, steps and
// reports bit for bit as one made from fresh memory.
TEST(BulletRecords, ChangingSceneRunsTheSameOnReusedMemoryAsOnFresh)
{
    BulletPhysicsSDK fresh;
    BulletPhysicsSDK reused;
    // Both make the same crowd of bodies with a trigger each; one releases
    // every other actor of it, so the changing scene's allocations find
    // those holes first.
    std::vector<PhysicsActorHandle> crowds[2];
    BulletPhysicsSDK* sdks[2] = {&fresh, &reused};
    for (int which = 0; which < 2; ++which)
    {
        BulletPhysicsSDK& sdk = *sdks[which];
        const PhysicsSceneHandle crowdScene = sdk.CreateScene();
        for (int i = 0; i < 600; ++i)
        {
            PhysicsShapeDesc zone = PhysicsSceneFixture::Sphere(1.0f);
            zone.flags = kPhysicsTriggerEnable;
            crowds[which].push_back(
                sdk.CreateActor(crowdScene, PhysicsSceneFixture::Dynamic({float(i) * 3.0f, 0.0f, 0.0f},
                                                                         {PhysicsSceneFixture::Sphere(0.5f), zone})));
        }
    }
    for (size_t i = 0; i < crowds[1].size(); i += 2)
    {
        reused.ReleaseActor(crowds[1][i]);
    }
    const std::vector<uint32_t> freshTrace = ChangingSceneTrace(fresh);
    EXPECT_EQ(ChangingSceneTrace(reused), freshTrace);
}

// A body's triggers are collision objects of their own, which each step
// moves with the body: so is one however it came, and whatever happened to
// the body's other shapes.
TEST_F(BulletScenario, TriggerOfAFallingBodyFollowsItHoweverItCame)
{
    const PhysicsActorHandle ground = AddGround();
    const PhysicsShapeHandle groundShape = sdk.GetActorShapes(ground)[0];
    PhysicsShapeDesc zone = Sphere(0.5f);
    zone.flags = kPhysicsTriggerEnable;
    struct Case
    {
        const char* name;
        std::vector<PhysicsShapeDesc> shapes;
        // Made on the falling body after a few steps; answers the trigger.
        std::function<PhysicsShapeHandle(PhysicsActorHandle)> change;
    };
    const Case cases[] = {
        {"made with the body",
         {Box({0.25f, 0.25f, 0.25f}), zone},
         [&](PhysicsActorHandle body) { return sdk.GetActorShapes(body)[1]; }},
        {"added to it",
         {Box({0.25f, 0.25f, 0.25f})},
         [&](PhysicsActorHandle body) { return sdk.CreateShape(body, zone); }},
        {"a solid child flagged",
         {Box({0.25f, 0.25f, 0.25f}), Sphere(0.5f)},
         [&](PhysicsActorHandle body)
         {
             const PhysicsShapeHandle child = sdk.GetActorShapes(body)[1];
             sdk.SetShapeFlag(child, kPhysicsTriggerEnable, true);
             return child;
         }},
        {"the other of two released",
         {Box({0.25f, 0.25f, 0.25f}), zone, zone},
         [&](PhysicsActorHandle body)
         {
             sdk.ReleaseShape(sdk.GetActorShapes(body)[1]);
             return sdk.GetActorShapes(body)[1];
         }},
        {"one flagged back solid",
         {Box({0.25f, 0.25f, 0.25f}), Sphere(0.2f), zone},
         [&](PhysicsActorHandle body)
         {
             const std::vector<PhysicsShapeHandle> shapes = sdk.GetActorShapes(body);
             sdk.SetShapeFlag(shapes[1], kPhysicsTriggerEnable, true);
             sdk.SetShapeFlag(shapes[1], kPhysicsTriggerEnable, false);
             return shapes[2];
         }},
    };
    for (const Case& c : cases)
    {
        const PhysicsActorHandle body = sdk.CreateActor(scene, Dynamic({0.0f, 3.0f, 0.0f}, c.shapes));
        Step(5);
        const PhysicsShapeHandle trigger = c.change(body);
        log.triggers.clear();
        Step(60);
        EXPECT_NEAR(Height(body), 0.25f, 0.02f) << c.name;
        const bool metGround = std::any_of(log.triggers.begin(), log.triggers.end(),
                                           [&](const HeardTrigger& heard)
                                           { return heard.trigger == trigger && heard.other == groundShape; });
        EXPECT_TRUE(metGround) << c.name;
        sdk.ReleaseActor(body);
    }
}

TEST_F(BulletScenario, ChangedShapeGroupTakesEffectOnAPairAlreadyTouching)
{
    const PhysicsActorHandle ground = AddGround(3);
    const PhysicsActorHandle sphere = sdk.CreateActor(scene, Dynamic({0.0f, 0.5f, 0.0f}, {Sphere(0.5f)}));
    Step(20);
    EXPECT_NEAR(Height(sphere), 0.5f, 0.02f);
    sdk.SetShapeGroup(sdk.GetActorShapes(sphere)[0], 3);
    Step(40);
    EXPECT_LT(Height(sphere), -0.5f);
    (void)ground;
}

TEST_F(BulletScenario, TriggerChildOfACompoundReportsAloneAndLeavesTheBodyUntouched)
{
    sdk.SetGravity(scene, kZeroVector3f);
    PhysicsShapeDesc solid = Sphere(0.25f);
    PhysicsShapeDesc zone = Box({1.0f, 1.0f, 1.0f});
    zone.flags = kPhysicsTriggerEnable;
    zone.localPose.position = {3.0f, 0.0f, 0.0f};
    const PhysicsActorHandle body = sdk.CreateActor(scene, Dynamic(kZeroVector3f, {solid, zone}));
    // Overlaps the trigger child only.
    const PhysicsActorHandle post = sdk.CreateActor(scene, Static({3.0f, 0.0f, 0.0f}, Sphere(0.5f)));
    Step(5);

    const std::vector<PhysicsShapeHandle> shapes = sdk.GetActorShapes(body);
    ASSERT_EQ(log.triggers.size(), 5u);
    EXPECT_EQ(log.triggers[0].status, uint32_t(kPhysicsTriggerOnEnter));
    for (const HeardTrigger& heard : log.triggers)
    {
        EXPECT_EQ(heard.trigger, shapes[1]);
        EXPECT_EQ(heard.other, sdk.GetActorShapes(post)[0]);
    }
    EXPECT_TRUE(log.contacts.empty());
    EXPECT_EQ(sdk.GetGlobalPose(body).position, kZeroVector3f);
    // The trigger adds no mass: the centre of mass stays in the solid child.
    EXPECT_EQ(sdk.GetCenterOfMassLocalPose(body).position, kZeroVector3f);
}

TEST_F(BulletScenario, DampingDividesVelocityByOnePlusDampingTimesStep)
{
    sdk.SetGravity(scene, kZeroVector3f);
    const PhysicsActorHandle body = sdk.CreateActor(scene, Dynamic(kZeroVector3f, {Sphere(0.5f)}));
    sdk.SetLinearDamping(body, 5.0f);
    sdk.SetAngularDamping(body, 5.0f);
    sdk.SetLinearVelocity(body, {10.0f, 0.0f, 0.0f});
    sdk.SetAngularVelocity(body, {0.0f, 2.0f, 0.0f});
    float expectedLinear = 10.0f;
    float expectedAngular = 2.0f;
    for (int step = 0; step < 10; ++step)
    {
        sdk.Simulate(scene, kStep);
        expectedLinear /= 1.0f + 5.0f * kStep;
        expectedAngular /= 1.0f + 5.0f * kStep;
        ASSERT_NEAR(sdk.GetLinearVelocity(body).x, expectedLinear, 1e-4f) << step;
        ASSERT_NEAR(sdk.GetAngularVelocity(body).y, expectedAngular, 1e-4f) << step;
    }
    // Still moving: a coefficient above 1 does not stop a body.
    EXPECT_GT(sdk.GetGlobalPose(body).position.x, 1.0f);
}

TEST_F(BulletScenario, MaxAngularVelocityClampsTheSpin)
{
    sdk.SetGravity(scene, kZeroVector3f);
    const PhysicsActorHandle body = sdk.CreateActor(scene, Dynamic(kZeroVector3f, {Sphere(0.5f)}));
    sdk.SetAngularDamping(body, 0.0f);
    sdk.SetMaxAngularVelocity(body, 3.0f);
    sdk.SetAngularVelocity(body, {0.0f, 50.0f, 0.0f});
    sdk.Simulate(scene, kStep);
    EXPECT_NEAR(sdk.GetAngularVelocity(body).y, 3.0f, 1e-4f);
}

TEST_F(BulletScenario, NonFiniteArgumentsAreRefusedWithALogLineAndNothingChanges)
{
    const PhysicsActorHandle body = sdk.CreateActor(scene, Dynamic({1.0f, 2.0f, 3.0f}, {Box({0.5f, 0.5f, 0.5f})}));
    const PhysicsShapeHandle box = sdk.GetActorShapes(body)[0];
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"SetGlobalPose",
         [&] {
             sdk.SetGlobalPose(body, {{nan, 0.0f, 0.0f}, kIdentityQuaternionf});
         }},
        {"SetGlobalPose",
         [&] {
             sdk.SetGlobalPose(body, {kZeroVector3f, {0.0f, nan, 0.0f, 1.0f}});
         }},
        {"SetGlobalPosition",
         [&] {
             sdk.SetGlobalPosition(body, {0.0f, inf, 0.0f});
         }},
        {"SetMass", [&] { sdk.SetMass(body, nan); }},
        {"AddForce",
         [&] {
             sdk.AddForce(body, {0.0f, 0.0f, nan}, PhysicsForceMode::Impulse, true);
         }},
        {"AddForceAtPosition",
         [&] {
             sdk.AddForceAtPosition(body, {1.0f, 0.0f, 0.0f}, {inf, 0.0f, 0.0f}, PhysicsForceMode::Force, true);
         }},
        {"SetLinearVelocity",
         [&] {
             sdk.SetLinearVelocity(body, {nan, nan, nan});
         }},
        {"SetBoxDimensions",
         [&] {
             sdk.SetBoxDimensions(box, {1.0f, nan, 1.0f});
         }},
        {"SetShapeLocalPose",
         [&] {
             sdk.SetShapeLocalPose(box, {{0.0f, 0.0f, inf}, kIdentityQuaternionf});
         }},
        {"Simulate", [&] { sdk.Simulate(scene, nan); }},
    };
    for (const Case& c : cases)
    {
        const PhysicsPose pose = sdk.GetGlobalPose(body);
        const PhysicsBounds bounds = sdk.GetShapeWorldBounds(box);
        LogCapture capture;
        c.call();
        EXPECT_TRUE(capture.Contains(std::string(c.what) + ": Invalid parameter because it was infinity or nan."))
            << c.what << ": " << capture.GetText();
        EXPECT_EQ(sdk.GetGlobalPose(body), pose) << c.what;
        EXPECT_EQ(sdk.GetLinearVelocity(body), kZeroVector3f) << c.what;
        EXPECT_EQ(sdk.GetMass(body), 1.0f) << c.what;
        EXPECT_EQ(sdk.GetShapeWorldBounds(box).max, bounds.max) << c.what;
    }

    LogCapture capture;
    EXPECT_FALSE(sdk.CreateActor(scene, Dynamic({nan, 0.0f, 0.0f}, {Sphere(0.5f)})).IsValid());
    EXPECT_FALSE(sdk.CreateShape(body, Sphere(inf)).IsValid());
    EXPECT_EQ(sdk.GetActorCount(scene), 1u);
    EXPECT_EQ(sdk.GetActorShapes(body).size(), 1u);
    // The body still falls normally: nothing non-finite reached Bullet.
    sdk.Simulate(scene, kStep);
    EXPECT_LT(sdk.GetGlobalPose(body).position.y, 2.0f);
}

TEST_F(BulletScenario, StaleHandlesAreRefusedWithALogLine)
{
    const PhysicsActorHandle body = sdk.CreateActor(scene, Dynamic(kZeroVector3f, {Sphere(0.5f)}));
    const PhysicsShapeHandle shape = sdk.GetActorShapes(body)[0];
    sdk.ReleaseActor(body);
    LogCapture capture;
    EXPECT_EQ(sdk.GetGlobalPose(body), kIdentityPhysicsPose);
    EXPECT_FALSE(sdk.GetShapeActor(shape).IsValid());
    EXPECT_TRUE(capture.Contains("GetGlobalPose: the physics actor"));
    EXPECT_TRUE(capture.Contains("GetShapeActor: the physics shape"));
    EXPECT_EQ(sdk.GetActorCount(scene), 0u);
}
// One letter per contact report of the scene: S a start, T a touch, E an
// end; a run of touches reads as one T.
std::string ContactStory(const ReportLog& log)
{
    std::string story;
    for (const PhysicsContactReport& report : log.contacts)
    {
        const char letter = (report.events & kPhysicsNotifyOnStartTouch) != 0 ? 'S'
                            : (report.events & kPhysicsNotifyOnTouch) != 0    ? 'T'
                                                                              : 'E';
        if (letter != 'T' || story.empty() || story.back() != 'T')
        {
            story += letter;
        }
    }
    return story;
}

std::string TriggerStory(const ReportLog& log)
{
    std::string story;
    for (const HeardTrigger& heard : log.triggers)
    {
        const char letter = heard.status == kPhysicsTriggerOnEnter  ? 'N'
                            : heard.status == kPhysicsTriggerOnStay ? 'Y'
                                                                    : 'L';
        if (letter != 'Y' || story.empty() || story.back() != 'Y')
        {
            story += letter;
        }
    }
    return story;
}

// A pair's reports follow what happens to it from step to step: lifted off,
// dropped back, an unrelated pair ignored and a group pair switched off and
// on while it rests.
TEST_F(BulletScenario, PairThatStopsAndRestartsTouchingReportsEachChangeOnce)
{
    const PhysicsActorHandle ground = AddGround();
    const PhysicsActorHandle sphere = sdk.CreateActor(scene, Dynamic({0.0f, 1.0f, 0.0f}, {Sphere(0.5f)}));
    const PhysicsActorHandle far = sdk.CreateActor(scene, Dynamic({20.0f, 1.0f, 0.0f}, {Sphere(0.5f, 1)}));
    const PhysicsShapeHandle groundShape = sdk.GetActorShapes(ground)[0];
    const PhysicsShapeHandle sphereShape = sdk.GetActorShapes(sphere)[0];
    const PhysicsShapeHandle farShape = sdk.GetActorShapes(far)[0];
    const auto lift = [&]
    {
        sdk.SetGlobalPosition(sphere, {0.0f, 3.0f, 0.0f});
        sdk.SetLinearVelocity(sphere, kZeroVector3f);
    };
    struct Phase
    {
        const char* name;
        std::function<void()> change;
        int steps;
        const char* story;
    };
    const Phase phases[] = {
        {"settles", [] {}, 60, "ST"},
        {"lifted off", lift, 1, "E"},
        {"falls back", [] {}, 60, "ST"},
        {"another pair ignored", [&] { sdk.SetShapePairFlags(groundShape, farShape, kPhysicsIgnorePair); }, 5, "T"},
        {"that pair restored", [&] { sdk.SetShapePairFlags(groundShape, farShape, 0); }, 5, "T"},
        {"its groups stop colliding", [&] { sdk.SetGroupCollisionFlag(scene, 0, 0, false); }, 5, "E"},
        {"they collide again, it is lifted and lands",
         [&]
         {
             sdk.SetGroupCollisionFlag(scene, 0, 0, true);
             lift();
         },
         60, "ST"},
        {"this pair ignored", [&] { sdk.SetShapePairFlags(groundShape, sphereShape, kPhysicsIgnorePair); }, 5, "E"},
    };
    for (const Phase& phase : phases)
    {
        log.contacts.clear();
        phase.change();
        Step(phase.steps);
        EXPECT_EQ(ContactStory(log), phase.story) << phase.name;
        for (const PhysicsContactReport& report : log.contacts)
        {
            EXPECT_EQ(report.actorA, ground) << phase.name;
            EXPECT_EQ(report.actorB, sphere) << phase.name;
        }
    }
}

// The trigger pass keeps the step before's pairs: a body that goes through a
// trigger and back enters and leaves twice, and one released inside it
// leaves no report behind.
TEST_F(BulletScenario, TriggerPairsEnterAndLeaveAgainAndForgetAReleasedBody)
{
    sdk.SetGravity(scene, kZeroVector3f);
    PhysicsShapeDesc zone = Box({1.0f, 1.0f, 1.0f});
    zone.flags = kPhysicsTriggerEnable;
    sdk.CreateActor(scene, Static(kZeroVector3f, zone));
    const PhysicsActorHandle body = sdk.CreateActor(scene, Dynamic({-3.0f, 0.0f, 0.0f}, {Sphere(0.25f)}));
    sdk.SetLinearVelocity(body, {5.0f, 0.0f, 0.0f});
    Step(60);
    sdk.SetLinearVelocity(body, {-5.0f, 0.0f, 0.0f});
    Step(60);
    EXPECT_EQ(TriggerStory(log), "NYLNYL");

    log.triggers.clear();
    sdk.SetGlobalPosition(body, kZeroVector3f);
    sdk.SetLinearVelocity(body, kZeroVector3f);
    Step(3);
    EXPECT_EQ(TriggerStory(log), "NY");
    log.triggers.clear();
    sdk.ReleaseActor(body);
    Step(3);
    EXPECT_EQ(TriggerStory(log), "");
}

// A trigger pair follows the overlap of its shapes as each step begins: a
// body crossing straight through leaves in the first step that begins clear
// of the trigger and hears no stay once clear, however many pairs the
// broadphase keeps elsewhere (it lets go of pairs a few at a time).
TEST_F(BulletScenario, BodyCrossingATriggerLeavesInTheFirstStepThatBeginsClearOfIt)
{
    constexpr float kHalfSize = 1.0f;
    constexpr float kRadius = 0.5f;
    for (const int farCrates : {0, 400})
    {
        BulletPhysicsSDK world;
        const PhysicsSceneHandle crossing = world.CreateScene();
        SetUpMainScene(world, crossing);
        world.SetGravity(crossing, kZeroVector3f);
        ReportLog heard;
        world.SetReportReceiver(crossing, &heard);
        // Crates asleep on a floor far away, each a pair of the broadphase.
        world.CreateActor(crossing, Static({100.0f, -0.5f, 0.0f}, Box({25.0f, 0.5f, 25.0f})));
        for (int i = 0; i < farCrates; ++i)
        {
            const Vector3f place{80.0f + 2.0f * float(i % 20), 0.25f, -20.0f + 2.0f * float(i / 20)};
            world.PutToSleep(world.CreateActor(crossing, Dynamic(place, {Box({0.25f, 0.25f, 0.25f})})));
        }
        PhysicsShapeDesc zone = Box({kHalfSize, kHalfSize, kHalfSize});
        zone.flags = kPhysicsTriggerEnable;
        world.CreateActor(crossing, Static(kZeroVector3f, zone));
        const PhysicsActorHandle body = world.CreateActor(crossing, Dynamic(kZeroVector3f, {Sphere(kRadius)}));
        for (const float speed : {5.0f, 20.0f})
        {
            const std::string name =
                testing::PrintToString(speed) + " m/s beside " + std::to_string(farCrates) + " crates";
            // Every step begins 0.05 m or more from touching, so the shapes'
            // overlap is plain whatever Bullet keeps of shapes near contact.
            world.SetGlobalPosition(body, {-3.05f, 0.0f, 0.0f});
            world.SetLinearVelocity(body, {speed, 0.0f, 0.0f});
            std::string expected;
            std::string story;
            bool wasInside = false;
            while (world.GetGlobalPose(body).position.x < 3.0f)
            {
                const bool inside = std::abs(world.GetGlobalPose(body).position.x) < kHalfSize + kRadius;
                expected += inside ? (wasInside ? 'Y' : 'N') : (wasInside ? 'L' : '.');
                wasInside = inside;
                heard.triggers.clear();
                world.Simulate(crossing, kStep);
                ASSERT_LE(heard.triggers.size(), 1u) << name;
                story += heard.triggers.empty() ? '.' : TriggerStory(heard)[0];
            }
            EXPECT_EQ(story, expected) << name;
        }
    }
}

// Where the top of a perfectly aligned stack of 1 m boxes on a floor is
// after ten seconds in steps of 0.02 s, built in Bullet used directly with
// the given iteration count and Bullet's own settings otherwise.
float TopOfRawBulletStack(int boxes, int iterations)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
    world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    world.getSolverInfo().m_numIterations = iterations;
    btBoxShape floorShape(btVector3(10.0f, 0.5f, 10.0f));
    btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = -1; i < boxes; ++i)
    {
        const float mass = i < 0 ? 0.0f : 1.0f;
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass > 0.0f)
        {
            boxShape.calculateLocalInertia(mass, inertia);
        }
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, i < 0 ? &floorShape : &boxShape, inertia);
        info.m_startWorldTransform.setOrigin(btVector3(0.0f, 0.5f + float(i), 0.0f));
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    for (int step = 0; step < 500; ++step)
    {
        world.stepSimulation(kStep, 0, kStep);
    }
    const float top = bodies.back()->getWorldTransform().getOrigin().y();
    for (const auto& body : bodies)
    {
        world.removeRigidBody(body.get());
    }
    return top;
}

// The same stack on the layer, set up as the physics components set up a
// level: their iteration count, default material, drag and sleep speeds.
float TopOfLayerStack(int boxes, int iterations)
{
    BulletPhysicsSDK world;
    const PhysicsSceneHandle scene = world.CreateScene();
    PhysicsSceneFixture::SetUpMainScene(world, scene);
    PhysicsMaterialDesc material;
    material.dynamicFriction = 0.6f;
    material.staticFriction = 0.6f;
    world.SetMaterial(scene, 0, material);
    world.CreateActor(scene,
                      PhysicsSceneFixture::Static({0.0f, -0.5f, 0.0f}, PhysicsSceneFixture::Box({10.0f, 0.5f, 10.0f})));
    PhysicsActorHandle top;
    for (int i = 0; i < boxes; ++i)
    {
        PhysicsActorDesc box =
            PhysicsSceneFixture::Dynamic({0.0f, 0.5f + float(i), 0.0f}, {PhysicsSceneFixture::Box({0.5f, 0.5f, 0.5f})});
        box.body.solverIterationCount = uint32_t(iterations);
        box.body.angularDamping = 0.05f;
        top = world.CreateActor(scene, box);
    }
    for (int step = 0; step < 500; ++step)
    {
        world.Simulate(scene, kStep);
    }
    return world.GetGlobalPose(top).position.y;
}

// A crate tower stands by itself: on the layer, a stack stands (its top has
// not come down) wherever Bullet's own stands, in particular ten boxes at the
// components' default of six iterations.
TEST(BulletStacks, StandWhereverTheSameStackInBulletUsedDirectlyStands)
{
    struct Case
    {
        int boxes;
        int iterations;
    };
    for (const Case c : {Case{5, 6}, Case{7, 6}, Case{10, 6}, Case{10, 4}, Case{10, 30}})
    {
        const std::string name = std::to_string(c.boxes) + " boxes, " + std::to_string(c.iterations) + " iterations";
        const float start = float(c.boxes) - 0.5f;
        ASSERT_NEAR(TopOfRawBulletStack(c.boxes, c.iterations), start, 0.1f) << name;
        EXPECT_NEAR(TopOfLayerStack(c.boxes, c.iterations), start, 0.1f) << name;
    }
}

// The passes every step makes over the bodies keep up with bodies made and
// released between steps: each body still present is damped and clamped,
// and a released one is never reached again.
TEST_F(BulletScenario, BodiesMadeAndReleasedBetweenStepsAreDampedAndClampedWhileTheyExist)
{
    sdk.SetGravity(scene, kZeroVector3f);
    sdk.CreateActor(scene, Static({0.0f, -50.0f, 0.0f}, Box({1.0f, 1.0f, 1.0f})));
    const auto makeBody = [&](float z)
    {
        const PhysicsActorHandle body = sdk.CreateActor(scene, Dynamic({0.0f, 0.0f, z}, {Sphere(0.5f)}));
        sdk.SetLinearDamping(body, 5.0f);
        sdk.SetAngularDamping(body, 0.0f);
        sdk.SetMaxAngularVelocity(body, 3.0f);
        sdk.SetLinearVelocity(body, {10.0f, 0.0f, 0.0f});
        sdk.SetAngularVelocity(body, {0.0f, 50.0f, 0.0f});
        return body;
    };
    struct Tracked
    {
        PhysicsActorHandle body;
        float expectedSpeed;
    };
    std::vector<Tracked> bodies;
    const auto stepAll = [&]
    {
        sdk.Simulate(scene, kStep);
        for (Tracked& tracked : bodies)
        {
            tracked.expectedSpeed /= 1.0f + 5.0f * kStep;
        }
    };
    for (float z : {0.0f, 5.0f, 10.0f})
    {
        bodies.push_back({makeBody(z), 10.0f});
    }
    stepAll();
    // The first and the middle go; one comes after them.
    sdk.ReleaseActor(bodies[1].body);
    sdk.ReleaseActor(bodies[0].body);
    bodies.erase(bodies.begin(), bodies.begin() + 2);
    bodies.push_back({makeBody(15.0f), 10.0f});
    for (int step = 0; step < 3; ++step)
    {
        stepAll();
    }
    for (const Tracked& tracked : bodies)
    {
        EXPECT_NEAR(sdk.GetLinearVelocity(tracked.body).x, tracked.expectedSpeed, 1e-4f) << tracked.body.id;
        EXPECT_NEAR(sdk.GetAngularVelocity(tracked.body).y, 3.0f, 1e-4f) << tracked.body.id;
    }
    EXPECT_EQ(sdk.GetActorCount(scene), 3u);
}

// The one-look-up answers the fixed step asks for give what the calls they
// stand for give, and refuse what those refuse without touching the pose.
TEST_F(BulletScenario, AwakePoseAndContactSideAgreeWithTheLongerCalls)
{
    int first = 0;
    int second = 0;
    int owner = 0;
    PhysicsShapeDesc firstShape = Sphere(0.5f);
    firstShape.userData = &first;
    PhysicsShapeDesc secondShape = Box({0.2f, 0.2f, 0.2f});
    secondShape.userData = &second;
    secondShape.localPose.position = {0.0f, 1.0f, 0.0f};
    PhysicsActorDesc twoShapesDesc = Dynamic({1.0f, 2.0f, 3.0f}, {firstShape, secondShape});
    twoShapesDesc.userData = &owner;
    const PhysicsActorHandle twoShapes = sdk.CreateActor(scene, twoShapesDesc);
    const PhysicsActorHandle lostFirst = sdk.CreateActor(scene, Dynamic({4.0f, 2.0f, 3.0f}, {firstShape, secondShape}));
    sdk.ReleaseShape(sdk.GetActorShapes(lostFirst)[0]);
    const PhysicsActorHandle noShapes = sdk.CreateActor(scene, Dynamic({7.0f, 2.0f, 3.0f}, {}));
    const PhysicsActorHandle sleeping = sdk.CreateActor(scene, Dynamic({9.0f, 2.0f, 3.0f}, {secondShape}));
    sdk.PutToSleep(sleeping);
    const PhysicsActorHandle ground = sdk.CreateActor(scene, Static({0.0f, -5.0f, 0.0f}, firstShape));
    const PhysicsActorHandle released = sdk.CreateActor(scene, Dynamic({0.0f, 9.0f, 0.0f}, {firstShape}));
    sdk.ReleaseActor(released);

    struct Case
    {
        const char* name;
        PhysicsActorHandle actor;
        bool awake;
        void* firstUserData;
        const char* refusal;
    };
    const Case cases[] = {
        {"two shapes", twoShapes, true, &first, nullptr},
        {"first shape released", lostFirst, true, &second, nullptr},
        {"no shapes", noShapes, true, nullptr, nullptr},
        {"asleep", sleeping, false, &second, nullptr},
        {"static", ground, false, &first, "GetAwakePose: the physics actor"},
        {"released", released, false, nullptr, "GetContactSide: the physics actor"},
    };
    const PhysicsPose untouched{{-1.0f, -2.0f, -3.0f}, kIdentityQuaternionf};
    for (const Case& c : cases)
    {
        LogCapture capture;
        PhysicsPose pose = untouched;
        EXPECT_EQ(sdk.GetAwakePose(c.actor, pose), c.awake) << c.name;
        EXPECT_EQ(pose, c.awake ? sdk.GetGlobalPose(c.actor) : untouched) << c.name;
        const PhysicsContactSide side = sdk.GetContactSide(c.actor);
        EXPECT_EQ(side.firstShapeUserData, c.firstUserData) << c.name;
        EXPECT_EQ(side.actorUserData, c.actor == twoShapes ? &owner : nullptr) << c.name;
        EXPECT_EQ(side.firstShape.IsValid(), c.firstUserData != nullptr) << c.name;
        if (c.refusal != nullptr)
        {
            EXPECT_TRUE(capture.Contains(c.refusal)) << c.name;
        }
        else
        {
            const PhysicsContactSide longerSide = sdk.PhysicsSDK::GetContactSide(c.actor);
            EXPECT_EQ(side.actorUserData, longerSide.actorUserData) << c.name;
            EXPECT_EQ(side.firstShape, longerSide.firstShape) << c.name;
            EXPECT_EQ(side.firstShapeUserData, longerSide.firstShapeUserData) << c.name;
            PhysicsPose longerPose = untouched;
            EXPECT_EQ(sdk.PhysicsSDK::GetAwakePose(c.actor, longerPose), c.awake) << c.name;
            EXPECT_EQ(longerPose, pose) << c.name;
        }
    }
}
// More resting pairs than a new scene's contact pools hold: the pairs past
// the pools' room touch, rest and report like the others, and releasing
// bodies from both kinds of storage leaves the rest touching.
TEST_F(BulletScenario, MorePairsThanTheStartPoolsHoldAllRestAndReport)
{
    constexpr int kSide = 24;
    const PhysicsActorHandle ground =
        sdk.CreateActor(scene, Static({0.0f, -0.5f, 0.0f}, Box({float(kSide), 0.5f, float(kSide)})));
    std::vector<PhysicsActorHandle> spheres;
    for (int row = 0; row < kSide; ++row)
    {
        for (int column = 0; column < kSide; ++column)
        {
            const Vector3f position{2.0f * float(column) - float(kSide - 1), 0.3f,
                                    2.0f * float(row) - float(kSide - 1)};
            spheres.push_back(sdk.CreateActor(scene, Dynamic(position, {Sphere(0.25f)})));
        }
    }
    Step(30);
    log.contacts.clear();
    Step(1);
    ASSERT_EQ(log.contacts.size(), spheres.size());
    for (size_t i = 0; i < spheres.size(); ++i)
    {
        EXPECT_EQ(log.contacts[i].actorA, ground) << i;
        EXPECT_EQ(log.contacts[i].actorB, spheres[i]) << i;
        ASSERT_FALSE(log.contacts[i].points.empty()) << i;
        EXPECT_NEAR(Height(spheres[i]), 0.25f, 0.02f) << i;
    }

    // Every other sphere, from the first pairs made to the last.
    std::vector<PhysicsActorHandle> kept;
    for (size_t i = 0; i < spheres.size(); ++i)
    {
        if (i % 2 == 0)
        {
            sdk.ReleaseActor(spheres[i]);
        }
        else
        {
            kept.push_back(spheres[i]);
        }
    }
    Step(2);
    log.contacts.clear();
    Step(1);
    ASSERT_EQ(log.contacts.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
    {
        EXPECT_EQ(log.contacts[i].actorB, kept[i]) << i;
        EXPECT_NEAR(Height(kept[i]), 0.25f, 0.02f) << i;
    }
}
} // namespace

namespace
{
// A box of 12 triangles about its centre, cooked as a mesh collider's mesh
// is: on a body it collides as a moving mesh.
PhysicsShapeDesc CookedMeshBox(PhysicsSDK& sdk, const Vector3f& half)
{
    PhysicsShapeDesc box;
    box.kind = PhysicsShapeKind::TriangleMesh;
    for (int i = 0; i < 8; ++i)
        box.points.push_back({i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z});
    box.triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                     2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    return PhysicsSceneFixture::Cooked(sdk, box);
}

// A mesh body set down on a mesh or a box starts touching it once and
// stays touching while it rests there: its points are kept from step to
// step, so the pair never stops touching for a step, and the body settles
// on them where it came down.
TEST_F(BulletScenario, AMeshBodyRestingOnTheGroundStartsTouchingOnceAndLiesStill)
{
    struct Case
    {
        const char* name;
        PhysicsShapeDesc ground;
        float top;
    };
    const Case cases[] = {{"on a flat mesh", TriangleGrid(10), 0.0f},
                          {"on a mesh box", CookedMeshBox(sdk, {5.0f, 0.5f, 5.0f}), 0.5f},
                          {"on a box", Box({5.0f, 0.5f, 5.0f}), 0.5f}};
    PhysicsMaterialDesc gameDefault;
    gameDefault.dynamicFriction = 0.6f;
    gameDefault.staticFriction = 0.6f;
    sdk.SetMaterial(scene, 0, gameDefault);
    for (const Case& c : cases)
    {
        const PhysicsActorHandle ground = sdk.CreateActor(scene, Static({0.0f, 0.0f, 0.0f}, c.ground));
        const PhysicsActorHandle block =
            sdk.CreateActor(scene, Dynamic({0.0f, c.top + 0.55f, 0.0f}, {CookedMeshBox(sdk, {0.5f, 0.5f, 0.5f})}));
        log.contacts.clear();
        int starts = 0;
        int ends = 0;
        float fastest = 0.0f;
        for (int step = 0; step < 200; ++step)
        {
            sdk.Simulate(scene, kStep);
            if (step >= 150)
                fastest = std::max(fastest, Magnitude(sdk.GetLinearVelocity(block)));
        }
        for (const PhysicsContactReport& report : log.contacts)
        {
            starts += (report.events & kPhysicsNotifyOnStartTouch) != 0 ? 1 : 0;
            ends += (report.events & kPhysicsNotifyOnEndTouch) != 0 ? 1 : 0;
        }
        EXPECT_EQ(starts, 1) << c.name;
        EXPECT_EQ(ends, 0) << c.name;
        EXPECT_LT(fastest, 0.01f) << c.name;
        EXPECT_NEAR(Height(block), c.top + 0.5f, 0.03f) << c.name;
        const Vector3f rest = sdk.GetGlobalPose(block).position;
        EXPECT_LT(std::hypot(rest.x, rest.z), 0.01f) << c.name;
        sdk.ReleaseActor(block);
        sdk.ReleaseActor(ground);
    }
}
} // namespace
