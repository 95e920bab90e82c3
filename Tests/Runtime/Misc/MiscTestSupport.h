/*
 * Turns the direct children of a type tree node into one string each, so that a test can compare a
 * whole stored layout in one go; deeper levels are not visited.
 */
#pragma once

#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// "name:type:size:flags" (flags in hex) of each direct child, in order.
inline std::vector<std::string> DescribeFields(const TypeTree& node)
{
    std::vector<std::string> fields;
    char flags[16];
    for (const TypeTree& child : node.m_Children)
    {
        std::snprintf(flags, sizeof(flags), "%x", child.m_MetaFlag);
        fields.push_back(child.m_Name + ":" + child.m_Type + ":" + std::to_string(child.m_ByteSize) + ":" + flags);
    }
    return fields;
}
