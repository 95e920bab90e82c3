#include "Runtime/Mono/ScriptFieldTransfer.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedCalls.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/ScriptCurveFieldHost.h"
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
// class of array elements a container creates, the pointer type name of the
// reference array being transferred, and whether the object walked is the
// temporary element that describes an array in a type tree. Saved and
// restored around every use, so a transfer started from inside another (a
// constructor that clones an object) leaves it as it found it.
struct WalkState
{
    int nesting = 0;
    MonoClass* recordClass = nullptr;
    const char* pointerTypeName = "PPtr<$Object>";
    bool temporaryOwner = false;
};
WalkState s_Walk;

ScriptCurveFieldHost* s_CurveFieldHost = nullptr;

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

// Where one value of a field lives: in the field of an object, or in an
// element of the array the field holds. References stored there go through
// the collector's barrier of their container.
struct ValueSlot
{
    MonoObject* owner;
    uint8_t* address;
    bool inArray;

    MonoObject* LoadReference() const
    {
        MonoObject* value = nullptr;
        std::memcpy(&value, address, sizeof(value));
        return value;
    }
    void StoreReference(MonoObject* value) const
    {
        if (inArray)
            mono_gc_wbarrier_set_arrayref(reinterpret_cast<MonoArray*>(owner), address, value);
        else
            mono_gc_wbarrier_set_field(owner, address, value);
    }
};

ValueSlot FieldSlot(MonoObject* object, const ScriptField& field)
{
    return {object, FieldAddress(object, field), false};
}

ValueSlot ElementSlot(MonoArray* array, size_t elementSize, size_t index)
{
    return {reinterpret_cast<MonoObject*>(array),
            static_cast<uint8_t*>(GetManagedArrayElementAddress(array, elementSize, index)), true};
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

// How each kind of field value goes between its managed slot and the value
// the transfer sees. A single field is transferred as Single, an array's
// elements as Element (the type that carries the stored type name); the
// stored type name is Element's. Load and Store take either.
template <class T, class StoredElement = T> struct PlainCodec
{
    // The memory layout is the managed value's.
    using Single = T;
    using Element = StoredElement;
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == sizeof(Element));
    static constexpr bool kFixedSize = true;
    static constexpr bool kReference = false;
    static constexpr bool kOneByte = sizeof(T) == 1;

    // Element types wrap the same bytes, so either is copied as it lies.
    template <class V> static V Load(const ValueSlot& slot, const ScriptField& /*field*/)
    {
        V value;
        std::memcpy(static_cast<void*>(&value), slot.address, sizeof(V));
        return value;
    }
    template <class V> static void Store(const ValueSlot& slot, const ScriptField& /*field*/, const V& value)
    {
        std::memcpy(slot.address, static_cast<const void*>(&value), sizeof(V));
    }
};

// A managed bool holds exactly 0 or 1, whatever byte was stored.
struct BoolCodec : PlainCodec<uint8_t, ScriptByte>
{
    template <class V> static void Store(const ValueSlot& slot, const ScriptField& /*field*/, const V& value)
    {
        uint8_t stored;
        std::memcpy(&stored, static_cast<const void*>(&value), 1);
        *slot.address = stored != 0 ? 1 : 0;
    }
};

struct EnumCodec
{
    using Single = int32_t;
    using Element = ScriptInt;
    static constexpr bool kFixedSize = false;
    static constexpr bool kReference = false;
    static constexpr bool kOneByte = false;

    template <class V> static V Load(const ValueSlot& slot, const ScriptField& field)
    {
        return V{LoadEnumValue(slot.address, field)};
    }
    static void Store(const ValueSlot& slot, const ScriptField& field, int32_t value)
    {
        StoreEnumValue(slot.address, field, value);
    }
    static void Store(const ValueSlot& slot, const ScriptField& field, const ScriptInt& value)
    {
        StoreEnumValue(slot.address, field, value.value);
    }
};

struct StringCodec
{
    using Single = std::string;
    using Element = std::string;
    static constexpr bool kFixedSize = false;
    static constexpr bool kReference = false;
    static constexpr bool kOneByte = false;

    template <class V> static V Load(const ValueSlot& slot, const ScriptField& /*field*/)
    {
        return ManagedStringToString(reinterpret_cast<MonoString*>(slot.LoadReference()));
    }
    template <class V> static void Store(const ValueSlot& slot, const ScriptField& /*field*/, const V& value)
    {
        slot.StoreReference(reinterpret_cast<MonoObject*>(NewManagedStringFromString(value)));
    }
};

