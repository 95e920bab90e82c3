/*
 * Compares the layout of managed value types with the engine's records, so that a value can cross
 * between the two as plain bytes. CheckEngineValueLayouts holds one table of field names and
 * native offsets per record and hands each to CheckManagedValueLayout, which asks the runtime for
 * the managed size and offsets and logs the differences. Records without an engine type here are
 * described by local structs that serve only sizeof and offsetof. The results are gathered in one
 * flag, so a mismatch in one record does not keep the later ones from being checked.
 */
#include "Runtime/Mono/ManagedValueLayout.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedTypeCodes.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstddef>

using namespace MonoAPI;

namespace
{
// Scripts see a four-float vector; the engine keeps it as four floats.
struct Vector4Record
{
    float x, y, z, w;
};

// A particle as scripts read and write it: energy in seconds, colour 0 to 1.
struct ParticleRecord
{
    // With four-byte floats and no padding the members start at 0, 12, 24, 28 and 32, and the
    // record takes 48 bytes. Moving or resizing a member shifts the expected offsets, so the
    // managed struct has to change with it.
    float position[3];
    float velocity[3];
    float size;
    float energy;
    float color[4];
};

// A curve key as scripts hold it.
struct KeyframeRecord
{
    // Four floats at bytes 0, 4, 8 and 12. The members pair with the managed ones by the names
    // given in CheckEngineValueLayouts, not by their own names.
    float time, value, inTangent, outTangent;
};
} // namespace

// Works in two stages: a missing class or a wrong overall size ends the check at once, because
// field offsets would tell nothing more, while the field loop runs to its end and logs each field
// that differs.
bool CheckManagedValueLayout(MonoClass* klass, const char* className, size_t nativeSize,
                             std::initializer_list<ManagedFieldOffset> fields)
{
    if (klass == nullptr)
    {
        ErrorString(FormatString("The managed record %s is missing; it cannot cross to the engine", className));
        return false;
    }
    uint32_t alignment = 0;
    const int32_t managedSize = mono_class_value_size(klass, &alignment);
    // The value size leaves out the object header, so it compares directly with a native sizeof. A
    // reference type is refused here even when its size happens to agree.
    if (!mono_class_is_valuetype(klass) || managedSize != static_cast<int32_t>(nativeSize))
    {
        ErrorString(FormatString("The managed record %s is %d bytes but the engine's is %d", className,
                                 static_cast<int>(managedSize), static_cast<int>(nativeSize)));
        return false;
    }
    bool matches = true;
    for (const ManagedFieldOffset& expected : fields)
    {
        // The runtime counts the object header in a field's offset, even for value types. With
        // 8-byte pointers the header is 16 bytes, so a y reported at 20 lies at byte 4 of the
        // value. A field that is not found gets -1, which equals no native offset and so is logged
        // as lying at byte -1.
        MonoClassField* field = mono_class_get_field_from_name(klass, expected.name);
        const long managedOffset = field != nullptr ? static_cast<long>(mono_field_get_offset(field)) -
                                                          static_cast<long>(kManagedObjectHeaderSize)
                                                    : -1L;
        if (managedOffset != static_cast<long>(expected.offset))
        {
            ErrorString(
                FormatString("The field %s.%s lies at byte %li in the managed record but at %li in the engine's",
                             className, expected.name, managedOffset, static_cast<long>(expected.offset)));
            matches = false;
        }
    }
    return matches;
}

bool CheckEngineValueLayouts(const CommonScriptingClasses& c)
{
    // Unit for the matrix table, whose offsets are written as element numbers instead of offsetof.
    // For example m23 is row 2, column 3, so 3 * 4 + 2 = 14 floats, or byte 56. Of the sampled
    // elements, m10 at 1 and m01 at 4 tell the column order from the row order, where the two
    // would be swapped.
    constexpr size_t kFloat = sizeof(float);
    bool matches = true;
    // The &= always evaluates its right side, so the check runs even after an earlier failure; a
    // && chain would stop at the first one.
    matches &= CheckManagedValueLayout(c.vector2, "Vector2", sizeof(Vector2f),
                                       {{"x", offsetof(Vector2f, x)}, {"y", offsetof(Vector2f, y)}});
    matches &= CheckManagedValueLayout(
        c.vector3, "Vector3", sizeof(Vector3f),
        {{"x", offsetof(Vector3f, x)}, {"y", offsetof(Vector3f, y)}, {"z", offsetof(Vector3f, z)}});
    matches &= CheckManagedValueLayout(c.vector4, "Vector4", sizeof(Vector4Record),
                                       {{"x", offsetof(Vector4Record, x)},
                                        {"y", offsetof(Vector4Record, y)},
                                        {"z", offsetof(Vector4Record, z)},
                                        {"w", offsetof(Vector4Record, w)}});
    matches &= CheckManagedValueLayout(c.quaternion, "Quaternion", sizeof(Quaternionf),
                                       {{"x", offsetof(Quaternionf, x)},
                                        {"y", offsetof(Quaternionf, y)},
                                        {"z", offsetof(Quaternionf, z)},
                                        {"w", offsetof(Quaternionf, w)}});
    matches &= CheckManagedValueLayout(c.rect, "Rect", sizeof(Rectf),
                                       {{"x", offsetof(Rectf, x)},
                                        {"y", offsetof(Rectf, y)},
                                        {"width", offsetof(Rectf, width)},
                                        {"height", offsetof(Rectf, height)}});
    matches &= CheckManagedValueLayout(c.color, "Color", sizeof(ColorRGBA),
                                       {{"r", offsetof(ColorRGBA, r)},
                                        {"g", offsetof(ColorRGBA, g)},
                                        {"b", offsetof(ColorRGBA, b)},
                                        {"a", offsetof(ColorRGBA, a)}});
    // Column-major: element (row r, column c) at data[c * 4 + r].
    matches &= CheckManagedValueLayout(c.matrix4x4, "Matrix4x4", sizeof(Matrix4x4f),
                                       {{"m00", 0 * kFloat},
                                        {"m10", 1 * kFloat},
                                        {"m30", 3 * kFloat},
                                        {"m01", 4 * kFloat},
                                        {"m23", 14 * kFloat},
                                        {"m33", 15 * kFloat}});
    matches &= CheckManagedValueLayout(c.particle, "Particle", sizeof(ParticleRecord),
                                       {{"position", offsetof(ParticleRecord, position)},
                                        {"velocity", offsetof(ParticleRecord, velocity)},
                                        {"size", offsetof(ParticleRecord, size)},
                                        {"energy", offsetof(ParticleRecord, energy)},
                                        {"color", offsetof(ParticleRecord, color)}});
    // The managed fields carry an m_ prefix. The lookup goes by these exact names, so renaming one
    // in the script assembly makes its check fail as a missing field.
    matches &= CheckManagedValueLayout(c.keyframe, "Keyframe", sizeof(KeyframeRecord),
                                       {{"m_Time", offsetof(KeyframeRecord, time)},
                                        {"m_Value", offsetof(KeyframeRecord, value)},
                                        {"m_InTangent", offsetof(KeyframeRecord, inTangent)},
                                        {"m_OutTangent", offsetof(KeyframeRecord, outTangent)}});
    return matches;
}
