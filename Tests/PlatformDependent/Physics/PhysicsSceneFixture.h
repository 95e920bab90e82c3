#pragma once

#include "PlatformDependent/Physics/PhysicsSDK.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// What a scene's receiver heard, one record per report.
struct HeardTrigger
{
    PhysicsShapeHandle trigger;
    PhysicsShapeHandle other;
    uint32_t status;
};

class ReportLog final : public PhysicsReportReceiver
{
public:
    void OnTrigger(PhysicsShapeHandle triggerShape, PhysicsShapeHandle otherShape, uint32_t status) override
    {
        triggers.push_back({triggerShape, otherShape, status});
    }
    void OnContact(const PhysicsContactReport& report) override { contacts.push_back(report); }
    bool OnJointBreak(float, void*) override { return true; }

    std::vector<HeardTrigger> triggers;
    std::vector<PhysicsContactReport> contacts;
};

// Builds scenes through the layer's interface alone, set up as the physics
// components set up their main scene: gravity, the contact reports of actor
// groups 0 to 2, and collision group 3 passing through itself.
class PhysicsSceneFixture
{
public:
    static void SetUpMainScene(PhysicsSDK& sdk, PhysicsSceneHandle scene)
    {
        sdk.SetGravity(scene, {0.0f, -9.81f, 0.0f});
        const uint32_t notify[3] = {0, kPhysicsNotifyOnStartTouch | kPhysicsNotifyOnEndTouch,
                                    kPhysicsNotifyOnStartTouch | kPhysicsNotifyOnEndTouch | kPhysicsNotifyOnTouch};
        for (uint16_t i = 0; i < 3; ++i)
        {
            for (uint16_t j = 0; j < 3; ++j)
            {
                sdk.SetActorGroupPairFlags(scene, i, j, notify[i] | notify[j]);
            }
        }
        sdk.SetGroupCollisionFlag(scene, 3, 3, false);
    }

    static PhysicsShapeDesc Box(const Vector3f& halfExtents, uint16_t group = 0)
    {
        PhysicsShapeDesc shape;
        shape.kind = PhysicsShapeKind::Box;
        shape.boxHalfExtents = halfExtents;
        shape.group = group;
        return shape;
    }

    static PhysicsShapeDesc Sphere(float radius, uint16_t group = 0)
    {
        PhysicsShapeDesc shape;
        shape.kind = PhysicsShapeKind::Sphere;
        shape.radius = radius;
        shape.group = group;
        return shape;
    }

    static PhysicsActorDesc Static(const Vector3f& position, PhysicsShapeDesc shape)
    {
        PhysicsActorDesc actor;
        actor.globalPose = {position, kIdentityQuaternionf};
        actor.shapes.push_back(std::move(shape));
        return actor;
    }

    // A body whose mass properties come from its shapes (no inertia given).
    static PhysicsActorDesc Dynamic(const Vector3f& position, std::vector<PhysicsShapeDesc> shapes, uint16_t group = 2)
    {
        PhysicsActorDesc actor;
        actor.globalPose = {position, kIdentityQuaternionf};
        actor.hasBody = true;
        actor.body.mass = 1.0f;
        actor.body.massSpaceInertia = kZeroVector3f;
        actor.shapes = std::move(shapes);
        actor.group = group;
        return actor;
    }
};
