#pragma once

// What the generated bodies of the Physics bindings reach: the physics
// components and the conversions of script arguments they need.

#include "Backends/Physics/PhysicsTypes.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PrimitiveColliders.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Filters/Mesh/MeshCollider.h"
#include "Runtime/Mono/ScriptPhysicsRecords.h"

// A force mode from a script; an unknown one is logged and taken as a plain
// force.
PhysicsForceMode ForceModeFromScript(int mode);
// An interpolation mode from a script; an unknown one means none.
RigidbodyInterpolation InterpolationFromScript(int mode);

// Scripts keep a hinge motor's free spin in 16 bits: they read the low 16
// bits of the stored value and store theirs sign-extended.
ScriptJointMotor MotorToScript(const JointMotor& motor);
JointMotor MotorFromScript(const ScriptJointMotor& motor);
