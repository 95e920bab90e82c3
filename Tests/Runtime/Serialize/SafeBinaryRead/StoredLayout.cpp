#include "Tests/Runtime/Serialize/SafeBinaryRead/StoredLayout.h"

#include "Runtime/Serialize/MemoryStream.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TransferFunctions/StreamWriteTransfer.h"

#include <utility>

namespace
{
TypeTree& Append(TypeTree& parent, TypeTree child)
{
    TypeTree& added = parent.AddChild();
    added = std::move(child);
    return added;
}
} // namespace

TypeTree Leaf(const char* type, const char* name, int32_t byteSize, uint32_t flags)
{
    TypeTree node;
    node.m_Type = type;
    node.m_Name = name;
    node.m_ByteSize = byteSize;
    node.m_MetaFlag = flags;
    return node;
}

TypeTree Record(const char* type, const char* name, const std::vector<TypeTree>& children, int32_t version)
{
    TypeTree node = Leaf(type, name, 0);
    node.m_Version = version;
    for (const TypeTree& child : children)
    {
        Append(node, child);
        node.m_ByteSize = node.m_ByteSize == -1 || child.m_ByteSize == -1 ? -1 : node.m_ByteSize + child.m_ByteSize;
        if ((child.m_MetaFlag & (kFieldFlagAlignAfter | kFieldFlagAnyChildAligned)) != 0)
            node.m_MetaFlag |= kFieldFlagAnyChildAligned;
    }
    return node;
}

TypeTree ArrayField(const char* type, const char* name, TypeTree element, uint32_t arrayFlags)
{
    element.m_Name = "data";
    TypeTree array = Record("Array", "Array", {Leaf("SInt32", "size", 4), element});
    array.m_IsArray = 1;
    array.m_ByteSize = -1;
    array.m_MetaFlag |= arrayFlags;
    TypeTree field = Record(type, name, {array});
    return field;
}

TypeTree StringField(const char* name)
{
    return ArrayField("string", name, Leaf("char", "data", 1), kFieldFlagAlignAfter);
}

TypeTree AlignedAfter(TypeTree node)
{
    node.m_MetaFlag |= kFieldFlagAlignAfter;
    return node;
}

StoredBytes& StoredBytes::String(std::string_view text)
{
    Put(int32_t(text.size()));
    m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
    return Align();
}

StoredBytes& StoredBytes::Align()
{
    while (m_Bytes.size() % 4 != 0)
        m_Bytes.push_back(0);
    return *this;
}

Bytes WriteObjectBytes(Object& object)
{
    Bytes bytes;
    MemoryStream stream(bytes);
    StreamWriteTransfer transfer(kTransferNoOptions);
    transfer.GetStream().BeginWrite(stream, 0);
    object.WriteToStream(transfer);
    transfer.GetStream().End();
    return bytes;
}
