#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Tests/Backends/Physics/PhysicsSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
constexpr uint32_t kAllGroups = 0xffffffffu;
constexpr float kRadius = 0.3f;
constexpr float kHeight = 1.4f;
constexpr float kSkin = 0.05f;
// The capsule's centre when it stands on ground at height y.
float StandingAt(float y)
{
    return y + kHeight * 0.5f + kRadius + kSkin;
}

class HitLog final : public PhysicsControllerHitReceiver
{
public:
    PhysicsControllerAction OnShapeHit(const PhysicsControllerShapeHit& hit) override
    {
        hits.push_back(hit);
        if (onHit)
            onHit(hit);
        return push ? PhysicsControllerAction::Push : PhysicsControllerAction::None;
    }
    std::vector<PhysicsControllerShapeHit> hits;
    bool push = false;
    std::function<void(const PhysicsControllerShapeHit&)> onHit;
};

class BulletControllers : public ::testing::Test, protected PhysicsSceneFixture
{
protected:
    void SetUp() override
    {
        scene = sdk.CreateScene();
        SetUpMainScene(sdk, scene);
        ground = sdk.CreateActor(scene, Static({0, -0.5f, 0}, Box({50, 0.5f, 50})));
    }

    PhysicsControllerHandle MakeController(const Vector3f& feet, float slopeLimitDegrees = 90.0f,
                                           float stepOffset = 0.3f)
    {
        PhysicsControllerDesc desc;
        desc.position = {feet.x, StandingAt(feet.y), feet.z};
        desc.radius = kRadius;
        desc.height = kHeight;
        desc.skinWidth = kSkin;
        desc.stepOffset = stepOffset;
        desc.slopeLimit = std::cos(slopeLimitDegrees / 180.0f * 3.1415927f);
        desc.hitReceiver = &log;
        return sdk.CreateController(scene, desc);
    }

    // Walks by `step` each frame with a little fall, as a script does.
    uint32_t Walk(PhysicsControllerHandle controller, const Vector3f& step, int frames)
    {
        uint32_t flags = 0;
        for (int i = 0; i < frames; ++i)
            flags = sdk.MoveController(controller, {step.x, step.y - 0.05f, step.z}, kAllGroups, 0.0f);
        return flags;
    }

    BulletPhysicsSDK sdk;
    PhysicsSceneHandle scene;
    PhysicsActorHandle ground;
    HitLog log;
};

TEST_F(BulletControllers, StandsOnTheGroundAndReportsWhereItWasHit)
{
    const PhysicsControllerHandle controller = MakeController({0, 0, 0});
    EXPECT_EQ(sdk.MoveController(controller, {0, -1, 0}, kAllGroups, 0.0f), uint32_t(kPhysicsControllerCollisionDown));
    EXPECT_NEAR(sdk.GetControllerPosition(controller).y, StandingAt(0), 1e-3f);

    // A ceiling just above the head.
    sdk.CreateActor(scene, Static({0, 2.6f, 0}, Box({5, 0.5f, 5})));
    EXPECT_EQ(sdk.MoveController(controller, {0, 1, 0}, kAllGroups, 0.0f), uint32_t(kPhysicsControllerCollisionUp));
    EXPECT_LT(sdk.GetControllerPosition(controller).y, 2.1f - kHeight * 0.5f - kRadius + 0.01f + kHeight);

    // A wall in front, as it walks into it.
    sdk.CreateActor(scene, Static({0, 1, 3}, Box({5, 3, 0.5f})));
    log.hits.clear();
    const uint32_t flags = Walk(controller, {0, 0, 0.5f}, 10);
    EXPECT_NE(flags & kPhysicsControllerCollisionSides, 0u);
    EXPECT_NEAR(sdk.GetControllerPosition(controller).z, 2.5f - kRadius - kSkin, 0.02f);
    const auto wallHit = std::find_if(log.hits.begin(), log.hits.end(),
                                      [](const PhysicsControllerShapeHit& hit) { return hit.normal.z < -0.9f; });
    ASSERT_NE(wallHit, log.hits.end());
    EXPECT_NEAR(wallHit->point.z, 2.5f, 1e-3f);
    EXPECT_NEAR(wallHit->direction.z, 1.0f, 1e-3f);

    // Moves shorter than the minimum distance are not made.
    const Vector3f before = sdk.GetControllerPosition(controller);
    EXPECT_EQ(sdk.MoveController(controller, {0.01f, 0, 0}, kAllGroups, 0.1f), 0u);
    EXPECT_EQ(sdk.GetControllerPosition(controller), before);
}

