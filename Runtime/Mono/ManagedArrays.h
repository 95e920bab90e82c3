#pragma once

#include <cstddef>
#include <cstdint>

struct MonoArray;
struct MonoClass;
struct MonoObject;

// Managed arrays made and read by the engine, in the current domain. A null
// array result means the runtime refused the size (it is out of memory); the
// element class is one the caller took from the manager's caches. Main
// thread.

// A one-dimensional array of a value-type class holding a copy of count
// packed elements; null data gives an empty array. A class that is not a
// value type is refused (logged) with an empty array, since native memory
// never holds managed references.
MonoArray* NewManagedArrayFromData(const void* data, size_t count, MonoClass* elementClass);
// The same, element i read from data + i * stride.
MonoArray* NewManagedArrayFromStridedData(const void* data, size_t count, MonoClass* elementClass, size_t stride);
// Multi-dimensional arrays, every element zero.
MonoArray* NewManaged2DArray(size_t length0, size_t length1, MonoClass* elementClass);
MonoArray* NewManaged3DArray(size_t length0, size_t length1, size_t length2, MonoClass* elementClass);
// A one-dimensional array, every element null (references) or zero (value
// types).
MonoArray* NewManagedObjectArray(MonoClass* elementClass, size_t count);

// The total element count (all dimensions).
size_t GetManagedArrayLength(MonoArray* array);
// The length of one dimension (0 for the first); 0 for null and for a
// dimension the array does not have. Asks the runtime, so it costs a call
// into managed code.
size_t GetManagedArrayDimensionLength(MonoArray* array, int dimension);
// The address of element index of an array whose elements are elementSize
// bytes; the index must be below the length.
void* GetManagedArrayElementAddress(MonoArray* array, size_t elementSize, size_t index);
// Reference elements, stored through the collector's write barrier.
void SetManagedArrayElement(MonoArray* array, size_t index, MonoObject* element);
MonoObject* GetManagedArrayElement(MonoArray* array, size_t index);

// Reads the elements of a value-type array in place.
template <class T> T* GetManagedArrayData(MonoArray* array)
{
    return static_cast<T*>(GetManagedArrayElementAddress(array, sizeof(T), 0));
}
