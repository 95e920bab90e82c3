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
// A walker as games set one up: slope limit 45, step offset 0.3 and the
// skin a radius of 0.5 gives.
constexpr float kRadius = 0.3f;
constexpr float kHeight = 1.4f;
constexpr float kSkin = 0.08f;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kGravity = -9.81f;
constexpr float kPi = 3.1415927f;

// The capsule's centre when it stands on ground at height y.
float StandingAt(float y)
{
    return y + kHeight * 0.5f + kRadius + kSkin;
}

// A terrain flat at 2 m.
constexpr int16_t kFlatTerrainSample = 6553;

Quaternionf AboutAxis(const Vector3f& axis, float degrees)
{
    const float half = degrees / 360.0f * kPi;
    return {axis.x * std::sin(half), axis.y * std::sin(half), axis.z * std::sin(half), std::cos(half)};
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

// What a walk saw, frame by frame.
struct WalkRecord
{
    int frames = 0;
    int grounded = 0;
    int above = 0;
    float lowest = 1e9f;
    float highest = -1e9f;
    uint32_t lastFlags = 0;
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

    PhysicsControllerHandle MakeController(const Vector3f& feet, float slopeLimitDegrees = 45.0f,
                                           float stepOffset = 0.3f)
    {
        PhysicsControllerDesc desc;
        desc.position = {feet.x, StandingAt(feet.y), feet.z};
        desc.radius = kRadius;
        desc.height = kHeight;
        desc.skinWidth = kSkin;
        desc.stepOffset = stepOffset;
        desc.slopeLimit = std::cos(slopeLimitDegrees / 180.0f * kPi);
        desc.hitReceiver = &log;
        return sdk.CreateController(scene, desc);
    }

    // Walks at `velocity` (metres a second) for some frames of a 60 Hz game,
    // falling as a script's walker falls: its vertical speed grows with
    // gravity and drops to 0 when the move ends on the ground.
    WalkRecord Walk(PhysicsControllerHandle controller, const Vector3f& velocity, int frames)
    {
        WalkRecord record;
        for (int i = 0; i < frames; ++i)
        {
            fallSpeed += kGravity * kFrame;
            record.lastFlags = sdk.MoveController(
                controller, {velocity.x * kFrame, fallSpeed * kFrame, velocity.z * kFrame}, kAllGroups, 0.0f);
            if ((record.lastFlags & kPhysicsControllerCollisionDown) != 0)
                fallSpeed = 0.0f;
            const float y = sdk.GetControllerPosition(controller).y;
            ++record.frames;
            record.grounded += (record.lastFlags & kPhysicsControllerCollisionDown) != 0 ? 1 : 0;
            record.above += (record.lastFlags & kPhysicsControllerCollisionUp) != 0 ? 1 : 0;
            record.lowest = std::min(record.lowest, y);
            record.highest = std::max(record.highest, y);
        }
        return record;
    }

    BulletPhysicsSDK sdk;
    PhysicsSceneHandle scene;
    PhysicsActorHandle ground;
    HitLog log;
    float fallSpeed = 0.0f;
};

TEST_F(BulletControllers, StandsOnTheGroundAndReportsWhereItWasHit)
{
    const PhysicsControllerHandle controller = MakeController({0, 0.5f, 0});
    EXPECT_EQ(sdk.MoveController(controller, {0, -1, 0}, kAllGroups, 0.0f), uint32_t(kPhysicsControllerCollisionDown));
    EXPECT_NEAR(sdk.GetControllerPosition(controller).y, StandingAt(0), 1e-3f);

    // A ceiling a little above the head: the capsule stops a skin short of it.
    sdk.CreateActor(scene, Static({0, 2.7f, 0}, Box({5, 0.5f, 5})));
    EXPECT_EQ(sdk.MoveController(controller, {0, 1, 0}, kAllGroups, 0.0f), uint32_t(kPhysicsControllerCollisionUp));
    EXPECT_NEAR(sdk.GetControllerPosition(controller).y, 2.2f - kSkin - kHeight * 0.5f - kRadius, 2e-3f);
    sdk.MoveController(controller, {0, -1, 0}, kAllGroups, 0.0f);

    // A wall in front, as it walks into it.
    sdk.CreateActor(scene, Static({0, 1, 3}, Box({5, 3, 0.5f})));
    log.hits.clear();
    const WalkRecord walk = Walk(controller, {0, 0, 6}, 40);
    EXPECT_NE(walk.lastFlags & kPhysicsControllerCollisionSides, 0u);
    EXPECT_NEAR(sdk.GetControllerPosition(controller).z, 2.5f - kRadius - kSkin, 0.01f);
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

// A walker on a floor touches it in every move, standing or walking: scripts
// that steer or jump only while grounded lose no frame, and the feet stay
// the skin above the floor.
TEST_F(BulletControllers, IsGroundedOnEveryFrameOnAFloor)
{
    const float speeds[] = {0.0f, 0.5f, 2.0f, 6.0f};
    for (float speed : speeds)
    {
        const PhysicsControllerHandle controller = MakeController({0, 0, 0});
        fallSpeed = 0.0f;
        const WalkRecord walk = Walk(controller, {speed, 0, 0}, 150);
        EXPECT_EQ(walk.grounded, walk.frames) << speed;
        EXPECT_NEAR(walk.lowest, StandingAt(0), 1e-3f) << speed;
        EXPECT_NEAR(walk.highest, StandingAt(0), 1e-3f) << speed;
        EXPECT_NEAR(sdk.GetControllerPosition(controller).x, speed * 150 * kFrame, 1e-3f) << speed;
        sdk.ReleaseController(controller);
    }
}

TEST_F(BulletControllers, SlidesAlongAWall)
{
    sdk.CreateActor(scene, Static({0, 1, 2}, Box({20, 3, 0.5f})));
    const PhysicsControllerHandle controller = MakeController({0, 0, 0});
    const WalkRecord walk = Walk(controller, {4, 0, 4}, 60);
    const Vector3f position = sdk.GetControllerPosition(controller);
    // A skin from the wall along the walk, which slants into it.
    EXPECT_NEAR(position.z, 1.5f - kRadius - kSkin * std::sqrt(0.5f), 2e-3f);
    EXPECT_GT(position.x, 3.0f);
    EXPECT_NEAR(position.y, StandingAt(0), 1e-3f);
    EXPECT_EQ(walk.grounded, walk.frames);
}

// Stairs of steps up to the step offset are climbed whatever the slope
// limit, at a stroll and at a run: the foot's contact on a step's edge
// leans, but the step's top is flat. Higher steps stop the walker.
TEST_F(BulletControllers, ClimbsStairsUpToTheStepOffset)
{
    struct Case
    {
        float rise;
        float speed;
        float slopeLimit;
        bool climbs;
    };
    const Case cases[] = {
        {0.25f, 2, 45, true}, {0.25f, 3, 45, true}, {0.25f, 4, 45, true}, {0.25f, 6, 45, true},  {0.20f, 2, 45, true},
        {0.10f, 2, 45, true}, {0.25f, 2, 60, true}, {0.25f, 2, 90, true}, {0.35f, 2, 45, false}, {0.35f, 6, 90, false},
    };
    constexpr int kSteps = 6;
    constexpr float kDepth = 0.6f;
    for (const Case& c : cases)
    {
        // Each step a block from the floor to its top; the last is a landing.
        std::vector<PhysicsActorHandle> steps;
        for (int i = 0; i < kSteps; ++i)
        {
            const float top = c.rise * float(i + 1);
            const float depth = i + 1 == kSteps ? 3.0f : kDepth;
            steps.push_back(sdk.CreateActor(scene, Static({0, top * 0.5f, 2 + kDepth * float(i) + depth * 0.5f},
                                                          Box({3, top * 0.5f, depth * 0.5f}))));
        }
        const PhysicsControllerHandle controller = MakeController({0, 0, 0}, c.slopeLimit);
        fallSpeed = 0.0f;
        Walk(controller, {0, 0, c.speed}, int(8.0f / c.speed / kFrame));
        const Vector3f position = sdk.GetControllerPosition(controller);
        const float top = c.rise * kSteps;
        if (c.climbs)
        {
            EXPECT_NEAR(position.y, StandingAt(top), 1e-3f) << c.rise << " at " << c.speed << ", " << c.slopeLimit;
            EXPECT_GT(position.z, 2 + kDepth * kSteps) << c.rise << " at " << c.speed << ", " << c.slopeLimit;
        }
        else
        {
            EXPECT_NEAR(position.y, StandingAt(0), 1e-3f) << c.rise << " at " << c.speed;
            EXPECT_LE(position.z, 2 - kRadius + 1e-3f) << c.rise << " at " << c.speed;
            EXPECT_GT(position.z, 1.5f) << c.rise << " at " << c.speed;
        }
        sdk.ReleaseController(controller);
        for (PhysicsActorHandle step : steps)
            sdk.ReleaseActor(step);
    }
}

// Walking down what it could walk up, a walker keeps its feet on it: the
// step offset that lifted it up a step lowers it onto the next one down, so
// every move ends on the ground. Off a ledge well above the step offset, or
// down a slope too steep to stand on, it falls.
TEST_F(BulletControllers, StaysGroundedWalkingDownStairsAndSlopes)
{
    struct Case
    {
        float rise;         // a step's height; 0 for a slope
        float slopeDegrees; // the slope's angle
        float speed;
        bool staysGrounded;
    };
    const Case cases[] = {{0.25f, 0, 3, true}, {0.25f, 0, 6, true}, {0.1f, 0, 3, true}, {1.0f, 0, 3, false},
                          {0, 20, 3, true},    {0, 30, 6, true},    {0, 40, 3, true},   {0, 60, 3, false}};
    for (const Case& c : cases)
    {
        // From a landing 2 m high at z < 0 down towards +z to the floor.
        std::vector<PhysicsActorHandle> blocks;
        blocks.push_back(sdk.CreateActor(scene, Static({0, 1, -3}, Box({3, 1, 3}))));
        if (c.rise > 0)
        {
            for (int i = 0; float(i + 1) * c.rise < 2 - 1e-3f; ++i)
            {
                const float top = 2 - c.rise * float(i + 1);
                blocks.push_back(sdk.CreateActor(
                    scene, Static({0, top * 0.5f, 0.6f * float(i) + 0.3f}, Box({3, top * 0.5f, 0.3f}))));
            }
        }
        else
        {
            // A slab 0.5 thick whose top runs from (z 0, y 2) down to the floor.
            const float angle = c.slopeDegrees / 180.0f * kPi;
            const float half = 1 / std::sin(angle);
            PhysicsActorDesc slab = Static({0, 0, 0}, Box({3, 0.25f, half}));
            slab.globalPose = {{0, 1 - 0.25f * std::cos(angle), half * std::cos(angle) - 0.25f * std::sin(angle)},
                               AboutAxis({1, 0, 0}, c.slopeDegrees)};
            blocks.push_back(sdk.CreateActor(scene, slab));
        }
        const PhysicsControllerHandle controller = MakeController({0, 2, -2});
        fallSpeed = 0.0f;
        Walk(controller, {0, 0, 0}, 10);
        const WalkRecord record = Walk(controller, {0, 0, c.speed}, int(15.0f / c.speed / kFrame));
        if (c.staysGrounded)
            EXPECT_EQ(record.grounded, record.frames) << c.rise << " " << c.slopeDegrees << " at " << c.speed;
        else
            EXPECT_LT(record.grounded, record.frames - 10) << c.rise << " " << c.slopeDegrees << " at " << c.speed;
        EXPECT_NEAR(sdk.GetControllerPosition(controller).y, StandingAt(0), 1e-3f)
            << c.rise << " " << c.slopeDegrees << " at " << c.speed;
        sdk.ReleaseController(controller);
        for (PhysicsActorHandle block : blocks)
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
    const Case cases[] = {{20.0f, true}, {30.0f, true}, {40.0f, true}, {50.0f, false}, {60.0f, false}};
    for (const Case& c : cases)
    {
        // A long slab tilted about x, rising towards +z from z = 2.
        const float angle = c.slopeDegrees / 180.0f * kPi;
        PhysicsActorDesc slab = Static({0, 0, 0}, Box({5, 0.5f, 10}));
        const Vector3f centre{0, 10 * std::sin(angle) - 0.5f * std::cos(angle),
                              2 + 10 * std::cos(angle) + 0.5f * std::sin(angle)};
        slab.globalPose = {centre, AboutAxis({1, 0, 0}, -c.slopeDegrees)};
        const PhysicsActorHandle ramp = sdk.CreateActor(scene, slab);
        const PhysicsControllerHandle controller = MakeController({0, 0, 0});
        fallSpeed = 0.0f;
        Walk(controller, {0, 0, 3}, 120);
        const float height = sdk.GetControllerPosition(controller).y - StandingAt(0);
        if (c.climbs)
            EXPECT_GT(height, 1.4f) << c.slopeDegrees;
        else
            EXPECT_LT(height, 0.1f) << c.slopeDegrees;
        sdk.ReleaseController(controller);
        sdk.ReleaseActor(ramp);
    }
}

// Pressed into a wall, a walker still jumps: the wall beside it only grazes
// the capsule going up, so the jump rises in its first frame and nothing is
// above it. Walls square to the walk and at an angle to it.
TEST_F(BulletControllers, JumpsBesideAWallItIsPressedInto)
{
    const float wallAngles[] = {0.0f, 30.0f, 60.0f};
    for (float angle : wallAngles)
    {
        PhysicsActorDesc wallDesc = Static({2.5f, 2, 0}, Box({0.5f, 2, 10}));
        wallDesc.globalPose.rotation = AboutAxis({0, 1, 0}, angle);
        const PhysicsActorHandle wall = sdk.CreateActor(scene, wallDesc);
        const PhysicsControllerHandle controller = MakeController({0, 0, 0});
        fallSpeed = 0.0f;
        int above = Walk(controller, {0.5f, 0, 0}, 240).above;
        int risen = 0;
        int jumps = 0;
        for (int jump = 0; jump < 10; ++jump)
        {
            const WalkRecord pressing = Walk(controller, {0.5f, 0, 0}, 30);
            above += pressing.above;
            if (pressing.lastFlags != (kPhysicsControllerCollisionDown | kPhysicsControllerCollisionSides))
                continue;
            ++jumps;
            const float before = sdk.GetControllerPosition(controller).y;
            fallSpeed = 5.0f;
            const WalkRecord first = Walk(controller, {0.5f, 0, 0}, 1);
            risen += sdk.GetControllerPosition(controller).y > before + 0.05f ? 1 : 0;
            above += first.above;
            // Down again.
            above += Walk(controller, {0.5f, 0, 0}, 70).above;
        }
        EXPECT_EQ(jumps, 10) << angle;
        EXPECT_EQ(risen, jumps) << angle;
        EXPECT_EQ(above, 0) << angle;
        sdk.ReleaseController(controller);
        sdk.ReleaseActor(wall);
    }
}

// What moves into a controller between its moves pushes it out: a walker
// standing on a lift rises with it, and a wall sliding into a walker moves
// it aside, instead of passing through it.
TEST_F(BulletControllers, IsPushedOutOfWhatMovesIntoIt)
{
    struct Case
    {
        const char* name;
        Vector3f start;
        Vector3f halfExtents;
        Vector3f motion;
        // The walker's position along the motion, less the mover's, once
        // the mover has moved: the gap it keeps.
        float gap;
    };
    const Case cases[] = {
        {"a lift rising under it", {0, -0.25f, 0}, {1.5f, 0.25f, 1.5f}, {0, 2, 0}, 0.25f + kHeight * 0.5f + kRadius},
        {"a wall sliding into it", {-1.0f, 1.0f, 0}, {0.5f, 1.0f, 2.0f}, {1.5f, 0, 0}, 0.5f + kRadius},
    };
    for (const Case& c : cases)
    {
        PhysicsActorDesc moverDesc = Dynamic(c.start, {Box(c.halfExtents)});
        moverDesc.body.flags |= kPhysicsBodyKinematic;
        const PhysicsActorHandle mover = sdk.CreateActor(scene, moverDesc);
        const PhysicsControllerHandle controller = MakeController({0, 0, 0});
        fallSpeed = 0.0f;
        for (int i = 1; i <= 60; ++i)
        {
            sdk.MoveGlobalPosition(mover, c.start + c.motion * (float(i) / 60.0f));
            sdk.Simulate(scene, kFrame);
            Walk(controller, {0, 0, 0}, 1);
        }
        const Vector3f along = c.motion * (1.0f / Magnitude(c.motion));
        const float gap = Dot(sdk.GetControllerPosition(controller) - sdk.GetGlobalPose(mover).position, along);
        EXPECT_GE(gap, c.gap - 0.01f) << c.name;
        EXPECT_LT(gap, c.gap + kSkin + 0.01f) << c.name;
        sdk.ReleaseController(controller);
        sdk.ReleaseActor(mover);
    }
}

// A terrain raised a metre under a walker at once holds it on its new
// surface: the walker is pushed up out of the ground, not down through it.
TEST_F(BulletControllers, StaysOnATerrainRaisedUnderIt)
{
    const PhysicsShapeDesc field = FlatHeightField(2.0f, kFlatTerrainSample);
    const PhysicsActorHandle terrain = sdk.CreateActor(scene, Static({-32, 0, -32}, field));
    const PhysicsShapeHandle fieldShape = sdk.GetActorShapes(terrain)[0];
    const float surface = kFlatTerrainSample * field.heightField.heightScale;
    const PhysicsControllerHandle controller = MakeController({1, surface, 1});
    Walk(controller, {0, 0, 0}, 10);
    ASSERT_NEAR(sdk.GetControllerPosition(controller).y, StandingAt(surface), 1e-3f);
    sdk.UpdateHeightField(fieldShape, 14, 14, 6, 6, std::vector<int16_t>(36, 9830));
    const float raised = 9830 * field.heightField.heightScale;
    const WalkRecord walk = Walk(controller, {0, 0, 0}, 10);
    // On the surface, or a skin above it.
    const float y = sdk.GetControllerPosition(controller).y;
    EXPECT_GE(y, raised + kHeight * 0.5f + kRadius - 1e-3f);
    EXPECT_LE(y, StandingAt(raised) + 1e-3f);
    EXPECT_EQ(walk.grounded, walk.frames);
}

// On a terrain or a mesh, as on a box, a walker walks on the surface a skin
// above it, and so stays grounded when it stops. Bullet's sweeps meet their
// triangles a margin early, which kept it that much higher while it walked
// and dropped it for two frames once it stood.
TEST_F(BulletControllers, WalksAndStopsOnTheSurfaceOfTerrainsAndMeshes)
{
    const PhysicsShapeDesc field = FlatHeightField(2.0f, kFlatTerrainSample);
    const float surface = kFlatTerrainSample * field.heightField.heightScale;
    const PhysicsActorDesc grounds[] = {Static({-32, 0, -32}, field),
                                        Static({0, surface, 0}, Cooked(sdk, TriangleGrid(40)))};
    for (const PhysicsActorDesc& ground : grounds)
    {
        const PhysicsActorHandle actor = sdk.CreateActor(scene, ground);
        const PhysicsControllerHandle controller = MakeController({-10, surface, 0});
        fallSpeed = 0.0f;
        Walk(controller, {0, 0, 0}, 10);
        const WalkRecord walk = Walk(controller, {6, 0, 0}, 120);
        const WalkRecord stand = Walk(controller, {0, 0, 0}, 30);
        const char* kind = ground.shapes[0].kind == PhysicsShapeKind::HeightField ? "terrain" : "mesh";
        EXPECT_EQ(walk.grounded, walk.frames) << kind;
        EXPECT_NEAR(walk.highest, StandingAt(surface), 1e-3f) << kind;
        EXPECT_EQ(stand.grounded, stand.frames) << kind;
        EXPECT_NEAR(stand.lowest, StandingAt(surface), 1e-3f) << kind;
        sdk.ReleaseController(controller);
        sdk.ReleaseActor(actor);
    }
}

TEST_F(BulletControllers, PushesABodyOnlyWhenTheReceiverAsksTo)
{
    for (bool push : {false, true})
    {
        const PhysicsActorHandle box = sdk.CreateActor(scene, Dynamic({0, 0.5f, 2}, {Box({0.5f, 0.5f, 0.5f})}));
        const PhysicsControllerHandle controller = MakeController({0, 0, 0});
        log.push = push;
        fallSpeed = 0.0f;
        for (int i = 0; i < 90; ++i)
        {
            Walk(controller, {0, 0, 3}, 1);
            if (i % 6 != 5)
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

// A pushed crate goes the way the walker goes, about as fast, and stays on
// the floor: what the capsule meets going up or down is not pushed. The
// floor is a mesh, whose triangles the capsule meets one by one.
TEST_F(BulletControllers, APushedCrateSlidesAlongTheFloor)
{
    sdk.ReleaseActor(ground);
    sdk.CreateActor(scene, Static({0, 0, 0}, TriangleGrid(20)));
    const PhysicsActorHandle crate = sdk.CreateActor(scene, Dynamic({0, 0.5f, 1.2f}, {Box({0.5f, 0.5f, 0.5f})}));
    const PhysicsControllerHandle controller = MakeController({0, 0, 0});
    log.push = true;
    float highest = 0.0f;
    float fastest = 0.0f;
    for (int i = 0; i < 180; ++i)
    {
        Walk(controller, {0, 0, 2}, 1);
        // A 60 Hz game steps its 50 Hz physics five frames in six.
        if (i % 6 != 5)
            sdk.Simulate(scene, 0.02f);
        highest = std::max(highest, sdk.GetGlobalPose(crate).position.y);
        fastest = std::max(fastest, Magnitude(sdk.GetLinearVelocity(crate)));
    }
    EXPECT_LT(highest, 0.55f);
    EXPECT_LT(fastest, 3.0f);
    EXPECT_GT(sdk.GetGlobalPose(crate).position.z, 3.0f);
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
    Walk(controller, {0, 0, 30}, 6);
    EXPECT_GT(sdk.GetControllerPosition(controller).z, 2.0f);

    log.onHit = [&](const PhysicsControllerShapeHit&) { sdk.ReleaseController(controller); };
    sdk.MoveController(controller, {0, -0.5f, 0}, kAllGroups, 0.0f);
    EXPECT_FALSE(sdk.GetControllerActor(controller).IsValid());
}
} // namespace
