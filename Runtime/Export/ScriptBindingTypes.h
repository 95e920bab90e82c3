#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

// The types that native signatures of bindings name: the runtime's handles
// of managed strings, arrays and objects (opaque to the engine), the managed
// bool, and the engine's value records that cross by value (laid out as their
// managed counterparts; the runtime checks the layouts when it loads the
// engine assembly).
struct MonoArray;
struct MonoObject;
struct MonoString;
// The physics hits as scripts hold them (Runtime/Mono/ScriptPhysicsRecords.h).
struct ScriptRaycastHit;
struct ScriptWheelHit;
// A view id crosses as its three words (Runtime/Network/NetworkViewID.h).
struct NetworkViewID;
// Curve keys cross as the engine's float keys (Runtime/Animation/Keyframe.h).
template <class T> struct Keyframe;

// A managed bool as it crosses into and out of native functions: one byte.
// Arguments count as true when non-zero; results are 0 or 1.
using ScriptingBool = uint8_t;

inline ScriptingBool ToScriptingBool(bool value)
{
    return value ? 1 : 0;
}
