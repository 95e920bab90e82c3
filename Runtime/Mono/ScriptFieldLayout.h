#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MonoClass;
struct MonoClassField;

// How a serialized script field is stored; an array field stores elements of
// one of these kinds.
enum class ScriptFieldKind : uint8_t
{
    kBool,
    kByte,
    kInt32,
    kFloat,
    kDouble,
    kString,
    kEnum,
    kVector2,
    kVector3,
    kVector4,
    kQuaternion,
    kRect,
    kColor,
    kMatrix4x4,
    kLayerMask,
    // A reference to an engine object (script components included).
    kEngineObject,
    // An object of a serializable class of the game's assemblies, stored
    // field by field inside the field's node.
    kSerializableClass,
    // An AnimationCurve, stored as the engine's float curve; never an array
    // element.
    kAnimationCurve,
};

// One serialized field of a script class.
struct ScriptField
{
    MonoClassField* field = nullptr;
    // Owned by the runtime; valid while the assembly stays loaded.
    const char* name = "";
    // From the start of the object, header included.
    uint32_t offset = 0;
    ScriptFieldKind kind = ScriptFieldKind::kInt32;
    bool isArray = false;
    // The field's class, or an array's element class: set for enums, engine
    // objects, serializable classes, curves and every array.
    MonoClass* klass = nullptr;
    // Enums: the width of the underlying integer (1, 2, 4 or 8) and its
    // signedness; the stored form is always a 32-bit integer.
    int enumSize = 4;
    bool enumSigned = true;
    // Engine objects "PPtr<$ClassName>", serializable classes their name,
    // curves "AnimationCurve".
    std::string typeName;
};

// Serializable classes may hold each other; a chain deeper than this many
// enclosing objects stores no further serializable-class fields, so a cycle
// of classes has a finite layout.
constexpr int kMaxScriptObjectNesting = 8;

// The serialized fields of klass in stored order: the bases' fields first
// (the engine's script base classes contribute none), then the class's own
// in declaration order. nesting counts the serializable objects that enclose
// an object of klass; at kMaxScriptObjectNesting fields of serializable
// classes are left out. Needs the scripting manager with its common classes;
// empty without it. Main thread only.
std::vector<ScriptField> CollectScriptFields(MonoClass* klass, int nesting);