// Engine objects are stored by instance id and come back as their wrappers.
struct ReferenceCodec
{
    using Single = ScriptReference;
    using Element = ScriptReference;
    static constexpr bool kFixedSize = false;
    static constexpr bool kReference = true;
    static constexpr bool kOneByte = false;

    template <class V> static V Load(const ValueSlot& slot, const ScriptField& /*field*/)
    {
        return {GetInstanceIDFromManagedWrapper(slot.LoadReference())};
    }
    template <class V> static void Store(const ValueSlot& slot, const ScriptField& field, const V& value)
    {
        slot.StoreReference(WrapperForField(value.id, field.klass));
    }
};

// Calls visit with the codec of a kind; serializable classes and curves have
// none.
template <class Visit> void VisitCodec(ScriptFieldKind kind, Visit&& visit)
{
    switch (kind)
    {
    case ScriptFieldKind::kBool:
        return visit(BoolCodec{});
    case ScriptFieldKind::kByte:
        return visit(PlainCodec<uint8_t, ScriptByte>{});
    case ScriptFieldKind::kInt32:
        return visit(PlainCodec<int32_t, ScriptInt>{});
    case ScriptFieldKind::kFloat:
        return visit(PlainCodec<float>{});
    case ScriptFieldKind::kDouble:
        return visit(PlainCodec<double>{});
    case ScriptFieldKind::kString:
        return visit(StringCodec{});
    case ScriptFieldKind::kEnum:
        return visit(EnumCodec{});
    case ScriptFieldKind::kVector2:
        return visit(PlainCodec<Vector2f>{});
    case ScriptFieldKind::kVector3:
        return visit(PlainCodec<Vector3f>{});
    case ScriptFieldKind::kVector4:
        return visit(PlainCodec<Vector4f, ScriptVector4>{});
    case ScriptFieldKind::kQuaternion:
        return visit(PlainCodec<Quaternionf>{});
    case ScriptFieldKind::kRect:
        return visit(PlainCodec<Rectf>{});
    case ScriptFieldKind::kColor:
        return visit(PlainCodec<ColorRGBA>{});
    case ScriptFieldKind::kMatrix4x4:
        return visit(PlainCodec<Matrix4x4f>{});
    case ScriptFieldKind::kLayerMask:
        return visit(PlainCodec<BitField>{});
    case ScriptFieldKind::kEngineObject:
        return visit(ReferenceCodec{});
    case ScriptFieldKind::kSerializableClass:
    case ScriptFieldKind::kAnimationCurve:
        return;
    }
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
            if (field.kind == ScriptFieldKind::kSerializableClass)
            {
                if (field.isArray)
                    TransferObjectArray(object, field);
                else
                    TransferNestedObject(object, field);
                continue;
            }
            if (field.kind == ScriptFieldKind::kAnimationCurve)
            {
                TransferCurveField(object, field);
                continue;
            }
            VisitCodec(field.kind,
                       [&]<class Codec>(Codec)
                       {
                           if (field.isArray)
                               TransferArrayField<Codec>(object, field);
                           else
                               TransferSingleField<Codec>(object, field);
                       });
        }
    }

