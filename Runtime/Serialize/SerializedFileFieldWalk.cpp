/*
 * Steps through the stored bytes of one object by following its type tree and reports each field
 * to a visitor. WalkStoredFields starts a Walker at the root; Walk then picks the array, record or
 * leaf routine by the shape of the node, and the first two call Walk again for their children. One
 * position, shared by the whole recursion, moves forward as leaves and padding are passed. The
 * first failure records its reason and unwinds every level.
 */
#include "Runtime/Serialize/SerializedFileFieldWalk.h"

#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{
// Stands in for the caller's visitor inside arrays it chose not to see.
class SilentVisitor final : public StoredFieldVisitor
{
};

// The fewest bytes one stored value of node can take; at least 1, so a count
// of elements that take no bytes cannot make a walk run without end.
int64_t MinimumStoredSize(const TypeTree& node)
{
    // Even an empty array stores its 4-byte count.
    if (node.m_IsArray != 0)
        return 4;
    if (node.m_Children.empty())
        return std::max(node.m_ByteSize, 1);
    // A record of two 4-byte leaves and an array needs at least 4 + 4 + 4 = 12 bytes. Alignment
    // padding is not counted, so the sum stays a lower bound.
    int64_t sum = 0;
    for (const TypeTree& child : node.m_Children)
        sum += MinimumStoredSize(child);
    return std::max<int64_t>(sum, 1);
}

class Walker
{
public:
    Walker(const uint8_t* bytes, int size, int64_t filePosition, bool swapped)
        : m_Bytes(bytes)
        , m_Size(size)
        , m_FilePosition(filePosition)
        , m_Swapped(swapped)
    {
    }

    bool Walk(const TypeTree& node, int depth, StoredFieldVisitor& visitor)
    {
        bool walked = false;
        if (node.m_IsArray != 0)
            walked = WalkArray(node, depth, visitor);
        else if (!node.m_Children.empty())
            walked = WalkRecord(node, depth, visitor);
        else
            walked = WalkLeaf(node, depth, visitor);
        if (!walked)
            return false;
        if ((node.m_MetaFlag & kFieldFlagAlignAfter) != 0)
        {
            // Alignment counts from the stream position, not from bytes[0]: with filePosition 10
            // and m_Position 3 the absolute place is 13, which rounds up to 16 and gives
            // m_Position 6.
            const int64_t absolute = m_FilePosition + m_Position;
            const int64_t aligned = (absolute + 3) & ~int64_t(3);
            // Padding at the very end of the bytes may be left out.
            m_Position = static_cast<int>(std::min<int64_t>(aligned - m_FilePosition, m_Size));
        }
        return true;
    }

    int GetPosition() const { return m_Position; }
    const std::string& GetError() const { return m_Error; }

private:
    bool Fail(const TypeTree& node, const char* reason)
    {
        m_Error = FormatString("%s at byte %d in field '%s' (%s)", reason, m_Position, node.m_Name.c_str(),
                               node.m_Type.c_str());
        return false;
    }

    bool WalkLeaf(const TypeTree& node, int depth, StoredFieldVisitor& visitor)
    {
        if (node.m_ByteSize < 0)
            return Fail(node, "a stored value without a size");
        if (int64_t(m_Position) + node.m_ByteSize > m_Size)
            return Fail(node, "the bytes end before the value");
        visitor.VisitValue(node, depth, m_Position);
        m_Position += node.m_ByteSize;
        return true;
    }

    bool WalkRecord(const TypeTree& node, int depth, StoredFieldVisitor& visitor)
    {
        visitor.EnterNode(node, depth, m_Position);
        for (const TypeTree& child : node.m_Children)
        {
            // A failure returns without LeaveNode, so a visitor cannot count on each enter being
            // matched by a leave when the walk fails.
            if (!Walk(child, depth + 1, visitor))
                return false;
        }
        visitor.LeaveNode(node, depth);
        return true;
    }

    bool WalkArray(const TypeTree& node, int depth, StoredFieldVisitor& visitor)
    {
        if (node.m_Children.size() != 2 || node.m_Children.front().m_ByteSize != 4 ||
            !node.m_Children.front().m_Children.empty())
            return Fail(node, "an array without a 4-byte size and one element");
        if (int64_t(m_Position) + 4 > m_Size)
            return Fail(node, "the bytes end before the array's size");
        // Peeks at the count without moving the position; the walk over the size leaf below moves
        // it and applies that leaf's own alignment.
        int32_t count = 0;
        std::memcpy(&count, m_Bytes + m_Position, 4);
        if (m_Swapped)
            SwapEndianBytes(count);
        const TypeTree& element = node.m_Children.back();
        const int64_t left = int64_t(m_Size) - m_Position - 4;
        if (count < 0)
            return Fail(node, "a negative element count");
        // Refuses an impossible count before the visitor hears of the array: 100 elements of at
        // least 12 bytes need 1200 bytes behind the count.
        if (int64_t(count) * MinimumStoredSize(element) > left)
            return Fail(node, "more elements than the bytes can hold");

        SilentVisitor silent;
        // Elements the visitor declines are still walked, because their length can depend on
        // counts nested inside them. The caller's visitor still gets the closing LeaveNode.
        StoredFieldVisitor& elementVisitor =
            visitor.EnterArray(node, depth, m_Position, count) ? visitor : static_cast<StoredFieldVisitor&>(silent);
        if (!Walk(node.m_Children.front(), depth + 1, elementVisitor))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            if (!Walk(element, depth + 1, elementVisitor))
                return false;
        }
        visitor.LeaveNode(node, depth);
        return true;
    }

    const uint8_t* m_Bytes;
    int m_Size;
    int64_t m_FilePosition;
    bool m_Swapped;
    int m_Position = 0;
    std::string m_Error;
};
} // namespace

StoredFieldWalkResult WalkStoredFields(const TypeTree& root, const uint8_t* bytes, int size, int64_t filePosition,
                                       bool swapped, StoredFieldVisitor& visitor)
{
    // A negative size is taken as no bytes at all.
    Walker walker(bytes, std::max(size, 0), filePosition, swapped);
    StoredFieldWalkResult result;
    result.ok = walker.Walk(root, 0, visitor);
    result.endPosition = walker.GetPosition();
    result.error = walker.GetError();
    return result;
}
