/*
 * Turns an object's transfer routine into a layout tree. BuildObjectTypeTree empties the tree and
 * runs the routine, whose calls arrive as pairs of BeginField and EndField. m_Current is the
 * innermost open node: opening a field descends into a new child, closing it climbs back and folds
 * the child's size and alignment into the father. Calls that change a node therefore have to come
 * while that node is open.
 */
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Walks the whole subtree, because the nested fields of an array element also point into the
// temporary, which is gone once the array has been described.
void ClearDataPointers(TypeTree& node)
{
    node.m_DirectPtr = nullptr;
    node.m_ByteOffset = -1;
    for (TypeTree& child : node.m_Children)
        ClearDataPointers(child);
}
} // namespace

TypeTreeBuildTransfer::TypeTreeBuildTransfer(TypeTree& root, uint32_t options, const void* objectAddress,
                                             size_t objectSize)
    : TransferKind(options)
    , m_Root(root)
    , m_ObjectAddress(static_cast<const uint8_t*>(objectAddress))
    , m_ObjectSize(objectSize)
{
}

void TypeTreeBuildTransfer::BeginField(const char* name, const char* typeName, const void* data, uint32_t flags)
{
    TypeTree* node = nullptr;
    // With nothing open, the field is the root, which is filled in place instead of being
    // appended.
    if (m_Current == nullptr)
    {
        node = &m_Root;
        node->m_Father = nullptr;
        node->m_MetaFlag = flags;
    }
    else
    {
        node = &m_Current->AddChild();
        // The aligned-child flag is masked out because it describes the father's earlier children,
        // not the field being opened.
        node->m_MetaFlag = (flags | m_Current->m_MetaFlag) & ~uint32_t(kFieldFlagAnyChildAligned);
    }
    node->m_Type = typeName;
    node->m_Name = name;
    // Starts at 0 instead of the default -1, since EndField adds the children's sizes here and -1
    // would stick.
    node->m_ByteSize = 0;
    node->m_Index = m_NextIndex++;
    node->m_DirectPtr = const_cast<void*>(data);
    const uint8_t* address = static_cast<const uint8_t*>(data);
    // An object at 0x1000 of size 64 gives a field at 0x1010 the offset 16. Memory elsewhere, or
    // an object size of 0, leaves the default -1.
    if (m_ObjectAddress != nullptr && address != nullptr && address >= m_ObjectAddress &&
        size_t(address - m_ObjectAddress) < m_ObjectSize)
        node->m_ByteOffset = static_cast<int32_t>(address - m_ObjectAddress);
    m_Current = node;
}

void TypeTreeBuildTransfer::EndField()
{
    if (m_Current == nullptr)
        return;
    TypeTree* closed = m_Current;
    TypeTree* father = closed->m_Father;
    m_Current = father;
    if (father == nullptr)
        return;
    // One varying child makes the father varying for good: 4 + 4 is 8, then an array turns it into
    // -1 and later fields leave it there.
    if (father->m_ByteSize == -1 || closed->m_ByteSize == -1)
        father->m_ByteSize = -1;
    else
        father->m_ByteSize += closed->m_ByteSize;
    if ((closed->m_MetaFlag & kFieldFlagAnyChildAligned) != 0)
        father->m_MetaFlag |= kFieldFlagAnyChildAligned;
}

void TypeTreeBuildTransfer::BeginArray(const char* name, const char* typeName, uint32_t flags)
{
    BeginField(name, typeName, nullptr, flags);
    m_Current->m_IsArray = 1;
    AddLeaf("size", "SInt32", nullptr, kFieldFlagsNone, 4);
}

void TypeTreeBuildTransfer::EndArray()
{
    // Set before closing, so that EndField passes the varying size on to the father.
    if (m_Current != nullptr)
        m_Current->m_ByteSize = -1;
    EndField();
}

void TypeTreeBuildTransfer::AlignTo4()
{
    // Works on the last closed child, so it has to follow that field's EndField while the father
    // is still open.
    if (m_Current == nullptr || m_Current->m_Children.empty())
        return;
    m_Current->m_Children.back().m_MetaFlag |= kFieldFlagAlignAfter;
    m_Current->m_MetaFlag |= kFieldFlagAnyChildAligned;
}

void TypeTreeBuildTransfer::DeclareVersion(int version)
{
    if (m_Current != nullptr)
        m_Current->m_Version = version;
}

void TypeTreeBuildTransfer::AddFlagsToCurrentField(uint32_t flags)
{
    if (m_Current != nullptr)
        m_Current->m_MetaFlag |= flags;
}

void TypeTreeBuildTransfer::SetCurrentByteSize(int32_t size)
{
    if (m_Current != nullptr)
        m_Current->m_ByteSize = size;
}

void TypeTreeBuildTransfer::AddLeaf(const char* name, const char* typeName, const void* data, uint32_t flags,
                                    int32_t size)
{
    BeginField(name, typeName, data, flags);
    // Has to sit between the two calls, as it sets the size of the open node.
    SetCurrentByteSize(size);
    EndField();
}

void TypeTreeBuildTransfer::ForgetLastChildPointers()
{
    if (m_Current != nullptr && !m_Current->m_Children.empty())
        ClearDataPointers(m_Current->m_Children.back());
}

void TypeTreeBuildTransfer::TransferPersistentPointer(InstanceID& id)
{
    // The two leaves add up to 8 bytes in the enclosing pointer node.
    AddLeaf("m_FileID", "SInt32", &id, kFieldFlagHidden, 4);
    AddLeaf("m_PathID", "SInt32", nullptr, kFieldFlagHidden, 4);
}

void TypeTreeBuildTransfer::TransferTypelessHeader(int32_t& /*byteCount*/, int32_t& /*dataPosition*/, const char* name,
                                                   FieldMetaFlags flags)
{
    BeginField(name, "TypelessData", nullptr, flags);
    m_Current->m_IsArray = 1;
    AddLeaf("size", "SInt32", nullptr, kFieldFlagsNone, 4);
    AddLeaf("data", "UInt8", nullptr, flags, 1);
    m_Current->m_ByteSize = -1;
    EndField();
    // After EndField the father is current again, so the typeless node is the child that gets
    // marked.
    AlignTo4();
}

void BuildObjectTypeTree(Object& object, TypeTree& tree, uint32_t options)
{
    tree.Reset();
    const ClassInfo* info = GetClassRegistry().GetClassInfo(object.QueryClassID());
    // Without class info the size is 0, so no field gets an offset.
    TypeTreeBuildTransfer builder(tree, options, &object, info != nullptr ? info->size : 0);
    object.BuildTypeTree(builder);
}
