/*
 * Offers native functions that take and return values of many shapes, and runs the script suite
 * that calls them. The echoing ones add 1 to each field, so a field that arrives in the wrong
 * place or gets lost on the way back gives a number the script does not expect. Others mix kinds
 * of argument, pack booleans into bits or write through pointers. A table ties each function to
 * the script method of the same name.
 */
#include "Runtime/Export/ScriptBindingTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

#include <cstdint>

// The native halves of the script suite KorvaEngine.Tests.CallingConvention:
// each takes and returns values exactly as a binding would, so the suite sees
// whether the runtime and the compiler agree on where every value travels.
namespace
{
// Records of the joint kind that mix floats and integers in one eightbyte.
struct MotorRecord
{
    float targetVelocity;
    float force;
    // Two bytes of padding follow, and with them this integer has the second eightbyte to itself.
    int16_t freeSpin;
};
struct DriveRecord
{
    // Shares its eightbyte with a float, which under the System V x86-64 rules sends both in an
    // integer register, while the last two floats travel in a vector register.
    int32_t mode;
    float positionSpring;
    float positionDamper;
    float maximumForce;
};
// The script's structs must have the same layout: 4 + 4 + 2 and 2 of padding make 12, four times 4
// make 16.
static_assert(sizeof(MotorRecord) == 12 && sizeof(DriveRecord) == 16);

// The result differs from the argument on purpose: a value merely left lying in its register or
// buffer cannot pass for a returned one.
Vector3f AddOne(Vector3f v)
{
    return {v.x + 1, v.y + 1, v.z + 1};
}

Vector2f EchoVector2(Vector2f v)
{
    return {v.x + 1, v.y + 1};
}

Vector3f EchoVector3(Vector3f v)
{
    return AddOne(v);
}

Quaternionf EchoQuaternion(Quaternionf q)
{
    return {q.x + 1, q.y + 1, q.z + 1, q.w + 1};
}

MotorRecord EchoJointMotor(MotorRecord m)
{
    // The sum is an int, and braces do not allow it to narrow to int16_t without the cast.
    return {m.targetVelocity + 1, m.force + 1, static_cast<int16_t>(m.freeSpin + 1)};
}

DriveRecord EchoJointDrive(DriveRecord d)
{
    return {d.mode + 1, d.positionSpring + 1, d.positionDamper + 1, d.maximumForce + 1};
}

Ray EchoRay(Ray r)
{
    return {AddOne(r.origin), AddOne(r.direction)};
}

Matrix4x4f EchoMatrix(Matrix4x4f m)
{
    for (float& element : m.data)
        element += 1;
    return m;
}

// Each component weighs three arguments by 1, 10 and 100, so small whole numbers show which one
// went astray: a = 1, b.x = 2 and c = 3 give 1 + 20 + 300 = 321.
Vector3f MixRecords(int a, Vector3f b, float c, Matrix4x4f d, double e, Quaternionf f, ScriptingBool g, Ray h)
{
    return {static_cast<float>(a) + 10 * b.x + 100 * c, d.data[0] + 10 * static_cast<float>(e) + 100 * f.x,
            static_cast<float>(g) + 10 * h.origin.x + 100 * h.direction.x};
}

// An instance method passes its object first, which moves the other arguments along by one. Should
// the object arrive as null, a default ray comes back in place of the shifted one.
Ray EchoRayOnInstance(MonoObject* self, Ray r, int offset)
{
    if (self == nullptr)
        return {};
    const float add = static_cast<float>(offset);
    return {{r.origin.x + add, r.origin.y + add, r.origin.z + add},
            {r.direction.x + add, r.direction.y + add, r.direction.z + add}};
}

ScriptingBool Not(ScriptingBool value)
{
    return value != 0 ? 0 : 1;
}

// Nine arguments exceed the six integer registers of System V x86-64 and the eight of 64-bit ARM,
// so the last ones travel on the stack.
int BoolsAsBits(ScriptingBool a, ScriptingBool b, ScriptingBool c, ScriptingBool d, ScriptingBool e, ScriptingBool f,
                ScriptingBool g, ScriptingBool h, ScriptingBool i)
{
    // Exactly 1 counts: the runtime hands over 0 or 1, never another value.
    int bits = 0;
    // The first argument sets bit 0 and the ninth bit 8: a, c and i alone give 1 + 4 + 256 = 261.
    int bit = 1;
    for (const ScriptingBool value : {a, b, c, d, e, f, g, h, i})
    {
        if (value == 1)
            bits |= bit;
        bit <<= 1;
    }
    return bits;
}

// Neighbouring arguments change between double, float and int, so one read with the wrong width or
// from the wrong kind of register alters the sum.
double MixScalars(double a, float b, int c, double d, float e, int f, double g, float h, int i, double j)
{
    return a + b + c + d + e + f + g + h + i + j;
}

// The vector, integer, ray and toggled arguments are read before they are written, as for ref; the
// other four are only written, as for out.
void RefsAndOuts(Vector3f* vector, int* integer, float* single, ScriptingBool* flag, Ray* ray, Matrix4x4f* matrix,
                 ScriptingBool* toggled, double* wide)
{
    *vector = AddOne(*vector);
    *integer += 1;
    *single = 7;
    *flag = 1;
    *ray = {AddOne(ray->origin), AddOne(ray->direction)};
    // Sixteen different values in storage order, so swapped rows and columns would show.
    for (int k = 0; k < 16; ++k)
        matrix->data[k] = static_cast<float>(k + 1);
    *toggled = *toggled != 0 ? 0 : 1;
    *wide = -0.25;
}

// Neighbouring literals join, so the script method must be named exactly like the native function.
#define KORVA_ECHO(name)                                                                                               \
    ScriptTestFunction                                                                                                 \
    {                                                                                                                  \
        "KorvaEngine.Tests.CallingConvention::" #name, reinterpret_cast<const void*>(&name)                            \
    }
const ScriptTestFunction kCallingConventionFunctions[] = {
    KORVA_ECHO(EchoVector2),       KORVA_ECHO(EchoVector3), KORVA_ECHO(EchoQuaternion), KORVA_ECHO(EchoJointMotor),
    KORVA_ECHO(EchoJointDrive),    KORVA_ECHO(EchoRay),     KORVA_ECHO(EchoMatrix),     KORVA_ECHO(MixRecords),
    KORVA_ECHO(EchoRayOnInstance), KORVA_ECHO(Not),         KORVA_ECHO(BoolsAsBits),    KORVA_ECHO(MixScalars),
    KORVA_ECHO(RefsAndOuts),
};
#undef KORVA_ECHO

TEST(ScriptCallingConvention, ValuesCrossIntoNativeFunctionsAndBackUnchanged)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(StartScriptTestRuntime({"ExportTestScripts.dll"}));
            AddScriptTestFunctions(kCallingConventionFunctions);
            ExpectScriptSuitePasses("KorvaEngine.Tests.CallingConvention");
            StopScriptTestRuntime();
        });
}
} // namespace
