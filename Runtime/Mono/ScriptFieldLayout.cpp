/*
 * Works out which fields of a script class are stored and in what form, by reading the runtime's
 * metadata. CollectScriptFields starts a recursive walk that handles the base classes before the
 * class itself. Each level filters its fields by flags and access, then passes the type to the
 * classifiers, which return a kind with its class and type name, or nothing for a type that is not
 * stored. Accepted fields are appended to one shared vector, so the order of the walk is the
 * stored order.
 */
#include "Runtime/Mono/ScriptFieldLayout.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ManagedTypeCodes.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoManager.h"

#include <optional>

using namespace MonoAPI;

namespace
{
// Field flags of the runtime's metadata.
constexpr uint32_t kFieldAccessMask = 0x7;
// Protected: odd accesses are private, internal and protected-or-internal.
constexpr uint32_t kFieldAccessFamily = 0x4;
constexpr uint32_t kFieldStatic = 0x10;
constexpr uint32_t kFieldInitOnly = 0x20;
constexpr uint32_t kFieldNotSerialized = 0x80;
// Class flag of a class marked [Serializable].
constexpr uint32_t kClassSerializable = 0x2000;

// The part of a ScriptField that follows from its type alone; CollectClassLevel copies it into the
// entry. The enum members keep their defaults for other kinds, and typeName stays empty except for
// the results of ClassifyClass.
struct ClassifiedType
{
    ScriptFieldKind kind;
    MonoClass* klass = nullptr;
    int enumSize = 4;
    bool enumSigned = true;
    std::string typeName;
};

ClassifiedType Classified(ScriptFieldKind kind, MonoClass* klass = nullptr, std::string typeName = {})
{
    ClassifiedType type{kind, klass, 4, true, std::move(typeName)};
    return type;
}

// What the classifiers need to know about the level being walked. It holds references, so it must
// not outlive the CollectClassLevel call that builds it.
struct WalkContext
{
    const CommonScriptingClasses& common;
    const MonoManager& manager;
    // The class whose own fields are being walked.
    MonoClass* walkedClass;
    // False once the enclosing objects reach kMaxScriptObjectNesting: at nesting 7 a serializable
    // class is still accepted, at 8 it is left out.
    bool nestingAllowed;
};

// Asked separately for each level of the hierarchy, so the attribute on a derived class does not
// open the private fields of its bases. The attribute list belongs to the caller and is freed here
// after the test.
bool HasSerializePrivateVariables(MonoClass* klass, const CommonScriptingClasses& common)
{
    if (common.serializePrivateVariables == nullptr)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_class(klass);
    if (attributes == nullptr)
        return false;
    const bool has = mono_custom_attrs_has_attr(attributes, common.serializePrivateVariables) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

// The width and signedness of an enum's underlying integer: the type of its
// one instance field.
std::optional<std::pair<int, bool>> EnumStorage(MonoClass* enumClass)
{
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(enumClass, &iterator))
    {
        // An enum's named constants are static fields of the enum class. Skipping them leaves the
        // one instance field that holds the value; for an enum based on byte that gives width 1,
        // unsigned.
        if ((mono_field_get_flags(field) & kFieldStatic) != 0)
            continue;
        switch (mono_type_get_type(mono_field_get_type(field)))
        {
        case kManagedTypeInt8:
            return std::pair{1, true};
        case kManagedTypeUInt8:
            return std::pair{1, false};
        case kManagedTypeInt16:
            return std::pair{2, true};
        case kManagedTypeUInt16:
        case kManagedTypeChar:
            return std::pair{2, false};
        case kManagedTypeInt32:
            return std::pair{4, true};
        case kManagedTypeUInt32:
            return std::pair{4, false};
        case kManagedTypeInt64:
            return std::pair{8, true};
        case kManagedTypeUInt64:
            return std::pair{8, false};
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Enums are tested first because they are value types too. Other structs are accepted only if they
// are exactly one of the engine's math or mask classes, so a struct defined by a game yields
// nothing and its field is left out.
std::optional<ClassifiedType> ClassifyValueType(MonoClass* klass, const CommonScriptingClasses& common)
{
    if (klass == nullptr)
        return std::nullopt;
    if (mono_class_is_enum(klass))
    {
        const auto storage = EnumStorage(klass);
        if (!storage)
            return std::nullopt;
        ClassifiedType type{ScriptFieldKind::kEnum, klass, storage->first, storage->second, {}};
        return type;
    }
    const std::pair<MonoClass*, ScriptFieldKind> kValueTypes[] = {
        {common.vector2, ScriptFieldKind::kVector2},     {common.vector3, ScriptFieldKind::kVector3},
        {common.vector4, ScriptFieldKind::kVector4},     {common.quaternion, ScriptFieldKind::kQuaternion},
        {common.rect, ScriptFieldKind::kRect},           {common.color, ScriptFieldKind::kColor},
        {common.matrix4x4, ScriptFieldKind::kMatrix4x4}, {common.layerMask, ScriptFieldKind::kLayerMask},
    };
    for (const auto& [candidate, kind] : kValueTypes)
    {
        if (candidate != nullptr && candidate == klass)
            return Classified(kind, klass);
    }
    return std::nullopt;
}

// The order of the tests decides the kind: curves first, then classes with an engine class ID, and
// only then plain serializable classes, which have further conditions to meet.
std::optional<ClassifiedType> ClassifyClass(MonoClass* klass, const WalkContext& context)
{
    if (klass == nullptr)
        return std::nullopt;
    if (klass == context.common.animationCurve)
        return Classified(ScriptFieldKind::kAnimationCurve, klass, "AnimationCurve");
    // A field of a class named Light, for example, gets the type name "PPtr<$Light>".
    if (QueryClassIDForManagedClass(klass) != kNoClassID)
        return Classified(ScriptFieldKind::kEngineObject, klass,
                          std::string("PPtr<$") + mono_class_get_name(klass) + ">");
    // A field of the very class that declares it is dropped at any depth, so a Node with a Node
    // field stores no link. Cycles through several classes pass this test and are ended by the
    // nesting limit instead.
    if (!context.nestingAllowed || klass == context.walkedClass ||
        (mono_class_get_flags(klass) & kClassSerializable) == 0)
        return std::nullopt;
    // The [Serializable] flag alone is not enough: core library classes carry it too, so the class
    // must also come from an assembly the manager has an index for.
    MonoImage* image = mono_class_get_image(klass);
    if (image == mono_get_corlib() || context.manager.GetAssemblyIndexFromImage(image) == -1)
        return std::nullopt;
    return Classified(ScriptFieldKind::kSerializableClass, klass, mono_class_get_name(klass));
}

// Element types of a one-dimensional array: the scalars but double, and the
// value types and classes a single field may have but curves.
std::optional<ClassifiedType> ClassifyArrayElement(MonoClass* element, const WalkContext& context)
{
    // Curves are refused here because ClassifyClass would accept them. The results below all carry
    // the element class, which the transfer needs to size and create arrays.
    if (element == nullptr || element == context.common.animationCurve)
        return std::nullopt;
    switch (mono_type_get_type(mono_class_get_type(element)))
    {
    case kManagedTypeBoolean:
        return Classified(ScriptFieldKind::kBool, element);
    case kManagedTypeUInt8:
        return Classified(ScriptFieldKind::kByte, element);
    case kManagedTypeInt32:
        return Classified(ScriptFieldKind::kInt32, element);
    case kManagedTypeSingle:
        return Classified(ScriptFieldKind::kFloat, element);
    case kManagedTypeString:
        return Classified(ScriptFieldKind::kString, element);
    case kManagedTypeValueType:
        return ClassifyValueType(element, context.common);
    case kManagedTypeClass:
        return ClassifyClass(element, context);
    default:
        return std::nullopt;
    }
}

// Types without a case are not stored. That covers the other integer widths and generic types such
// as List<int>. Scalars carry no class here, unlike array elements.
std::optional<ClassifiedType> ClassifyFieldType(MonoType* type, const WalkContext& context)
{
    switch (mono_type_get_type(type))
    {
    case kManagedTypeBoolean:
        return Classified(ScriptFieldKind::kBool);
    case kManagedTypeUInt8:
        return Classified(ScriptFieldKind::kByte);
    case kManagedTypeInt32:
        return Classified(ScriptFieldKind::kInt32);
    case kManagedTypeSingle:
        return Classified(ScriptFieldKind::kFloat);
    case kManagedTypeDouble:
        return Classified(ScriptFieldKind::kDouble);
    case kManagedTypeString:
        return Classified(ScriptFieldKind::kString);
    case kManagedTypeValueType:
        return ClassifyValueType(mono_type_get_class(type), context.common);
    case kManagedTypeClass:
        return ClassifyClass(mono_type_get_class(type), context);
    default:
        return std::nullopt;
    }
}

// Appends the fields of klass to out after those of its bases. For C derived from B derived from
// MonoBehaviour, the recursion stops at B, so B's fields come first and then C's. nesting is
// passed on unchanged because the bases are part of the same object.
void CollectClassLevel(MonoClass* klass, const CommonScriptingClasses& common, const MonoManager& manager, int nesting,
                       std::vector<ScriptField>& out)
{
    MonoClass* base = mono_class_get_parent(klass);
    if (base != nullptr && base != common.monoBehaviour && base != common.scriptableObject &&
        base != mono_get_object_class())
        CollectClassLevel(base, common, manager, nesting, out);

    const bool serializePrivate = HasSerializePrivateVariables(klass, common);
    const WalkContext context{common, manager, klass, nesting < kMaxScriptObjectNesting};
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        const uint32_t flags = mono_field_get_flags(field);
        // Static, readonly and [NonSerialized] fields are dropped whatever their access, even when
        // the class serializes its private variables.
        if ((flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) != 0)
            continue;
        // Public is 6, which is even and not 4, so it passes. Private (1) and internal (3) are odd
        // and protected is 4, so those need serializePrivate.
        const uint32_t access = flags & kFieldAccessMask;
        // Public, family-and-assembly and compiler-controlled fields.
        if (!serializePrivate && ((access & 1) != 0 || access == kFieldAccessFamily))
            continue;

        MonoType* type = mono_field_get_type(field);
        std::optional<ClassifiedType> classified;
        bool isArray = false;
        // Only one-dimensional arrays have this type code, and for them mono_type_get_class gives
        // the element class. Arrays of higher rank go to ClassifyFieldType, which has no case for
        // them.
        if (mono_type_get_type(type) == kManagedTypeVector)
        {
            isArray = true;
            classified = ClassifyArrayElement(mono_type_get_class(type), context);
        }
        else
        {
            classified = ClassifyFieldType(type, context);
        }
        // An unsupported type leaves no entry and no message; the walk goes on with the next
        // field.
        if (!classified)
            continue;

        ScriptField entry;
        entry.field = field;
        entry.name = mono_field_get_name(field);
        entry.offset = mono_field_get_offset(field);
        entry.kind = classified->kind;
        entry.isArray = isArray;
        entry.klass = classified->klass;
        entry.enumSize = classified->enumSize;
        entry.enumSigned = classified->enumSigned;
        entry.typeName = std::move(classified->typeName);
        out.push_back(std::move(entry));
    }
}
} // namespace

// Nothing is cached: every call walks the metadata again, and the field transfer makes one for
// each object it visits.
std::vector<ScriptField> CollectScriptFields(MonoClass* klass, int nesting)
{
    std::vector<ScriptField> fields;
    const MonoManager* manager = GetMonoManager();
    if (klass == nullptr || manager == nullptr)
        return fields;
    CollectClassLevel(klass, manager->GetCommonClasses(), *manager, nesting, fields);
    return fields;
}
