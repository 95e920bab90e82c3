/*
 * Reads and writes type trees as a depth-first byte stream, each node followed by its children.
 * ParseNode and WriteTypeTree have to handle the same fields in the same order, and both ask the
 * two version predicates which ones exist. A leaf with type "int" and name "x" takes 6 bytes of
 * text plus 16 bytes of integers in version 3, 28 in version 2 and 24 in the others.
 */
#include "Runtime/Serialize/TypeTreeSerialization.h"

#include "Runtime/Serialize/MetadataCursor.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <string>

namespace
{
// The root counts as depth 1, so 50 levels pass and a node on level 51 is refused.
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

bool RefuseHeader()
{
    ErrorString("Fatal error while reading file. Header is invalid!");
    return false;
}

// Depth is carried by the recursion, so a failed parse leaves nothing
// raised behind it.
bool ParseNode(TypeTree& node, const uint8_t*& cursor, const uint8_t* end, int fileVersion, bool swapped, int depth)
{
    MetadataCursor reader(cursor, end, swapped);
    // Stays 0 for a version without flags; the index likewise keeps the node's default.
    int32_t metaFlags = 0;
    int32_t childCount = 0;
    // The chain stops at the first read that fails, and complete then holds back the remaining
    // reads.
    bool complete = reader.ReadZeroTerminated(node.m_Type) && reader.ReadZeroTerminated(node.m_Name) &&
                    reader.Read(node.m_ByteSize);
    if (complete && HasSkippedBytes(fileVersion))
        complete = reader.Skip(4);
    if (complete && HasIndexAndFlags(fileVersion))
        complete = reader.Read(node.m_Index);
    complete = complete && reader.Read(node.m_IsArray) && reader.Read(node.m_Version);
    if (complete && HasIndexAndFlags(fileVersion))
        complete = reader.Read(metaFlags);
    complete = complete && reader.Read(childCount);
    node.m_MetaFlag = static_cast<uint32_t>(metaFlags);
    // As unsigned, a negative count becomes huge, -1 being 4294967295, so one comparison refuses
    // both kinds.
    if (!complete || depth > kMaximumDepth || static_cast<uint32_t>(childCount) > kMaximumChildCount)
        return RefuseHeader();
    for (int32_t i = 0; i < childCount; ++i)
    {
        // The children start where this node's count ended. A failure below has already been
        // reported, so it is just passed up.
        if (!ParseNode(node.AddChild(), cursor, end, fileVersion, swapped, depth + 1))
            return false;
    }
    return true;
}

void AppendInt(std::vector<uint8_t>& out, int32_t value, bool swapped)
{
    // The value is a copy, so swapping does not touch the tree.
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
    // Fills the four bytes that ParseNode skips.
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
