// A height field is solid from its base up to its surface: what falls onto
// it, however fast, stays on top, and what finds itself under the surface
// is pushed up onto it.
#include "Backends/Physics/BulletPhysicsSDK.h"
#include "Tests/Backends/Physics/PhysicsSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr float kStep = 0.02f;
constexpr float kHeightScale = 20.0f / 32766.0f;
constexpr uint32_t kSide = 33;
constexpr float kCell = 2.0f;
constexpr uint16_t kTerrainGroup = 5;

// 33 x 33 samples 2 m apart, from (-32, 0, -32), heights given in metres.
PhysicsShapeDesc Terrain(const std::function<float(uint32_t row, uint32_t column)>& height)
{
    PhysicsShapeDesc field;
    field.kind = PhysicsShapeKind::HeightField;
    field.heightField.rows = kSide;
    field.heightField.columns = kSide;
    for (uint32_t row = 0; row < kSide; ++row)
    {
        for (uint32_t column = 0; column < kSide; ++column)
            field.heightField.samples.push_back(int16_t(std::lround(height(row, column) / kHeightScale)));
    }
    field.heightField.heightScale = kHeightScale;
    field.heightField.rowScale = kCell;
    field.heightField.columnScale = kCell;
    field.heightField.splitFromFirstCorner = true;
    // Rays for the ground's height see the terrain alone.
    field.group = kTerrainGroup;
    return field;
}

float Flat(uint32_t, uint32_t)
{
    return 0.0f;
}

float Hills(uint32_t row, uint32_t column)
{
    return 3.0f + 2.0f * std::sin(float(row) * 0.4f) * std::cos(float(column) * 0.3f);
}

float Plain(uint32_t, uint32_t)
{
    return 3.0f;
}

class BulletHeightFieldVolume : public ::testing::Test, protected PhysicsSceneFixture
{
protected:
    void SetUp() override { MakeScene(); }

    // With the friction of a game's default material.
    void MakeScene()
    {
        scene = sdk.CreateScene();
        SetUpMainScene(sdk, scene);
        PhysicsMaterialDesc gameDefault;
        gameDefault.dynamicFriction = 0.6f;
        gameDefault.staticFriction = 0.6f;
        sdk.SetMaterial(scene, 0, gameDefault);
    }

    PhysicsShapeHandle MakeTerrain(const PhysicsShapeDesc& field)
    {
        const PhysicsActorHandle actor = sdk.CreateActor(scene, Static({-32.0f, 0.0f, -32.0f}, field));
        return sdk.GetActorShapes(actor).front();
    }

    // The terrain's height under (x, z), from a ray.
    float GroundAt(float x, float z)
    {
        PhysicsRaycastHit hit;
        EXPECT_TRUE(sdk.RaycastClosest(scene, {{x, 500.0f, z}, {0, -1, 0}}, 1000.0f, 1u << kTerrainGroup, hit));
        return hit.point.y;
    }

    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
            sdk.Simulate(scene, kStep);
    }

    BulletPhysicsSDK sdk;
    PhysicsSceneHandle scene;
};

