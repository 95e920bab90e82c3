#pragma once

#include "Runtime/Mono/ManagedTypeCodes.h"

#include <cstddef>
#include <initializer_list>

struct MonoClass;
struct MonoObject;

// Managed classes the engine fills field by field (reference types, whose
// field order the runtime chooses): each field is found by name and its type
// checked before a byte is copied, so a class of another shape changes
// nothing and reads as zeros. Main thread.

struct ManagedFieldShape
{
    const char* name;
    ManagedTypeCode code;
    // The value's size: for value-type fields the managed struct's size, for
    // references the size of a reference.
    size_t size;
};

// True when the class has every named field with that type code and size; a
// mismatch is logged with the class and field.
bool CheckManagedRecordFields(MonoClass* klass, const char* className, std::initializer_list<ManagedFieldShape> fields);

// Copies the field's value into out, or leaves out alone (false) when the
// object has no such field of that shape.
bool ReadManagedField(MonoObject* object, const ManagedFieldShape& shape, void* out);
// Stores the value (references through the collector's write barrier).
bool WriteManagedField(MonoObject* object, const ManagedFieldShape& shape, const void* value);
