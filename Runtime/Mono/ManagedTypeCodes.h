#pragma once

#include <cstddef>

// The runtime's element type codes, as mono_type_get_type answers them.
enum ManagedTypeCode : int
{
    kManagedTypeBoolean = 0x02,
    kManagedTypeChar = 0x03,
    kManagedTypeInt32 = 0x08,
    kManagedTypeSingle = 0x0C,
    kManagedTypeDouble = 0x0D,
    kManagedTypeString = 0x0E,
    kManagedTypeValueType = 0x11,
    kManagedTypeClass = 0x12,
    kManagedTypeNativeInt = 0x18,
    kManagedTypeObject = 0x1C,
};

// Every managed object, boxed values included, starts with two pointers (its
// vtable and its synchronisation word); the runtime's field offsets count
// them.
constexpr size_t kManagedObjectHeaderSize = 2 * sizeof(void*);
