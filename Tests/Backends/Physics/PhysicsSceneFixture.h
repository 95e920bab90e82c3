#pragma once

#include "Backends/Physics/CookingMemoryStream.h"
#include "Backends/Physics/PhysicsCooking.h"
#include "Backends/Physics/PhysicsSDK.h"

#include <gtest/gtest.h>

#include <bit>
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

// Keeps every number a scene's receiver hears, and the poses a test adds,
// bit for bit: two runs that must agree exactly compare their traces.
class BitTrace final : public PhysicsReportReceiver
{
public:
    void OnTrigger(PhysicsShapeHandle triggerShape, PhysicsShapeHandle otherShape, uint32_t status) override
    {
        Add(triggerShape.id);
        Add(otherShape.id);
        Add(status);
    }
    void OnContact(const PhysicsContactReport& report) override
    {
        ++contacts;
        Add(report.actorA.id);
        Add(report.actorB.id);
        Add(report.events);
        Add(report.normalForce);
        Add(report.frictionForce);
        Add(report.relativeVelocity);
        Add(uint32_t(report.points.size()));
        for (const PhysicsContactPoint& point : report.points)
        {
            Add(point.shapeA.id);
            Add(point.shapeB.id);
            Add(point.point);
            Add(point.normal);
            Add(point.separation);
        }
    }
    bool OnJointBreak(float, void*) override { return true; }

    void Add(uint32_t value) { bits.push_back(value); }
    void Add(float value) { bits.push_back(std::bit_cast<uint32_t>(value)); }
    void Add(const Vector3f& v)
    {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const PhysicsPose& pose)
    {
        Add(pose.position);
        Add(pose.rotation.x);
        Add(pose.rotation.y);
        Add(pose.rotation.z);
        Add(pose.rotation.w);
    }

    std::vector<uint32_t> bits;
    size_t contacts = 0;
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

    // A flat square of triangles on y = 0, `cells` quads of 1 x 1 a side,
    // centred on the origin and facing up.
    static PhysicsShapeDesc TriangleGrid(uint32_t cells)
    {
        PhysicsShapeDesc grid;
        grid.kind = PhysicsShapeKind::TriangleMesh;
        const float half = float(cells) * 0.5f;
        for (uint32_t row = 0; row <= cells; ++row)
        {
            for (uint32_t column = 0; column <= cells; ++column)
                grid.points.push_back({float(column) - half, 0.0f, float(row) - half});
        }
        for (uint32_t r = 0; r < cells; ++r)
        {
            for (uint32_t c = 0; c < cells; ++c)
            {
                const uint32_t corner = r * (cells + 1) + c;
                const uint32_t quad[6] = {corner, corner + cells + 1, corner + cells + 2,
                                          corner, corner + cells + 2, corner + 1};
                grid.triangles.insert(grid.triangles.end(), quad, quad + 6);
            }
        }
        return grid;
    }

    // A terrain of 33 x 33 samples `cell` apart, all at `sample` on a height
    // scale of 10 m per 32766; its corner at the shape's origin.
    static PhysicsShapeDesc FlatHeightField(float cell, int16_t sample)
    {
        PhysicsShapeDesc field;
        field.kind = PhysicsShapeKind::HeightField;
        field.heightField.rows = 33;
        field.heightField.columns = 33;
        field.heightField.samples.assign(33 * 33, sample);
        field.heightField.heightScale = 10.0f / 32766.0f;
        field.heightField.rowScale = cell;
        field.heightField.columnScale = cell;
        return field;
    }

    // A triangle mesh of its own points and triangles, cooked as a mesh
    // collider's mesh is (with the cooking flags given): on a body it
    // collides as a moving mesh.
    static PhysicsShapeDesc Cooked(PhysicsSDK& sdk, const PhysicsShapeDesc& plain, uint32_t flags = 0)
    {
        PhysicsMeshCookingDesc desc;
        desc.points = plain.points.data();
        desc.pointCount = uint32_t(plain.points.size());
        desc.triangles = plain.triangles.data();
        desc.triangleCount = uint32_t(plain.triangles.size() / 3);
        desc.flags = flags;
        CookingMemoryStream stream;
        EXPECT_TRUE(CookTriangleMesh(desc, stream));
        PhysicsShapeDesc cooked;
        cooked.kind = PhysicsShapeKind::TriangleMesh;
        cooked.mesh = sdk.CreateTriangleMesh(stream);
        return cooked;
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
