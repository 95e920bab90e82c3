#include "Runtime/Export/MathBindings.gen.h"

#include "Runtime/Export/MathBindings.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/LogAssert.h"

// The bodies of the Math bindings that do more than forward: clamps,
// fallbacks and results that go out through the caller's memory.

namespace
{
constexpr const char* kSourceFile = "..\\..\\Runtime\\Export\\Generated\\Math";
// Tolerance of Matrix4x4.isIdentity, per element.
constexpr float kIdentityTolerance = 0.00001f;
} // namespace

namespace ScriptBindings
{
Vector3f Vector3_Slerp(Vector3f from, Vector3f to, float t)
{
    return Vector3Slerp(from, to, Clamp01(t));
}

// A forward that cannot be turned towards up (parallel or zero) still turns
// +z onto forward; only a zero forward has no answer, which scripts hear of
// as a plain log line rather than an error.
Quaternionf Quaternion_LookRotation(Vector3f forward, Vector3f upwards)
{
    Quaternionf rotation = kIdentityQuaternionf;
    if (LookRotation(forward, upwards, rotation))
        return rotation;
    const float length = Magnitude(forward);
    if (length > 0.00001f)
    {
        Matrix3x3f matrix;
        matrix.SetFromToRotation(Vector3f{0.0f, 0.0f, 1.0f}, forward / length);
        return Matrix3x3ToQuaternion(matrix);
    }
    LogMessage("Look rotation viewing vector is zero", 0, kSourceFile, 39, kLogNotice, nullptr);
    return kIdentityQuaternionf;
}

void Quaternion_Internal_ToAxisAngleRad(Quaternionf q, Vector3f* axis, float* angle)
{
    const AxisAngle result = QuaternionToAxisAngle(NormalizeSafe(q));
    *axis = result.axis;
    *angle = result.angle;
}

// A singular matrix comes back as the inversion left it: scripts that need
// to know ask Invert.
Matrix4x4f Matrix4x4_Inverse(Matrix4x4f m)
{
    InvertMatrix4x4(m, m);
    return m;
}

ScriptingBool Matrix4x4_get_isIdentity(Matrix4x4f* self)
{
    return ToScriptingBool(self->IsIdentity(kIdentityTolerance));
}
} // namespace ScriptBindings
