#include "Runtime/Mono/ScriptFieldTransfer.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedCalls.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/ScriptFieldLayout.h"
#include "Runtime/Serialize/BitField.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace MonoAPI;

namespace
{
constexpr FieldMetaFlags kScriptFieldFlags = kFieldFlagSetting;
constexpr FieldMetaFlags kScriptByteFieldFlags = kFieldFlagSetting | kFieldFlagToggle;

// What the records below cannot carry themselves: how deep the walk is, the
// class of array elements a container creates, and the pointer type name of
// the reference array being transferred. Saved and restored around every
// use, so a transfer started from inside another (a constructor that clones
// an object) leaves it as it found it.
struct WalkState
{
    int nesting = 0;
    MonoClass* recordClass = nullptr;
    const char* pointerTypeName = "PPtr<$Object>";
};
WalkState s_Walk;

template <class T> class ScopedValue
{
public:
    ScopedValue(T& target, T value)
        : m_Target(target)
        , m_Saved(target)
    {
        m_Target = value;
    }
    ~ScopedValue() { m_Target = m_Saved; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_Target;
    T m_Saved;
};

// Array elements stored under the script layout's type names.
struct ScriptInt
{
    int32_t value = 0;
};
struct ScriptByte
{
    uint8_t value = 0;
};
// Four floats stored as "Vector3f", as a script's Vector4 is.
struct ScriptVector4
{
    Vector4f value{};
};
struct ScriptReference
{
    InstanceID id = 0;
};

// A new object of a script class; its own default constructor runs when
// construct is set (an exception is logged and the object kept).
MonoObject* NewScriptObject(MonoClass* klass, bool construct)
{
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    if (object == nullptr || !construct)
        return object;
    MonoObject* exception = nullptr;
    RunDefaultConstructor(object, &exception);
    if (exception != nullptr)
        LogManagedException(exception, nullptr);
    return object;
}

// An object of a serializable script class while its fields are transferred,
// held through a pinned handle: records live in native containers, which the
// collector neither scans nor updates. A record made by a container (an
// element beyond the current array) takes the walk's element class and gets
// its object when first transferred.
class ScriptObjectRecord
{
public:
    ScriptObjectRecord()
        : m_Class(s_Walk.recordClass)
    {
    }
    ScriptObjectRecord(MonoObject* object, MonoClass* klass)
        : m_Class(klass)
    {
        Hold(object);
    }
    ScriptObjectRecord(ScriptObjectRecord&& other) noexcept
        : m_Handle(std::exchange(other.m_Handle, 0))
        , m_Class(other.m_Class)
    {
    }
    ScriptObjectRecord& operator=(ScriptObjectRecord&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            m_Handle = std::exchange(other.m_Handle, 0);
            m_Class = other.m_Class;
        }
        return *this;
    }
    ~ScriptObjectRecord() { Release(); }

    MonoObject* GetObject() const { return m_Handle != 0 ? mono_gchandle_get_target(m_Handle) : nullptr; }
    MonoClass* GetClass() const { return m_Class; }
    MonoObject* EnsureObject(bool construct)
    {
        if (m_Handle == 0 && m_Class != nullptr)
            Hold(NewScriptObject(m_Class, construct));
        return GetObject();
    }

private:
    void Hold(MonoObject* object)
    {
        if (object != nullptr)
            m_Handle = mono_gchandle_new(object, 1);
    }
    void Release()
    {
        if (m_Handle != 0)
            mono_gchandle_free(m_Handle);
        m_Handle = 0;
    }

    uint32_t m_Handle = 0;
    MonoClass* m_Class = nullptr;
};

template <class TransferFunction> void TransferRecordFields(ScriptObjectRecord& record, TransferFunction& transfer);
} // namespace

