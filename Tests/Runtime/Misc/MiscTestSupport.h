#pragma once

#include "Runtime/Serialize/TypeTree.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// Stored bytes of a settings manager written by hand, in either byte order,
// to pin its layout independently of its own transfer routine.
class StoredBytes
{
public:
    explicit StoredBytes(bool bigEndian = false)
        : m_BigEndian(bigEndian)
    {
    }

    StoredBytes& Int(int32_t value)
    {
        uint8_t bytes[4];
        std::memcpy(bytes, &value, 4);
        if (m_BigEndian)
        {
            std::swap(bytes[0], bytes[3]);
            std::swap(bytes[1], bytes[2]);
        }
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + 4);
        return *this;
    }
    StoredBytes& Float(float value) { return Int(std::bit_cast<int32_t>(value)); }
    StoredBytes& Byte(uint8_t value)
    {
        m_Bytes.push_back(value);
        return *this;
    }
    StoredBytes& String(const std::string& text)
    {
        Int(static_cast<int32_t>(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        return Align();
    }
    StoredBytes& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }

    const std::vector<uint8_t>& Get() const { return m_Bytes; }

private:
    bool m_BigEndian;
    std::vector<uint8_t> m_Bytes;
};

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
