#pragma once

// Every kind of transfer an object's fields go through, each with the name of
// the object's entry for it. This one list declares the entries, and every
// explicit instantiation of a transfer routine expands it, so a new kind is
// one more line here (and its entry's body in KORVA_IMPLEMENT_TRANSFER).
// X is called as X(Kind, Entry, extra...) with whatever follows X here.
#define KORVA_FOR_EACH_TRANSFER_KIND(X, ...)                                                                           \
    X(PointerRemapTransfer, RemapPointers, __VA_ARGS__)                                                                \
    X(StreamReadTransfer, ReadFromStream, __VA_ARGS__)                                                                 \
    X(SwappedStreamReadTransfer, ReadFromSwappedStream, __VA_ARGS__)                                                   \
    X(StreamWriteTransfer, WriteToStream, __VA_ARGS__)                                                                 \
    X(SafeBinaryRead, ReadByTypeTree, __VA_ARGS__)                                                                     \
    X(TypeTreeBuildTransfer, BuildTypeTree, __VA_ARGS__)

#define KORVA_DECLARE_TRANSFER_KIND(Kind, ...) class Kind;
KORVA_FOR_EACH_TRANSFER_KIND(KORVA_DECLARE_TRANSFER_KIND)
#undef KORVA_DECLARE_TRANSFER_KIND