private:
    // Reading as written: the stream holds exactly this layout.
    static constexpr bool kStreamRead = TransferFunction::IsReading() && !TransferFunction::IsReadingByName();
    // Writing, remapping and reading by name start from the current values.
    static constexpr bool kUsesCurrentValues = !kStreamRead && !TransferFunction::IsBuildingTypeTree();
    static constexpr bool kRemapping = TransferFunction::IsRemappingPointers();
    // Readers store every value; remapping, which passes by everything but
    // references, stores those.
    static constexpr bool kStoresValues = TransferFunction::IsReading() || kRemapping;

    template <class Codec> void TransferSingleField(MonoObject* object, const ScriptField& field)
    {
        if constexpr (kRemapping && !Codec::kReference)
            return;
        using Value = typename Codec::Single;
        const ValueSlot slot = FieldSlot(object, field);
        Value value{};
        if constexpr (kUsesCurrentValues)
            value = Codec::template Load<Value>(slot, field);
        {
            ScopedValue<const char*> typeName(s_Walk.pointerTypeName, field.typeName.c_str());
            m_Transfer.TransferWithTypeName(value, field.name,
                                            SerializeTraits<typename Codec::Element>::GetTypeString(),
                                            Codec::kOneByte ? kScriptByteFieldFlags : kScriptFieldFlags);
        }
        if constexpr (Codec::kOneByte)
            m_Transfer.AlignTo4();
        if constexpr (kStoresValues)
            Codec::Store(slot, field, value);
    }

    template <class Codec> void TransferArrayField(MonoObject* object, const ScriptField& field)
    {
        if constexpr (kRemapping && !Codec::kReference)
            return;
        using Element = typename Codec::Element;
        const size_t elementSize = size_t(mono_class_array_element_size(field.klass));
        if (Codec::kFixedSize && elementSize != sizeof(Element))
            return;
        auto* array = reinterpret_cast<MonoArray*>(LoadReference(object, field));
        std::vector<Element> values;
        if constexpr (kUsesCurrentValues)
        {
            values.resize(GetManagedArrayLength(array));
            for (size_t i = 0; i < values.size(); ++i)
                values[i] = Codec::template Load<Element>(ElementSlot(array, elementSize, i), field);
        }
        {
            ScopedValue<const char*> typeName(s_Walk.pointerTypeName, field.typeName.c_str());
            m_Transfer.TransferWithTypeName(values, field.name, "vector", kScriptFieldFlags);
        }
        if constexpr (Codec::kOneByte)
            m_Transfer.AlignTo4();
        if constexpr (kStoresValues)
        {
            array = ArrayForReadElements(object, field, array, values.size(), kStreamRead);
            if (array == nullptr)
                return;
            for (size_t i = 0; i < values.size(); ++i)
                Codec::Store(ElementSlot(array, elementSize, i), field, values[i]);
        }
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

    // Every kind first makes sure the field holds a curve (a new one runs its
    // constructor); remapping does no more. The temporary element of an
    // array's type tree gets none: an empty curve describes it.
    void TransferCurveField(MonoObject* object, const ScriptField& field)
    {
        MonoObject* curve = nullptr;
        if (!s_Walk.temporaryOwner)
        {
            curve = LoadReference(object, field);
            if (curve == nullptr)
            {
                curve = NewScriptObject(field.klass, true);
                if (curve != nullptr)
                    StoreReference(object, field, curve);
            }
        }
        if constexpr (!kRemapping)
        {
            if (s_CurveFieldHost != nullptr)
                s_CurveFieldHost->TransferCurve(curve, field.name, kScriptFieldFlags, m_Transfer);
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
    const bool temporary = TransferFunction::IsBuildingTypeTree() && record.GetObject() == nullptr;
    MonoObject* object = record.EnsureObject(!TransferFunction::IsBuildingTypeTree());
    if (object == nullptr)
        return;
    ScopedValue<int> nesting(s_Walk.nesting, s_Walk.nesting + 1);
    ScopedValue<bool> temporaryOwner(s_Walk.temporaryOwner, s_Walk.temporaryOwner || temporary);
    ScriptFieldWalker<TransferFunction>(transfer).TransferObject(object, record.GetClass());
}
} // namespace

ScriptCurveFieldHost* GetScriptCurveFieldHost()
{
    return s_CurveFieldHost;
}

void SetScriptCurveFieldHost(ScriptCurveFieldHost* host)
{
    s_CurveFieldHost = host;
}

template <class TransferFunction>
void TransferScriptFields(MonoObject* object, MonoClass* klass, TransferFunction& transfer)
{
    if (object == nullptr || klass == nullptr)
        return;
    ScopedValue<int> nesting(s_Walk.nesting, 0);
    ScopedValue<bool> temporaryOwner(s_Walk.temporaryOwner, false);
    ScriptFieldWalker<TransferFunction>(transfer).TransferObject(object, klass);
}

#define KORVA_INSTANTIATE_SCRIPT_FIELDS_TRANSFER(Kind, ...)                                                            \
    template void TransferScriptFields<Kind>(MonoObject*, MonoClass*, Kind&);
KORVA_FOR_EACH_TRANSFER_KIND(KORVA_INSTANTIATE_SCRIPT_FIELDS_TRANSFER)
#undef KORVA_INSTANTIATE_SCRIPT_FIELDS_TRANSFER