template <> struct SerializeTraits<ScriptInt>
{
    static const char* GetTypeString() { return "int"; }
    template <class TransferFunction> static void Transfer(ScriptInt& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
    static constexpr bool kIsBasicType = true;
    static constexpr bool kIsPlainStreamData = true;
    static constexpr int kMinimumStreamSize = 4;
};

template <> struct SerializeTraits<ScriptByte>
{
    static const char* GetTypeString() { return "UInt8"; }
    template <class TransferFunction> static void Transfer(ScriptByte& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
    static constexpr bool kIsBasicType = true;
    static constexpr bool kIsPlainStreamData = true;
    static constexpr int kMinimumStreamSize = 1;
};

template <> struct SerializeTraits<ScriptVector4> : PlainMathRecordTraits<ScriptVector4>
{
    static const char* GetTypeString() { return "Vector3f"; }
    template <class TransferFunction> static void Transfer(ScriptVector4& data, TransferFunction& transfer)
    {
        TransferFourFloatRecord(data.value, transfer);
    }
};

template <> struct SerializeTraits<ScriptReference>
{
    static const char* GetTypeString() { return s_Walk.pointerTypeName; }
    template <class TransferFunction> static void Transfer(ScriptReference& data, TransferFunction& transfer)
    {
        transfer.TransferPersistentPointer(data.id);
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsPlainStreamData = false;
    static constexpr int kMinimumStreamSize = 8;
};

template <> struct SerializeTraits<ScriptObjectRecord>
{
    static const char* GetTypeString() { return "Generic Mono"; }
    template <class TransferFunction> static void Transfer(ScriptObjectRecord& data, TransferFunction& transfer)
    {
        TransferRecordFields(data, transfer);
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsPlainStreamData = false;
    static constexpr int kMinimumStreamSize = 1;
};

namespace
{
uint8_t* FieldAddress(MonoObject* object, const ScriptField& field)
{
    return reinterpret_cast<uint8_t*>(object) + field.offset;
}

MonoObject* LoadReference(MonoObject* object, const ScriptField& field)
{
    MonoObject* value = nullptr;
    mono_field_get_value(object, field.field, &value);
    return value;
}

void StoreReference(MonoObject* object, const ScriptField& field, void* value)
{
    mono_gc_wbarrier_set_field(object, FieldAddress(object, field), static_cast<MonoObject*>(value));
}

// The value of an enum of any width as the 32-bit integer it is stored as.
int32_t LoadEnumValue(const uint8_t* address, const ScriptField& field)
{
    switch (field.enumSize)
    {
    case 1:
    {
        uint8_t value;
        std::memcpy(&value, address, 1);
        return field.enumSigned ? int32_t(int8_t(value)) : int32_t(value);
    }
    case 2:
    {
        uint16_t value;
        std::memcpy(&value, address, 2);
        return field.enumSigned ? int32_t(int16_t(value)) : int32_t(value);
    }
    case 8:
    {
        uint64_t value;
        std::memcpy(&value, address, 8);
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }
    default:
    {
        int32_t value;
        std::memcpy(&value, address, 4);
        return value;
    }
    }
}

// Writes only the enum's own bytes.
void StoreEnumValue(uint8_t* address, const ScriptField& field, int32_t stored)
{
    switch (field.enumSize)
    {
    case 1:
    {
        const uint8_t value = static_cast<uint8_t>(stored);
        std::memcpy(address, &value, 1);
        break;
    }
    case 2:
    {
        const uint16_t value = static_cast<uint16_t>(stored);
        std::memcpy(address, &value, 2);
        break;
    }
    case 8:
    {
        const int64_t value = field.enumSigned ? int64_t(stored) : int64_t(uint32_t(stored));
        std::memcpy(address, &value, 8);
        break;
    }
    default:
        std::memcpy(address, &stored, 4);
        break;
    }
}

// The wrapper of the object id names when that object is of the field's
// class; null otherwise, with a message when an object of another class was
// found, so a script never sees an object its field cannot hold.
MonoObject* WrapperForField(InstanceID id, MonoClass* fieldClass)
{
    MonoObject* wrapper = GetOrCreateManagedWrapperByID(id);
    if (wrapper == nullptr)
        return nullptr;
    MonoClass* objectClass = mono_object_get_class(wrapper);
    if (objectClass == fieldClass || mono_class_is_subclass_of(objectClass, fieldClass, 0))
        return wrapper;
    ErrorString(FormatString("A script field of type %s refers to instance %d of class %s; it is treated as null",
                             mono_class_get_name(fieldClass), static_cast<int>(id), mono_class_get_name(objectClass)));
    return nullptr;
}

template <class TransferFunction> class ScriptFieldWalker
{
public:
    explicit ScriptFieldWalker(TransferFunction& transfer)
        : m_Transfer(transfer)
    {
    }

    void TransferObject(MonoObject* object, MonoClass* klass)
    {
        for (const ScriptField& field : CollectScriptFields(klass, s_Walk.nesting))
        {
            if (field.isArray)
                TransferArrayField(object, field);
            else
                TransferSingleField(object, field);
        }
    }

private:
    // Reading as written: the stream holds exactly this layout.
    static constexpr bool kStreamRead = TransferFunction::IsReading() && !TransferFunction::IsReadingByName();
    // Writing, remapping and reading by name start from the current values.
    static constexpr bool kUsesCurrentValues = !kStreamRead && !TransferFunction::IsBuildingTypeTree();
    static constexpr bool kRemapping = TransferFunction::IsRemappingPointers();

    void TransferSingleField(MonoObject* object, const ScriptField& field)
    {
        switch (field.kind)
        {
        case ScriptFieldKind::kEngineObject:
            TransferReference(object, field);
            return;
        case ScriptFieldKind::kSerializableClass:
            TransferNestedObject(object, field);
            return;
        default:
            break;
        }
        if constexpr (!kRemapping)
        {
            switch (field.kind)
            {
            case ScriptFieldKind::kBool:
            case ScriptFieldKind::kByte:
                TransferOneByte(object, field);
                break;
            case ScriptFieldKind::kInt32:
                TransferValue<int32_t>(object, field, "int");
                break;
            case ScriptFieldKind::kFloat:
                TransferValue<float>(object, field, "float");
                break;
            case ScriptFieldKind::kDouble:
                TransferValue<double>(object, field, "double");
                break;
            case ScriptFieldKind::kString:
                TransferString(object, field);
                break;
            case ScriptFieldKind::kEnum:
                TransferEnum(object, field);
                break;
            case ScriptFieldKind::kVector2:
                TransferValue<Vector2f>(object, field, "Vector2f");
                break;
            case ScriptFieldKind::kVector3:
                TransferValue<Vector3f>(object, field, "Vector3f");
                break;
            case ScriptFieldKind::kVector4:
                TransferValue<Vector4f>(object, field, "Vector3f");
                break;
            case ScriptFieldKind::kQuaternion:
                TransferValue<Quaternionf>(object, field, "Quaternionf");
                break;
            case ScriptFieldKind::kRect:
                TransferValue<Rectf>(object, field, "Rectf");
                break;
            case ScriptFieldKind::kColor:
                TransferValue<ColorRGBA>(object, field, "ColorRGBA");
                break;
            case ScriptFieldKind::kMatrix4x4:
                TransferValue<Matrix4x4f>(object, field, "Matrix4x4f");
                break;
            case ScriptFieldKind::kLayerMask:
                TransferValue<BitField>(object, field, "BitField");
                break;
            default:
                break;
            }
        }
    }

    // Values whose memory layout is the managed field's.
    template <class T> void TransferValue(MonoObject* object, const ScriptField& field, const char* typeName)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        uint8_t* address = FieldAddress(object, field);
        T value;
        std::memcpy(&value, address, sizeof(T));
        m_Transfer.TransferWithTypeName(value, field.name, typeName, kScriptFieldFlags);
        if constexpr (TransferFunction::IsReading())
            std::memcpy(address, &value, sizeof(T));
    }

    void TransferOneByte(MonoObject* object, const ScriptField& field)
    {
        uint8_t* address = FieldAddress(object, field);
        uint8_t value = *address;
        m_Transfer.TransferWithTypeName(value, field.name, "UInt8", kScriptByteFieldFlags);
        m_Transfer.AlignTo4();
        if constexpr (TransferFunction::IsReading())
            *address = field.kind == ScriptFieldKind::kBool ? uint8_t(value != 0) : value;
    }

    void TransferEnum(MonoObject* object, const ScriptField& field)
    {
        uint8_t* address = FieldAddress(object, field);
        int32_t value = LoadEnumValue(address, field);
        m_Transfer.TransferWithTypeName(value, field.name, "int", kScriptFieldFlags);
        if constexpr (TransferFunction::IsReading())
            StoreEnumValue(address, field, value);
    }

    void TransferString(MonoObject* object, const ScriptField& field)
    {
        std::string text;
        if constexpr (kUsesCurrentValues)
            text = ManagedStringToString(reinterpret_cast<MonoString*>(LoadReference(object, field)));
        m_Transfer.TransferWithTypeName(text, field.name, "string", kScriptFieldFlags);
        if constexpr (TransferFunction::IsReading())
            StoreReference(object, field, NewManagedStringFromString(text));
    }

    void TransferReference(MonoObject* object, const ScriptField& field)
    {
        ScriptReference reference;
        if constexpr (kUsesCurrentValues)
            reference.id = GetInstanceIDFromManagedWrapper(LoadReference(object, field));
        m_Transfer.TransferWithTypeName(reference, field.name, field.typeName.c_str(), kScriptFieldFlags);
        if constexpr (TransferFunction::IsReading() || kRemapping)
            StoreReference(object, field, WrapperForField(reference.id, field.klass));
    }

    void TransferNestedObject(MonoObject* object, const ScriptField& field)
    {
        MonoObject* nested = LoadReference(object, field);
        if (nested == nullptr)
        {
            nested = NewScriptObject(field.klass, true);
            if (nested == nullptr)
                return;
            StoreReference(object, field, nested);
        }
        ScriptObjectRecord record(nested, field.klass);
        m_Transfer.TransferWithTypeName(record, field.name, field.typeName.c_str(), kScriptFieldFlags);
    }

    void TransferArrayField(MonoObject* object, const ScriptField& field)
    {
        switch (field.kind)
        {
        case ScriptFieldKind::kEngineObject:
            TransferReferenceArray(object, field);
            return;
        case ScriptFieldKind::kSerializableClass:
            TransferObjectArray(object, field);
            return;
        default:
            break;
        }
        if constexpr (!kRemapping)
        {
            switch (field.kind)
            {
            case ScriptFieldKind::kBool:
                TransferValueArray<ScriptByte>(object, field, true,
                                               [](ScriptByte& value) { value.value = value.value != 0; });
                break;
            case ScriptFieldKind::kByte:
                TransferValueArray<ScriptByte>(object, field, true);
                break;
            case ScriptFieldKind::kInt32:
                TransferValueArray<ScriptInt>(object, field);
                break;
            case ScriptFieldKind::kFloat:
                TransferValueArray<float>(object, field);
                break;
            case ScriptFieldKind::kString:
                TransferStringArray(object, field);
                break;
            case ScriptFieldKind::kEnum:
                TransferEnumArray(object, field);
                break;
            case ScriptFieldKind::kVector2:
                TransferValueArray<Vector2f>(object, field);
                break;
            case ScriptFieldKind::kVector3:
                TransferValueArray<Vector3f>(object, field);
                break;
            case ScriptFieldKind::kVector4:
                TransferValueArray<ScriptVector4>(object, field);
                break;
            case ScriptFieldKind::kQuaternion:
                TransferValueArray<Quaternionf>(object, field);
                break;
            case ScriptFieldKind::kRect:
                TransferValueArray<Rectf>(object, field);
                break;
            case ScriptFieldKind::kColor:
                TransferValueArray<ColorRGBA>(object, field);
                break;
            case ScriptFieldKind::kMatrix4x4:
                TransferValueArray<Matrix4x4f>(object, field);
                break;
            case ScriptFieldKind::kLayerMask:
                TransferValueArray<BitField>(object, field);
                break;
            default:
                break;
            }
        }
    }

    // The array a reader stores its elements into: the field's own when it
    // may stay, else a new one of count elements stored into the field.
    // Null when the runtime refused the size.
    MonoArray* ArrayForReadElements(MonoObject* object, const ScriptField& field, MonoArray* current, size_t count,
                                    bool alwaysReplace)
    {
        if (!alwaysReplace && current != nullptr && GetManagedArrayLength(current) == count)
            return current;
        MonoArray* array = NewManagedObjectArray(field.klass, count);
        if (array != nullptr)
            StoreReference(object, field, array);
        return array;
    }

    template <class Element> using ElementFixup = void (*)(Element&);

    // Elements whose memory layout is the managed element's: read into a
    // native array of exactly the stored count, then copied over.
    template <class Element>
    void TransferValueArray(MonoObject* object, const ScriptField& field, bool alignAfter = false,
                            ElementFixup<Element> fixup = nullptr)
    {
        static_assert(std::is_trivially_copyable_v<Element>);
        const size_t elementSize = size_t(mono_class_array_element_size(field.klass));
        if (elementSize != sizeof(Element))
            return;
        auto* array = reinterpret_cast<MonoArray*>(LoadReference(object, field));
        std::vector<Element> values;
        if constexpr (kUsesCurrentValues)
        {
            values.resize(GetManagedArrayLength(array));
            if (!values.empty())
                std::memcpy(values.data(), GetManagedArrayElementAddress(array, elementSize, 0),
                            values.size() * sizeof(Element));
        }
        m_Transfer.TransferWithTypeName(values, field.name, "vector", kScriptFieldFlags);
        if (alignAfter)
            m_Transfer.AlignTo4();
        if constexpr (TransferFunction::IsReading())
        {
            array = ArrayForReadElements(object, field, array, values.size(), kStreamRead);
            if (array == nullptr || values.empty())
                return;
            if (fixup != nullptr)
            {
                for (Element& value : values)
                    fixup(value);
            }
            std::memcpy(GetManagedArrayElementAddress(array, elementSize, 0), values.data(),
                        values.size() * sizeof(Element));
        }
    }

    void TransferEnumArray(MonoObject* object, const ScriptField& field)
    {
        const size_t elementSize = size_t(mono_class_array_element_size(field.klass));
        auto* array = reinterpret_cast<MonoArray*>(LoadReference(object, field));
        std::vector<ScriptInt> values;
        if constexpr (kUsesCurrentValues)
        {
            values.resize(GetManagedArrayLength(array));
            for (size_t i = 0; i < values.size(); ++i)
                values[i].value = LoadEnumValue(
                    static_cast<const uint8_t*>(GetManagedArrayElementAddress(array, elementSize, i)), field);
        }
        m_Transfer.TransferWithTypeName(values, field.name, "vector", kScriptFieldFlags);
        if constexpr (TransferFunction::IsReading())
        {
            array = ArrayForReadElements(object, field, array, values.size(), kStreamRead);
            if (array == nullptr)
                return;
            for (size_t i = 0; i < values.size(); ++i)
                StoreEnumValue(static_cast<uint8_t*>(GetManagedArrayElementAddress(array, elementSize, i)), field,
                               values[i].value);
        }
    }

    void TransferStringArray(MonoObject* object, const ScriptField& field)
    {
        auto* array = reinterpret_cast<MonoArray*>(LoadReference(object, field));
        std::vector<std::string> values;
        if constexpr (kUsesCurrentValues)
        {
            values.resize(GetManagedArrayLength(array));
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = ManagedStringToString(reinterpret_cast<MonoString*>(GetManagedArrayElement(array, i)));
        }
        m_Transfer.TransferWithTypeName(values, field.name, "vector", kScriptFieldFlags);
        if constexpr (TransferFunction::IsReading())
        {
            array = ArrayForReadElements(object, field, array, values.size(), kStreamRead);
            if (array == nullptr)
                return;
            for (size_t i = 0; i < values.size(); ++i)
                SetManagedArrayElement(array, i, reinterpret_cast<MonoObject*>(NewManagedStringFromString(values[i])));
        }
    }

    void TransferReferenceArray(MonoObject* object, const ScriptField& field)
    {
        auto* array = reinterpret_cast<MonoArray*>(LoadReference(object, field));
        std::vector<ScriptReference> references;
        if constexpr (kUsesCurrentValues)
        {
            references.resize(GetManagedArrayLength(array));
            for (size_t i = 0; i < references.size(); ++i)
                references[i].id = GetInstanceIDFromManagedWrapper(GetManagedArrayElement(array, i));
        }
        {
            ScopedValue<const char*> typeName(s_Walk.pointerTypeName, field.typeName.c_str());
            m_Transfer.TransferWithTypeName(references, field.name, "vector", kScriptFieldFlags);
        }
        if constexpr (TransferFunction::IsReading() || kRemapping)
        {
            array = ArrayForReadElements(object, field, array, references.size(), kStreamRead);
            if (array == nullptr)
                return;
            for (size_t i = 0; i < references.size(); ++i)
                SetManagedArrayElement(array, i, WrapperForField(references[i].id, field.klass));
        }
    }

    void TransferObjectArray(MonoObject* object, const ScriptField& field)
    {
        auto* array = reinterpret_cast<MonoArray*>(LoadReference(object, field));
        std::vector<ScriptObjectRecord> records;
        if constexpr (!TransferFunction::IsBuildingTypeTree())
        {
            const size_t length = GetManagedArrayLength(array);
            records.reserve(length);
            for (size_t i = 0; i < length; ++i)
                records.emplace_back(GetManagedArrayElement(array, i), field.klass);
        }
        {
            ScopedValue<MonoClass*> recordClass(s_Walk.recordClass, field.klass);
            m_Transfer.TransferWithTypeName(records, field.name, field.typeName.c_str(), kScriptFieldFlags);
        }
        if constexpr (!TransferFunction::IsBuildingTypeTree())
        {
            if constexpr (TransferFunction::IsReading())
                array = ArrayForReadElements(object, field, array, records.size(), false);
            if (array == nullptr)
                return;
            // Elements made for null entries go into the array too.
            const size_t count = std::min(records.size(), GetManagedArrayLength(array));
            for (size_t i = 0; i < count; ++i)
                SetManagedArrayElement(array, i, records[i].EnsureObject(true));
        }
    }

    TransferFunction& m_Transfer;
};

template <class TransferFunction> void TransferRecordFields(ScriptObjectRecord& record, TransferFunction& transfer)
{
    // Type-tree building describes an array's element from a temporary
    // object that no constructor ran for.
    MonoObject* object = record.EnsureObject(!TransferFunction::IsBuildingTypeTree());
    if (object == nullptr)
        return;
    ScopedValue<int> nesting(s_Walk.nesting, s_Walk.nesting + 1);
    ScriptFieldWalker<TransferFunction>(transfer).TransferObject(object, record.GetClass());
}
} // namespace

template <class TransferFunction>
void TransferScriptFields(MonoObject* object, MonoClass* klass, TransferFunction& transfer)
{
    if (object == nullptr || klass == nullptr)
        return;
    ScopedValue<int> nesting(s_Walk.nesting, 0);
    ScriptFieldWalker<TransferFunction>(transfer).TransferObject(object, klass);
}

template void TransferScriptFields<PointerRemapTransfer>(MonoObject*, MonoClass*, PointerRemapTransfer&);
template void TransferScriptFields<StreamReadTransfer>(MonoObject*, MonoClass*, StreamReadTransfer&);
template void TransferScriptFields<SwappedStreamReadTransfer>(MonoObject*, MonoClass*, SwappedStreamReadTransfer&);
template void TransferScriptFields<StreamWriteTransfer>(MonoObject*, MonoClass*, StreamWriteTransfer&);
template void TransferScriptFields<SafeBinaryRead>(MonoObject*, MonoClass*, SafeBinaryRead&);
template void TransferScriptFields<TypeTreeBuildTransfer>(MonoObject*, MonoClass*, TypeTreeBuildTransfer&);
