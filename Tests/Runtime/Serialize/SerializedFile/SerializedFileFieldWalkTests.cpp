/*
 * Tests walking stored bytes by a type tree, and reversing the byte order of such bytes in place.
 * Small trees are built by hand, and a Recorder notes each array and value the walk reports, in
 * order, so one comparison covers visits, positions and counts. Other cases check that bad counts,
 * short data and malformed trees end the walk with a reason.
 */
#include "Runtime/Serialize/SerializedFileFieldWalk.h"

#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/SerializedFile/SerializedFileTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records "name@position" for every leaf and "name[count]" for arrays.
class Recorder final : public StoredFieldVisitor
{
public:
    // Answers true for every array, and the tests then expect an entry for each element. The array
    // is noted before its own size value, so "empties[2]" comes ahead of "size@8".
    bool EnterArray(const TypeTree& node, int /*depth*/, int /*position*/, int32_t count) override
    {
        seen.push_back(node.m_Name + "[" + std::to_string(count) + "]");
        return true;
    }
    void VisitValue(const TypeTree& node, int /*depth*/, int position) override
    {
        seen.push_back(node.m_Name + "@" + std::to_string(position));
    }

    std::vector<std::string> seen;
};

// Only size 1 gives "UInt8"; any other size is typed "SInt32", so a 2-byte leaf needs its type set
// by the caller.
TypeTree& Leaf(TypeTree& parent, const char* name, int32_t size, uint32_t flags = 0)
{
    TypeTree& node = parent.AddChild();
    node.m_Type = size == 1 ? "UInt8" : "SInt32";
    node.m_Name = name;
    node.m_ByteSize = size;
    node.m_MetaFlag = flags;
    return node;
}

// Adds only the size child. The caller must add the element node, and the malformed case below
// leaves it out on purpose.
TypeTree& Array(TypeTree& parent, const char* name, uint32_t flags = 0)
{
    TypeTree& array = parent.AddChild();
    array.m_Type = "Array";
    array.m_Name = name;
    array.m_IsArray = 1;
    array.m_MetaFlag = flags;
    Leaf(array, "size", 4);
    return array;
}

// A byte aligned after it, an SInt32, then an array of records that take
// no bytes at all (accepted only while a byte per element remains, so a
// count cannot outgrow the data).
TypeTree SampleTree()
{
    TypeTree root;
    root.m_Name = "Base";
    Leaf(root, "flag", 1, kFieldFlagAlignAfter);
    Leaf(root, "count", 4);
    TypeTree& empty = Array(root, "empties").AddChild();
    empty.m_Type = "Empty";
    empty.m_Name = "data";
    empty.m_ByteSize = 0;
    return root;
}

TEST(WalkStoredFields, AlignsByFilePositionAndReadsCountsInStoredOrder)
{
    struct Case
    {
        const char* name;
        int64_t filePosition;
        bool swapped;
        Bytes bytes;
        std::vector<std::string> expected;
        int endPosition;
    };
    // Alignment follows the file position while reported positions count from the start of the
    // bytes. At file position 2 the flag ends at 3 and is padded to 4, which is byte 2 of the
    // data. The two bytes at the end of each case satisfy the byte-per-element rule for two empty
    // records; they are not consumed, so the walk ends at 12 of 14 or 10 of 12.
    const Case cases[] = {
        {"aligned start",
         0,
         false,
         {1, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 0, 0},
         {"flag@0", "count@4", "empties[2]", "size@8", "data@12", "data@12"},
         12},
        {"start two bytes past a multiple of 4",
         2,
         false,
         {1, 0, 5, 0, 0, 0, 2, 0, 0, 0, 0, 0},
         {"flag@0", "count@2", "empties[2]", "size@6", "data@10", "data@10"},
         10},
        {"big-endian count",
         0,
         true,
         {1, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0},
         {"flag@0", "count@4", "empties[2]", "size@8", "data@12", "data@12"},
         12},
    };
    const TypeTree tree = SampleTree();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        const StoredFieldWalkResult result =
            WalkStoredFields(tree, c.bytes.data(), int(c.bytes.size()), c.filePosition, c.swapped, recorder);
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_EQ(recorder.seen, c.expected);
        EXPECT_EQ(result.endPosition, c.endPosition);
    }
}

TEST(WalkStoredFields, HostileCountsAndShapesStopWithAReason)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    // The first two cases stop short: count needs bytes 4 to 7 but only 6 exist, and the array
    // size needs bytes 8 to 11 but only 9 exist. The last two store -1 and 2147483647 as the
    // count.
    const Case cases[] = {
        {"bytes end inside a value", {1, 0, 0, 0, 5, 0}, "the bytes end before the value at byte 4 in field 'count'"},
        {"bytes end before an array's size", {1, 0, 0, 0, 5, 0, 0, 0, 2}, "the bytes end before the array's size"},
        {"negative count", {1, 0, 0, 0, 5, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}, "a negative element count"},
        // Elements that take no bytes would otherwise let one count spin
        // for billions of steps.
        {"huge count of empty elements",
         {1, 0, 0, 0, 5, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f},
         "more elements than the bytes can hold at byte 8 in field 'empties'"},
    };
    const TypeTree tree = SampleTree();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        const StoredFieldWalkResult result =
            WalkStoredFields(tree, c.bytes.data(), int(c.bytes.size()), 0, false, recorder);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }

    TypeTree malformed;
    Array(malformed, "broken");
    // Four zero bytes are enough to read a count of 0, so the failure comes from the tree's shape
    // and not from the data.
    const Bytes zero(4, 0);
    Recorder recorder;
    const StoredFieldWalkResult result = WalkStoredFields(malformed, zero.data(), 4, 0, false, recorder);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("an array without a 4-byte size and one element"), std::string::npos);
}

TEST(ReverseStoredByteOrder, ReversesWideValuesButKeepsPackedColourBytes)
{
    TypeTree root;
    root.m_Name = "Base";
    Leaf(root, "byte", 1);
    TypeTree& shortLeaf = Leaf(root, "short", 2);
    shortLeaf.m_Type = "SInt16";
    TypeTree& tint = root.AddChild();
    tint.m_Type = "ColorRGBA";
    tint.m_Name = "m_Tint";
    // Same type and width as "value" below, so type and size alone cannot tell the packed colour
    // from an integer that must be reversed.
    Leaf(tint, "rgba", 4);
    Leaf(root, "value", 4);
    // In tree order: 9 is a single byte, 1 2 becomes 2 1, the colour 10 20 30 40 stays, and 1 2 3
    // 4 becomes 4 3 2 1. No node asks for alignment, so the short starts at the odd offset 1.
    Bytes bytes = {9, 1, 2, 10, 20, 30, 40, 1, 2, 3, 4};
    EXPECT_TRUE(ReverseStoredByteOrder(root, bytes));
    EXPECT_EQ(bytes, (Bytes{9, 2, 1, 10, 20, 30, 40, 4, 3, 2, 1}));
}
} // namespace
