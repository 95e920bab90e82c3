#pragma once

#include "Runtime/Objects/LazyObjectRef.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

// An ownership link is stored exactly like a PPtr of its target class. Every
// kind goes through the target's id, taken from either form; reading and
// remapping leave the link unresolved, so the next use looks the id up.
template <class T> struct SerializeTraits<LazyObjectRef<T>>
{
    static const char* GetTypeString() { return PPtrTypeName<T>(); }
    template <class TransferFunction> static void Transfer(LazyObjectRef<T>& data, TransferFunction& transfer)
    {
        InstanceID id = data.GetInstanceID();
        transfer.TransferPersistentPointer(id);
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemappingPointers())
            data.SetUnresolved(id);
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsPlainStreamData = false;
    static constexpr int kMinimumStreamSize = 8;
};
