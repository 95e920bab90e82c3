#pragma once

#include "Backends/Physics/PhysicsTypes.h"

#include <string>

// The text the recording rigid-body layer writes for each kind of argument.
// Floats print in their shortest exact-enough form ("%g"); user data prints
// as "data" or "none", never as an address, so call lists compare as text.
std::string FormatPhysicsFloat(float value);
std::string FormatPhysicsVector(const Vector3f& v);
std::string FormatPhysicsPose(const PhysicsPose& pose);
std::string FormatPhysicsWheel(const PhysicsWheelDesc& wheel);
std::string FormatPhysicsShape(const PhysicsShapeDesc& shape);
std::string FormatPhysicsBody(const PhysicsBodyDesc& body);
std::string FormatPhysicsMaterial(const PhysicsMaterialDesc& material);
std::string FormatPhysicsRay(const Ray& ray, float maxDistance);
std::string FormatPhysicsUserData(const void* userData);
