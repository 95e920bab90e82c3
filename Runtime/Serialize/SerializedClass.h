#pragma once

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/TransferFunctions/PointerRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/StreamWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

// Defines the transfer entries that KORVA_SERIALIZED_CLASS declared, each
// running the class's one Transfer routine, and instantiates the routine for
// every kind so derived classes can start theirs with Super::Transfer. Place
// it after the routine's definition. The type-tree and by-name entries open
// the root node "Base" typed with the class name around the routine.
// clang-format off
#define KORVA_INSTANTIATE_TRANSFER_ROUTINE(Kind, Entry, Owner) template void Owner::Transfer<Kind>(Kind&);
#define KORVA_IMPLEMENT_TRANSFER(ClassName)                                                                \
    static_assert(std::is_same_v<ClassName::ThisType, ClassName>,                                          \
                  #ClassName " needs KORVA_SERIALIZED_CLASS in its class body");                           \
    KORVA_FOR_EACH_TRANSFER_KIND(KORVA_INSTANTIATE_TRANSFER_ROUTINE, ClassName)                           \
    void ClassName::RemapPointers(PointerRemapTransfer& transfer) { Transfer(transfer); }                  \
    void ClassName::ReadFromStream(StreamReadTransfer& transfer) { Transfer(transfer); }                   \
    void ClassName::ReadFromSwappedStream(SwappedStreamReadTransfer& transfer) { Transfer(transfer); }     \
    void ClassName::WriteToStream(StreamWriteTransfer& transfer) { Transfer(transfer); }                   \
    void ClassName::ReadByTypeTree(SafeBinaryRead& transfer) { transfer.TransferRoot(*this); }             \
    void ClassName::BuildTypeTree(TypeTreeBuildTransfer& transfer)                                         \
    {                                                                                                      \
        transfer.BeginField("Base", ClassName::kClassName, this, kFieldFlagsNone);                         \
        Transfer(transfer);                                                                                \
        transfer.EndField();                                                                               \
    }                                                                                                      \
    static_assert(true, "")
// clang-format on