TEST_F(BulletControllers, SlidesAlongAWall)
{
    sdk.CreateActor(scene, Static({0, 1, 2}, Box({20, 3, 0.5f})));
    const PhysicsControllerHandle controller = MakeController({0, 0, 0});
    Walk(controller, {0.1f, 0, 0.1f}, 40);
    const Vector3f position = sdk.GetControllerPosition(controller);
    EXPECT_NEAR(position.z, 1.5f - kRadius - kSkin, 0.02f);
    EXPECT_GT(position.x, 3.0f);
    EXPECT_NEAR(position.y, StandingAt(0), 0.02f);
}

TEST_F(BulletControllers, ClimbsStepsUpToTheStepOffset)
{
    struct Case
    {
        float step;
        bool climbs;
    };
    const Case cases[] = {{0.25f, true}, {0.35f, false}};
    for (const Case& c : cases)
    {
        const PhysicsActorHandle block =
            sdk.CreateActor(scene, Static({0, c.step * 0.5f, 5}, Box({5, c.step * 0.5f, 3})));
        const PhysicsControllerHandle controller = MakeController({0, 0, 0}, 90.0f, 0.3f);
        Walk(controller, {0, 0, 0.1f}, 40);
        const Vector3f position = sdk.GetControllerPosition(controller);
        if (c.climbs)
        {
            EXPECT_NEAR(position.y, StandingAt(c.step), 0.02f) << c.step;
            EXPECT_GT(position.z, 3.0f) << c.step;
        }
        else
        {
            EXPECT_NEAR(position.y, StandingAt(0), 0.02f) << c.step;
            EXPECT_LT(position.z, 2.0f) << c.step;
        }
        sdk.ReleaseController(controller);
        sdk.ReleaseActor(block);
    }
}

TEST_F(BulletControllers, WalksUpSlopesWithinItsLimitOnly)
{
    struct Case
    {
        float slopeDegrees;
        bool climbs;
    };
    const Case cases[] = {{30.0f, true}, {60.0f, false}};
    for (const Case& c : cases)
    {
        // A long slab tilted about x, rising towards +z from z = 2.
        const float angle = c.slopeDegrees / 180.0f * 3.1415927f;
        PhysicsActorDesc slab = Static({0, 0, 0}, Box({5, 0.5f, 10}));
        const Quaternionf tilt{-std::sin(angle * 0.5f), 0, 0, std::cos(angle * 0.5f)};
        const Vector3f centre{0, 10 * std::sin(angle) - 0.5f * std::cos(angle),
                              2 + 10 * std::cos(angle) + 0.5f * std::sin(angle)};
        slab.globalPose = {centre, tilt};
        const PhysicsActorHandle ramp = sdk.CreateActor(scene, slab);
        const PhysicsControllerHandle controller = MakeController({0, 0, 0}, 45.0f, 0.3f);
        Walk(controller, {0, 0, 0.1f}, 60);
        const float height = sdk.GetControllerPosition(controller).y - StandingAt(0);
        if (c.climbs)
            EXPECT_GT(height, 1.0f) << c.slopeDegrees;
        else
            EXPECT_LT(height, 0.05f) << c.slopeDegrees;
        sdk.ReleaseController(controller);
        sdk.ReleaseActor(ramp);
    }
}

TEST_F(BulletControllers, PushesABodyOnlyWhenTheReceiverAsksTo)
{
    for (bool push : {false, true})
    {
        const PhysicsActorHandle box = sdk.CreateActor(scene, Dynamic({0, 0.5f, 2}, {Box({0.5f, 0.5f, 0.5f})}));
        const PhysicsControllerHandle controller = MakeController({0, 0, 0});
        log.push = push;
        for (int i = 0; i < 30; ++i)
        {
            Walk(controller, {0, 0, 0.1f}, 1);
            sdk.Simulate(scene, 0.02f);
        }
        const float moved = sdk.GetGlobalPose(box).position.z - 2.0f;
        if (push)
            EXPECT_GT(moved, 1.0f);
        else
            EXPECT_LT(moved, 0.1f);
        sdk.ReleaseController(controller);
        sdk.ReleaseActor(box);
    }
}

TEST_F(BulletControllers, AReceiverMayReleaseWhatItHitAndTheControllerItself)
{
    const PhysicsActorHandle wall = sdk.CreateActor(scene, Static({0, 1, 1.5f}, Box({5, 3, 0.5f})));
    const PhysicsControllerHandle controller = MakeController({0, 0, 0});
    log.onHit = [&](const PhysicsControllerShapeHit& hit)
    {
        if (sdk.GetShapeActor(hit.shape) == wall)
            sdk.ReleaseActor(wall);
    };
    Walk(controller, {0, 0, 0.5f}, 6);
    EXPECT_GT(sdk.GetControllerPosition(controller).z, 2.0f);

    log.onHit = [&](const PhysicsControllerShapeHit&) { sdk.ReleaseController(controller); };
    sdk.MoveController(controller, {0, -0.5f, 0}, kAllGroups, 0.0f);
    EXPECT_FALSE(sdk.GetControllerActor(controller).IsValid());
}
} // namespace
