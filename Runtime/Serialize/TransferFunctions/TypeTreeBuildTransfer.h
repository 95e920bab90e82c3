#pragma once

#include "Runtime/Serialize/PersistentPointerMapping.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferKind.h"

#include <cstddef>

class Object;
class TypeTree;

// Records one TypeTree node per field the routine names: its type name,
// name, byte size, version, meta flags (inherited from the enclosing fields,
// except "a field inside is aligned") and, for fields inside the object's
// memory, the byte offset. Building never fails.
class TypeTreeBuildTransfer final : public TransferKind<false, false, false, true>
{
public:
    static constexpr bool ReversesByteOrder() { return false; }

    TypeTreeBuildTransfer(TypeTree& root, uint32_t options, const void* objectAddress, size_t objectSize);

    template <class T> void Transfer(T& data, const char* name, FieldMetaFlags flags = kFieldFlagsNone)
    {
        TransferWithTypeName(data, name, SerializeTraits<T>::GetTypeString(), flags);
    }
    template <class T>
    void TransferWithTypeName(T& data, const char* name, const char* typeName, FieldMetaFlags flags = kFieldFlagsNone)
    {
        BeginField(name, typeName, &data, flags);
        SerializeTraits<T>::Transfer(data, *this);
        EndField();
    }

    template <class T> void TransferBasicData(T& /*data*/) { SetCurrentByteSize(sizeof(T)); }

    // "Array" holding "size" and one "data" element described from a
    // temporary (elements get no offsets and keep no data pointers).
    template <class Container>
    void TransferSTLStyleArray(Container& /*data*/, FieldMetaFlags arrayFlags = kFieldFlagsNone)
    {
        using Element = ContainerElementType<Container>;
        BeginArray("Array", "Array", arrayFlags);
        Element element{};
        Transfer(element, "data");
        ForgetLastChildPointers();
        EndArray();
    }

    // A pointer node's leaves: "m_FileID" carries the pointer's memory,
    // "m_PathID" none.
    void TransferPersistentPointer(InstanceID& id);

    void TransferTypelessHeader(int32_t& byteCount, int32_t& dataPosition, const char* name,
                                FieldMetaFlags flags = kFieldFlagsNone);
    void TransferTypelessBody(int32_t /*dataPosition*/, int32_t /*offset*/, int32_t /*size*/, void* /*data*/) {}

    void BeginField(const char* name, const char* typeName, const void* data, uint32_t flags);
    void EndField();
    void BeginArray(const char* name, const char* typeName, uint32_t flags);
    void EndArray();
    // Marks the field closed last as aligned after and its parent (and so
    // every ancestor) as holding an aligned field.
    void AlignTo4();
    void DeclareVersion(int version);
    // A record's routine marks its own node (and so, through inheritance,
    // the fields it adds next).
    void AddFlagsToCurrentField(uint32_t flags);

    TypeTree* GetCurrentNode() const { return m_Current; }

private:
    void SetCurrentByteSize(int32_t size);
    void AddLeaf(const char* name, const char* typeName, const void* data, uint32_t flags, int32_t size);
    void ForgetLastChildPointers();

    TypeTree& m_Root;
    TypeTree* m_Current = nullptr;
    const uint8_t* m_ObjectAddress;
    size_t m_ObjectSize;
    int32_t m_NextIndex = 0;
};

// Makes tree the current layout of the object's class (its root "Base"
// typed with the class name).
void BuildObjectTypeTree(Object& object, TypeTree& tree, uint32_t options);