// Balls and crates dropped from up to 120 m (near 50 m/s, a metre a step)
// land on the terrain and stay there, on a flat terrain whose surface is its
// base and on hills.
TEST_F(BulletHeightFieldVolume, WhatFallsFromHighUpStaysOnTop)
{
    struct Ground
    {
        const char* name;
        float (*height)(uint32_t, uint32_t);
    };
    const Ground grounds[] = {{"flat", Flat}, {"hills", Hills}};
    const float heights[] = {50.0f, 80.0f, 100.0f, 120.0f};
    for (const Ground& ground : grounds)
    {
        sdk.ReleaseScene(scene);
        MakeScene();
        MakeTerrain(Terrain(ground.height));
        std::vector<PhysicsActorHandle> bodies;
        for (size_t i = 0; i < std::size(heights); ++i)
        {
            for (int crate = 0; crate < 2; ++crate)
            {
                const Vector3f start{-20.0f + 10.0f * float(i), heights[i], -10.0f + 15.0f * float(crate)};
                bodies.push_back(
                    sdk.CreateActor(scene, Dynamic(start, {crate ? Box({0.5f, 0.5f, 0.5f}) : Sphere(0.5f)})));
            }
        }
        Step(350);
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            const Vector3f rest = sdk.GetGlobalPose(bodies[i]).position;
            const std::string what =
                std::string(ground.name) + (i % 2 ? " crate from " : " ball from ") + std::to_string(heights[i / 2]);
            EXPECT_GT(rest.y - 0.5f, GroundAt(rest.x, rest.z) - 0.05f) << what;
            // On the flat terrain a ball lies still; on the hills it may
            // still roll down a slope.
            if (ground.height == Flat && i % 2 == 0)
            {
                EXPECT_LT(Magnitude(sdk.GetLinearVelocity(bodies[i])), 0.01f) << what;
            }
        }
    }
}

// A body that leaves the terrain over its side, however fast, goes on its
// way and falls past it: it is not taken for one that went through.
TEST_F(BulletHeightFieldVolume, WhatLeavesOverTheSideGoesOnItsWay)
{
    MakeTerrain(Terrain(Plain));
    const float speeds[] = {5.0f, 30.0f, 60.0f};
    for (float speed : speeds)
    {
        const PhysicsActorHandle ball = sdk.CreateActor(scene, Dynamic({25.0f, 3.5f, 0.0f}, {Sphere(0.5f)}));
        sdk.SetLinearVelocity(ball, {speed, 0, 0});
        Step(150);
        const Vector3f at = sdk.GetGlobalPose(ball).position;
        EXPECT_GT(at.x, 32.5f) << speed;
        EXPECT_LT(at.y, 0.0f) << speed;
        sdk.ReleaseActor(ball);
    }
}

// A ball resting on the terrain when its ground is raised a metre at once is
// under the surface: it is pushed up onto it, as is a crate set down inside
// the terrain. Below the terrain's base there is nothing to push: a ball
// there falls.
TEST_F(BulletHeightFieldVolume, WhatIsUnderTheSurfaceIsPushedUpOntoIt)
{
    const PhysicsShapeHandle field = MakeTerrain(Terrain(Plain));
    const PhysicsActorHandle ball = sdk.CreateActor(scene, Dynamic({1.0f, 3.5f, 3.0f}, {Sphere(0.5f)}));
    Step(50);
    ASSERT_NEAR(sdk.GetGlobalPose(ball).position.y, 3.5f, 0.01f);

    // The samples of the cells about the ball a metre higher.
    std::vector<int16_t> raised(36, int16_t(std::lround(4.0f / kHeightScale)));
    sdk.UpdateHeightField(field, 14, 15, 6, 6, raised);
    Step(100);
    const Vector3f rest = sdk.GetGlobalPose(ball).position;
    EXPECT_NEAR(rest.y, 4.5f, 0.01f);
    EXPECT_NEAR(rest.x, 1.0f, 0.01f);
    EXPECT_NEAR(rest.z, 3.0f, 0.01f);
    EXPECT_LT(Magnitude(sdk.GetLinearVelocity(ball)), 0.01f);

    const PhysicsActorHandle inside =
        sdk.CreateActor(scene, Dynamic({-10.0f, 1.0f, -10.0f}, {Box({0.5f, 0.5f, 0.5f})}));
    const PhysicsActorHandle under = sdk.CreateActor(scene, Dynamic({10.0f, -2.0f, -10.0f}, {Sphere(0.5f)}));
    Step(100);
    EXPECT_NEAR(sdk.GetGlobalPose(inside).position.y, 3.5f, 0.01f);
    EXPECT_LT(sdk.GetGlobalPose(under).position.y, -10.0f);
}
} // namespace
