#pragma once

// What the generated bodies of the Math bindings reach: the engine's vector,
// rotation, matrix, bounds and noise routines.

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/EulerAngles.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/RotationBuilders.h"
#include "Runtime/Math/VectorRotation.h"
#include "Runtime/Utilities/BitUtility.h"

#include <cstdint>
