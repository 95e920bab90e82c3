/*
 * Creates managed arrays from native data or from lengths, and reads or writes their elements
 * through the Mono embedding API. Packed data goes through the strided copy with the stride set to
 * the element size, which reduces it to a single block copy. Element access rests on one address
 * computation that checks no bounds, so index and element size must fit the array.
 */
#include "Runtime/Mono/ManagedArrays.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

using namespace MonoAPI;

namespace
{
// lengths must hold rank entries. The null passed for the lower bounds makes each dimension start
// at index 0.
MonoArray* NewArrayOfLengths(MonoClass* elementClass, uint32_t rank, uintptr_t* lengths)
{
    MonoClass* arrayClass = mono_array_class_get(elementClass, rank);
    return arrayClass != nullptr ? mono_array_new_full(mono_domain_get(), arrayClass, lengths, nullptr) : nullptr;
}
} // namespace

MonoArray* NewManagedArrayFromStridedData(const void* data, size_t count, MonoClass* elementClass, size_t stride)
{
    if (data == nullptr)
        count = 0;
    // Raw bytes copied into reference slots would be taken for object pointers by the collector,
    // so such a class ends with count 0.
    if (!mono_class_is_valuetype(elementClass))
    {
        ErrorString(FormatString("An array of %s cannot be filled from engine data: it is not a value type",
                                 mono_class_get_name(elementClass)));
        count = 0;
    }
    MonoArray* array = mono_array_new(mono_domain_get(), elementClass, count);
    if (array == nullptr || count == 0)
        return array;
    const size_t elementSize = static_cast<size_t>(mono_class_array_element_size(elementClass));
    char* elements = mono_array_addr_with_size(array, static_cast<int32_t>(elementSize), 0);
    const char* source = static_cast<const char*>(data);
    if (stride == elementSize)
    {
        std::memcpy(elements, source, count * elementSize);
        return array;
    }
    // With 12-byte elements in a 16-byte stride, element 2 is read at byte 32 and written at byte
    // 24. Only elementSize bytes are read per step, so the last element needs no padding after it.
    for (size_t i = 0; i < count; ++i)
        std::memcpy(elements + i * elementSize, source + i * stride, elementSize);
    return array;
}

MonoArray* NewManagedArrayFromData(const void* data, size_t count, MonoClass* elementClass)
{
    // The zero size of a reference class never reaches a copy, since the strided function drops
    // count to 0 for it.
    const size_t elementSize =
        mono_class_is_valuetype(elementClass) ? static_cast<size_t>(mono_class_array_element_size(elementClass)) : 0;
    return NewManagedArrayFromStridedData(data, count, elementClass, elementSize);
}

MonoArray* NewManaged2DArray(size_t length0, size_t length1, MonoClass* elementClass)
{
    uintptr_t lengths[] = {length0, length1};
    return NewArrayOfLengths(elementClass, 2, lengths);
}

MonoArray* NewManaged3DArray(size_t length0, size_t length1, size_t length2, MonoClass* elementClass)
{
    uintptr_t lengths[] = {length0, length1, length2};
    return NewArrayOfLengths(elementClass, 3, lengths);
}

MonoArray* NewManagedObjectArray(MonoClass* elementClass, size_t count)
{
    return mono_array_new(mono_domain_get(), elementClass, count);
}

size_t GetManagedArrayLength(MonoArray* array)
{
    return array != nullptr ? static_cast<size_t>(mono_array_length(array)) : 0;
}

size_t GetManagedArrayDimensionLength(MonoArray* array, int dimension)
{
    if (array == nullptr || dimension < 0)
        return 0;
    // The runtime keeps the bounds of multi-dimensional arrays in a record
    // its embedding interface does not show; Array.GetLength reads them.
    MonoMethod* getLength = mono_class_get_method_from_name(mono_get_array_class(), "GetLength", 1);
    if (getLength == nullptr)
        return 0;
    int32_t argument = dimension;
    void* arguments[] = {&argument};
    MonoObject* exception = nullptr;
    // A dimension past the rank makes GetLength throw; the exception is caught here and becomes 0.
    MonoObject* result = mono_runtime_invoke(getLength, array, arguments, &exception);
    if (exception != nullptr || result == nullptr)
        return 0;
    int32_t length = 0;
    std::memcpy(&length, mono_object_unbox(result), sizeof(length));
    return length > 0 ? static_cast<size_t>(length) : 0;
}

void* GetManagedArrayElementAddress(MonoArray* array, size_t elementSize, size_t index)
{
    return mono_array_addr_with_size(array, static_cast<int32_t>(elementSize), index);
}

void SetManagedArrayElement(MonoArray* array, size_t index, MonoObject* element)
{
    void* slot = GetManagedArrayElementAddress(array, sizeof(MonoObject*), index);
    // A plain pointer store would hide the new reference from a generational collector, which
    // could then free or move the element while the array still refers to it.
    mono_gc_wbarrier_set_arrayref(array, slot, element);
}

MonoObject* GetManagedArrayElement(MonoArray* array, size_t index)
{
    MonoObject* element = nullptr;
    std::memcpy(&element, GetManagedArrayElementAddress(array, sizeof(MonoObject*), index), sizeof(element));
    return element;
}
