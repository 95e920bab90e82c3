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
