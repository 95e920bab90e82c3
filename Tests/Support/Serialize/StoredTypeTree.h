#pragma once

#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstdint>
#include <utility>
#include <vector>

// Stored type trees written by hand, as older files hold them.

// A basic value of the given width.
inline TypeTree Leaf(const char* type, const char* name, int32_t byteSize, uint32_t flags = 0)
{
    TypeTree node;
    node.m_Type = type;
    node.m_Name = name;
    node.m_ByteSize = byteSize;
    node.m_MetaFlag = flags;
    return node;
}

// A record: byte size the sum of its children (-1 when one varies), 0x8000
// when a child is aligned or holds an aligned field.
inline TypeTree Record(const char* type, const char* name, const std::vector<TypeTree>& children, int32_t version = 1)
{
    TypeTree node = Leaf(type, name, 0);
    node.m_Version = version;
    for (const TypeTree& child : children)
    {
        node.AddChild() = child;
        node.m_ByteSize = node.m_ByteSize == -1 || child.m_ByteSize == -1 ? -1 : node.m_ByteSize + child.m_ByteSize;
        if ((child.m_MetaFlag & (kFieldFlagAlignAfter | kFieldFlagAnyChildAligned)) != 0)
            node.m_MetaFlag |= kFieldFlagAnyChildAligned;
    }
    return node;
}

// A container field: type/name holding "Array" with "size" and element
// (renamed "data").
inline TypeTree ArrayField(const char* type, const char* name, TypeTree element, uint32_t arrayFlags = 0)
{
    element.m_Name = "data";
    TypeTree array = Record("Array", "Array", {Leaf("SInt32", "size", 4), element});
    array.m_IsArray = 1;
    array.m_ByteSize = -1;
    array.m_MetaFlag |= arrayFlags;
    TypeTree field = Record(type, name, {array});
    return field;
}

// A string field with its alignment point after the characters.
inline TypeTree StringField(const char* name)
{
    return ArrayField("string", name, Leaf("char", "data", 1), kFieldFlagAlignAfter);
}

// Marks the node as aligned after.
inline TypeTree AlignedAfter(TypeTree node)
{
    node.m_MetaFlag |= kFieldFlagAlignAfter;
    return node;
}

// A zero int "m_LaterField" stored after an object's own fields, as a later
// layout of its class would add one: the reader then goes by field names.
inline void AppendLaterIntField(TypeTree& tree, std::vector<uint8_t>& bytes)
{
    tree.AddChild() = Leaf("int", "m_LaterField", 4);
    bytes.insert(bytes.end(), 4, 0);
}
