/*
 * Turns physics values and descriptors into short one-line texts that can be compared as strings.
 * The shape, body and ray formatters are built from the vector and pose ones, so a change of
 * wording in a small formatter also changes the larger texts. The functions keep no state, and the
 * same values give the same text.
 */
#include "Tests/Support/Physics/RecordingPhysicsFormat.h"

#include "Runtime/Utilities/LogAssert.h"

std::string FormatPhysicsFloat(float value)
{
    // "%g" keeps six significant digits: 0.1f prints as 0.1, and floats that differ only beyond
    // the sixth digit print alike.
    return FormatString("%g", double(value));
}

std::string FormatPhysicsVector(const Vector3f& v)
{
    return FormatString("(%g, %g, %g)", double(v.x), double(v.y), double(v.z));
}

std::string FormatPhysicsPose(const PhysicsPose& pose)
{
    const Quaternionf& q = pose.rotation;
    // The rotation prints as x, y, z, w, so the identity pose reads "at (0, 0, 0) turned (0, 0, 0,
    // 1)". The temporary string behind c_str() lives until the whole call has returned.
    return FormatString("at %s turned (%g, %g, %g, %g)", FormatPhysicsVector(pose.position).c_str(), double(q.x),
                        double(q.y), double(q.z), double(q.w));
}

std::string FormatPhysicsUserData(const void* userData)
{
    return userData != nullptr ? "data" : "none";
}

std::string FormatPhysicsWheel(const PhysicsWheelDesc& wheel)
{
    auto tire = [](const PhysicsTireFunction& f)
    {
        // Extremum slip and value, asymptote slip and value, then stiffness.
        return FormatString("(%g, %g, %g, %g, %g)", double(f.extremumSlip), double(f.extremumValue),
                            double(f.asymptoteSlip), double(f.asymptoteValue), double(f.stiffnessFactor));
    };
    // The three spring numbers are spring, damper and target value. The longitudinal tire comes
    // before the lateral one, and motor torque before brake torque.
    return FormatString(
        "{radius %g travel %g spring %g %g %g inverse mass %g flags %u tires %s %s torques %g %g steer %g}",
        double(wheel.radius), double(wheel.suspensionTravel), double(wheel.suspension.spring),
        double(wheel.suspension.damper), double(wheel.suspension.targetValue), double(wheel.inverseWheelMass),
        wheel.wheelFlags, tire(wheel.longitudinal).c_str(), tire(wheel.lateral).c_str(), double(wheel.motorTorque),
        double(wheel.brakeTorque), double(wheel.steerAngle));
}

std::string FormatPhysicsShape(const PhysicsShapeDesc& shape)
{
    // Stays empty for a kind that the switch does not list; the text then starts "{ at".
    std::string geometry;
    switch (shape.kind)
    {
    case PhysicsShapeKind::Box:
        // Half extents, so a cube with sides of 1 prints as "box (0.5, 0.5, 0.5)".
        geometry = "box " + FormatPhysicsVector(shape.boxHalfExtents);
        break;
    case PhysicsShapeKind::Sphere:
        geometry = "sphere " + FormatPhysicsFloat(shape.radius);
        break;
    case PhysicsShapeKind::Capsule:
        geometry = "capsule " + FormatPhysicsFloat(shape.radius) + " " + FormatPhysicsFloat(shape.height);
        break;
    case PhysicsShapeKind::Convex:
        // A valid mesh handle takes precedence; the points are counted only without one.
        geometry = shape.mesh.IsValid() ? FormatString("convex mesh %u", shape.mesh.id)
                                        : FormatString("convex of %zu points", shape.points.size());
        break;
    case PhysicsShapeKind::TriangleMesh:
        // Three indices make a triangle, so 36 entries print as 12 triangles.
        geometry = shape.mesh.IsValid() ? FormatString("triangle mesh %u", shape.mesh.id)
                                        : FormatString("mesh of %zu points, %zu triangles", shape.points.size(),
                                                       shape.triangles.size() / 3);
        break;
    case PhysicsShapeKind::HeightField:
        // The scales print in the order row, height, column.
        geometry = FormatString("height field %ux%u scaled (%g, %g, %g)", shape.heightField.rows,
                                shape.heightField.columns, double(shape.heightField.rowScale),
                                double(shape.heightField.heightScale), double(shape.heightField.columnScale));
        break;
    case PhysicsShapeKind::Wheel:
        geometry = "wheel " + FormatPhysicsWheel(shape.wheel);
        break;
    }
    return FormatString("{%s %s flags %u material %u group %u user %s}", geometry.c_str(),
                        FormatPhysicsPose(shape.localPose).c_str(), shape.flags, unsigned(shape.materialIndex),
                        unsigned(shape.group), FormatPhysicsUserData(shape.userData).c_str());
}

std::string FormatPhysicsBody(const PhysicsBodyDesc& body)
{
    // The centre is a full pose, so it prints a rotation as well. Damping and velocity give the
    // linear part first, then the angular part. Flags are in hex here, but decimal for shapes and
    // wheels.
    return FormatString("{mass %g inertia %s centre %s damping %g %g velocity %s %s flags 0x%x iterations %u}",
                        double(body.mass), FormatPhysicsVector(body.massSpaceInertia).c_str(),
                        FormatPhysicsPose(body.massLocalPose).c_str(), double(body.linearDamping),
                        double(body.angularDamping), FormatPhysicsVector(body.linearVelocity).c_str(),
                        FormatPhysicsVector(body.angularVelocity).c_str(), body.flags, body.solverIterationCount);
}

std::string FormatPhysicsMaterial(const PhysicsMaterialDesc& material)
{
    // Dynamic friction comes before static, and the friction combine mode before the restitution
    // one.
    return FormatString("{friction %g %g restitution %g flags 0x%x combine %u %u}", double(material.dynamicFriction),
                        double(material.staticFriction), double(material.restitution), material.flags,
                        unsigned(material.frictionCombineMode), unsigned(material.restitutionCombineMode));
}

std::string FormatPhysicsRay(const Ray& ray, float maxDistance)
{
    // The direction prints as given, without being normalized.
    return FormatString("from %s along %s up to %g", FormatPhysicsVector(ray.origin).c_str(),
                        FormatPhysicsVector(ray.direction).c_str(), double(maxDistance));
}
