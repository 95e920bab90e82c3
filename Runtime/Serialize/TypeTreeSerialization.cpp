#include "Runtime/Serialize/TypeTreeSerialization.h"

#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <string>

namespace
{
constexpr int kMaximumDepth = 50;
constexpr uint32_t kMaximumChildCount = 5000;

bool HasSkippedBytes(int fileVersion)
{
    return fileVersion == 2;
}

bool HasIndexAndFlags(int fileVersion)
{
    return fileVersion != 3;
}

class MetadataReader
{
public:
    MetadataReader(const uint8_t*& cursor, const uint8_t* end, bool swapped)
        : m_Cursor(cursor)
        , m_End(end)
        , m_Swapped(swapped)
    {
    }

    bool ReadInt(int32_t& value)
    {
        if (m_End - m_Cursor < 4)
            return false;
        std::memcpy(&value, m_Cursor, 4);
        if (m_Swapped)
            SwapEndianBytes(value);
        m_Cursor += 4;
        return true;
    }

    bool Skip(int count)
    {
        if (m_End - m_Cursor < count)
            return false;
        m_Cursor += count;
        return true;
    }

    bool ReadText(std::string& text)
    {
        const void* terminator = std::memchr(m_Cursor, 0, size_t(m_End - m_Cursor));
        if (terminator == nullptr)
            return false;
        const uint8_t* stop = static_cast<const uint8_t*>(terminator);
        text.assign(reinterpret_cast<const char*>(m_Cursor), size_t(stop - m_Cursor));
        m_Cursor = stop + 1;
        return true;
    }

private:
    const uint8_t*& m_Cursor;
    const uint8_t* m_End;
    bool m_Swapped;
};

bool RefuseHeader()
{
    ErrorString("Fatal error while reading file. Header is invalid!");
    return false;
}

// Depth is carried by the recursion, so a failed parse leaves nothing
// raised behind it.
bool ParseNode(TypeTree& node, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swapped, int depth)
{
    MetadataReader reader(cursor, end, swapped);
    int32_t metaFlags = 0;
    int32_t childCount = 0;
    bool complete = reader.ReadText(node.m_Type) && reader.ReadText(node.m_Name) && reader.ReadInt(node.m_ByteSize);
    if (complete && HasSkippedBytes(fileVersion))
        complete = reader.Skip(4);
    if (complete && HasIndexAndFlags(fileVersion))
        complete = reader.ReadInt(node.m_Index);
    complete = complete && reader.ReadInt(node.m_IsArray) && reader.ReadInt(node.m_Version);
    if (complete && HasIndexAndFlags(fileVersion))
        complete = reader.ReadInt(metaFlags);
    complete = complete && reader.ReadInt(childCount);
    node.m_MetaFlag = static_cast<uint32_t>(metaFlags);
    if (!complete || depth > kMaximumDepth || static_cast<uint32_t>(childCount) > kMaximumChildCount)
        return RefuseHeader();
    for (int32_t i = 0; i < childCount; ++i)
    {
        if (!ParseNode(node.AddChild(), cursor, end, fileVersion, swapped, depth + 1))
            return false;
    }
    return true;
}

void AppendInt(std::vector<uint8_t>& out, int32_t value, bool swapped)
{
    if (swapped)
        SwapEndianBytes(value);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}

void AppendText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
} // namespace

bool ParseTypeTree(TypeTree& node, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swapped)
{
    return ParseNode(node, cursor, end, fileVersion, swapped, 1);
}

void WriteTypeTree(const TypeTree& node, std::vector<uint8_t>& out, int fileVersion, bool swapped)
{
    AppendText(out, node.m_Type);
    AppendText(out, node.m_Name);
    AppendInt(out, node.m_ByteSize, swapped);
    if (HasSkippedBytes(fileVersion))
        AppendInt(out, 0, swapped);
    if (HasIndexAndFlags(fileVersion))
        AppendInt(out, node.m_Index, swapped);
    AppendInt(out, node.m_IsArray, swapped);
    AppendInt(out, node.m_Version, swapped);
    if (HasIndexAndFlags(fileVersion))
        AppendInt(out, static_cast<int32_t>(node.m_MetaFlag), swapped);
    AppendInt(out, static_cast<int32_t>(node.m_Children.size()), swapped);
    for (const TypeTree& child : node.m_Children)
        WriteTypeTree(child, out, fileVersion, swapped);
}
