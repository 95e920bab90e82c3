#pragma once

// What the generated bodies of the Physics bindings reach: the physics
// components and the conversions of script arguments they need.

#include "PlatformDependent/Physics/PhysicsTypes.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"

// A force mode from a script; an unknown one is logged and taken as a plain
// force.
PhysicsForceMode ForceModeFromScript(int mode);
