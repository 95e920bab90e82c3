#pragma once

#include <cstddef>

// The runtime's element type codes, as mono_type_get_type answers them.
enum ManagedTypeCode : int
{
    kManagedTypeVoid = 0x01,
    kManagedTypeBoolean = 0x02,
    kManagedTypeChar = 0x03,
    kManagedTypeInt8 = 0x04,
    kManagedTypeUInt8 = 0x05,
    kManagedTypeInt16 = 0x06,
    kManagedTypeUInt16 = 0x07,
    kManagedTypeInt32 = 0x08,
    kManagedTypeUInt32 = 0x09,
    kManagedTypeInt64 = 0x0A,
    kManagedTypeUInt64 = 0x0B,
    kManagedTypeSingle = 0x0C,
    kManagedTypeDouble = 0x0D,
    kManagedTypeString = 0x0E,
    kManagedTypeValueType = 0x11,
    kManagedTypeClass = 0x12,
    kManagedTypeNativeInt = 0x18,
    kManagedTypeObject = 0x1C,
    // A one-dimensional array with a lower bound of zero.
    kManagedTypeVector = 0x1D,
};

// Every managed object, boxed values included, starts with two pointers (its
// vtable and its synchronisation word); the runtime's field offsets count
// them.
constexpr size_t kManagedObjectHeaderSize = 2 * sizeof(void*);
