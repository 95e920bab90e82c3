/*
 * Reads and writes fields of managed objects by name, but only after the field's type code and
 * size match the expected shape. CheckManagedRecordFields tests a whole class and logs what does
 * not fit, while the read and write functions repeat the same lookup on the object's own class and
 * answer false without logging.
 */
#include "Runtime/Mono/ManagedRecordFields.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

using namespace MonoAPI;

namespace
{
size_t ManagedValueSize(MonoType* type, int code)
{
    switch (code)
    {
    case kManagedTypeBoolean:
    case kManagedTypeInt8:
    case kManagedTypeUInt8:
        return 1;
    case kManagedTypeInt16:
    case kManagedTypeUInt16:
    case kManagedTypeChar:
        return 2;
    case kManagedTypeInt32:
    case kManagedTypeUInt32:
    case kManagedTypeSingle:
        return 4;
    case kManagedTypeInt64:
    case kManagedTypeUInt64:
    case kManagedTypeDouble:
        return 8;
    case kManagedTypeValueType:
    {
        uint32_t alignment = 0;
        MonoClass* klass = mono_type_get_class(type);
        // This is the unboxed size, without the object header. A missing class gives 0, which
        // matches no shape of nonzero size.
        return klass != nullptr ? size_t(mono_class_value_size(klass, &alignment)) : 0;
    }
    // Reference types such as classes and strings take one pointer in the field, whatever the size
    // of the object.
    default:
        return sizeof(void*);
    }
}

MonoClassField* FindField(MonoClass* klass, const ManagedFieldShape& shape)
{
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, shape.name) : nullptr;
    if (field == nullptr)
        return nullptr;
    MonoType* type = mono_field_get_type(field);
    const int code = mono_type_get_type(type);
    // The code alone cannot tell two structs apart, so the size is compared too: a 12-byte struct
    // is refused where the shape says 16.
    if (code != shape.code || ManagedValueSize(type, code) != shape.size)
        return nullptr;
    return field;
}
} // namespace

bool CheckManagedRecordFields(MonoClass* klass, const char* className, std::initializer_list<ManagedFieldShape> fields)
{
    if (klass == nullptr)
    {
        ErrorString(FormatString("The managed record %s is missing; it cannot cross to the engine", className));
        return false;
    }
    bool matches = true;
    // The loop goes on after a mismatch, so one check logs each field that fails. An empty list
    // passes.
    for (const ManagedFieldShape& shape : fields)
    {
        if (FindField(klass, shape) == nullptr)
        {
            ErrorString(FormatString("The field %s.%s is missing from the managed record or has another type",
                                     className, shape.name));
            matches = false;
        }
    }
    return matches;
}

bool ReadManagedField(MonoObject* object, const ManagedFieldShape& shape, void* out)
{
    MonoClassField* field = object != nullptr ? FindField(mono_object_get_class(object), shape) : nullptr;
    if (field == nullptr)
        return false;
    // out must have room for shape.size bytes; it is left untouched when the answer is false.
    mono_field_get_value(object, field, out);
    return true;
}

bool WriteManagedField(MonoObject* object, const ManagedFieldShape& shape, const void* value)
{
    MonoClassField* field = object != nullptr ? FindField(mono_object_get_class(object), shape) : nullptr;
    if (field == nullptr)
        return false;
    // The runtime reads a reference field's value as the reference itself.
    if (shape.code == kManagedTypeClass || shape.code == kManagedTypeObject)
    {
        // value holds the address of the reference, so it is dereferenced once to get the object
        // itself.
        MonoObject* reference = *static_cast<MonoObject* const*>(value);
        mono_field_set_value(object, field, reference);
    }
    else
        mono_field_set_value(object, field, const_cast<void*>(value));
    return true;
}
