/*
 * Checks the trees that describe how objects are laid out when serialized: building them from live
 * objects and single fields, comparing, copying, searching by path, and reading and writing their
 * stored bytes. The build tests turn a tree into indented text with Describe, so that one string
 * comparison covers types, names, sizes, flags and nesting. The stored tests assemble byte buffers
 * from Concat, Int and Text, run ParseTypeTree over them with a moving cursor, and check the tree,
 * the cursor or the bytes that WriteTypeTree gives back. Where a tree comes from a live object,
 * the object is destroyed before the checks, so these rest on the tree alone.
 */
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeSerialization.h"
#include "Tests/Runtime/Serialize/TransferTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// One line per node: type, name, byte size, flags, then the version, array
// mark and byte offset when they differ from the defaults.
void Describe(const TypeTree& node, int depth, std::string& out)
{
    // Two spaces per level show the nesting, and the flags are in hex so that single bits can be
    // read off. A root leaf "int a" of 4 bytes without flags gives "int a 4 0x0". The node index
    // is not printed, so tests that care about it must check m_Index themselves.
    out += std::string(size_t(depth) * 2, ' ') + node.m_Type + " " + node.m_Name + " " +
           std::to_string(node.m_ByteSize) + " " + FormatString("0x%x", node.m_MetaFlag);
    if (node.m_Version != 1)
        out += " v" + std::to_string(node.m_Version);
    if (node.m_IsArray != 0)
        out += " array";
    // Zero is a real offset and is printed as " @0"; only a negative value means that the node has
    // none.
    if (node.m_ByteOffset >= 0)
        out += " @" + std::to_string(node.m_ByteOffset);
    out += "\n";
    for (const TypeTree& child : node.m_Children)
        Describe(child, depth + 1, out);
}

// Starts at depth 0 whatever node it is given, so a subtree found by path prints unindented, as if
// it were a root.
std::string Describe(const TypeTree& tree)
{
    std::string out;
    Describe(tree, 0, out);
    return out;
}

// Builds the tree of one field without an owning object. The expected strings of the callers
// therefore hold no " @" part, and the field itself is the root line.
template <class T> std::string DescribeField(T& value, const char* name, FieldMetaFlags flags = kFieldFlagsNone)
{
    TypeTree tree;
    TypeTreeBuildTransfer builder(tree, 0, nullptr, 0);
    builder.Transfer(value, name, flags);
    return Describe(tree);
}

// The three strings have the same shape. Each Array carries 0x4000, the alignment bit, and every
// node above an aligned one carries 0x8000, which is how the mark reaches the root. The 0x8000 on
// Base comes from its children, not from the object.
TEST(TypeTreeBuild, TextAssetLayoutWithAlignmentFlags)
{
    TextAsset* text = CreateObject<TextAsset>();
    TypeTree tree;
    BuildObjectTypeTree(*text, tree, kTransferBuildingForFile);
    DestroyObject(text);
    std::string described = Describe(tree);
    // Offsets depend on the compiler's layout; the shape and flags do not.
    for (size_t at = described.find(" @"); at != std::string::npos; at = described.find(" @"))
        described.erase(at, described.find('\n', at) - at);
    // The loop above cuts from " @" up to but not including the line break, so the lines stay
    // apart. Each pass removes one mark, so the search from the start comes to an end.
    EXPECT_EQ(described, "TextAsset Base -1 0x8000\n"
                         "  string m_Name -1 0x8001\n"
                         "    Array Array -1 0x4001 array\n"
                         "      SInt32 size 4 0x1\n"
                         "      char data 1 0x1\n"
                         "  string m_Script -1 0x8001\n"
                         "    Array Array -1 0x4001 array\n"
                         "      SInt32 size 4 0x1\n"
                         "      char data 1 0x1\n"
                         "  string m_PathName -1 0x8001\n"
                         "    Array Array -1 0x4001 array\n"
                         "      SInt32 size 4 0x1\n"
                         "      char data 1 0x1\n");
    EXPECT_EQ(tree.m_Index, 0);
    // Indexes count the nodes depth first from 0. Base is 0, each string takes four (itself,
    // Array, size, data), so the last data node is 3 * 4 = 12.
    EXPECT_EQ(tree.m_Children.back().m_Children.back().m_Children.back().m_Index, 12);
}

// A field read straight from the object gets its byte offset from the object's start, while a
// field read through a temporary gets none. Flags given to a field are handed down to its
// children, which may add bits of their own.
TEST(TypeTreeBuild, RecordsCarryTheirOffsetsAndFlags)
{
    SerializeTestObject* object = CreateObject<SerializeTestObject>();
    TypeTree tree;
    BuildObjectTypeTree(*object, tree, 0);
    // The offsets are measured on the live object, so these three lines must come before
    // DestroyObject. Measuring them here keeps the test independent of how the compiler lays out
    // the class.
    const int position = int(reinterpret_cast<char*>(&object->m_LocalPosition) - reinterpret_cast<char*>(object));
    const int text = int(reinterpret_cast<char*>(&object->m_Text) - reinterpret_cast<char*>(object));
    const int table = int(reinterpret_cast<char*>(&object->m_Table) - reinterpret_cast<char*>(object));
    DestroyObject(object);

    const TypeTree* node = FindTypeTreeNodeByPath(tree, "m_LocalPosition");
    // Stops the test here, since the node is dereferenced below.
    ASSERT_NE(node, nullptr);
    // The first float shares the offset of its vector, and the next two follow at 4 and 8 bytes.
    // With the vector at 32 the lines would end in @32, @32, @36 and @40.
    const std::string expected = FormatString("Vector3f m_LocalPosition 12 0x2800 @%d\n"
                                              "  float x 4 0x2800 @%d\n"
                                              "  float y 4 0x2800 @%d\n"
                                              "  float z 4 0x2800 @%d\n",
                                              position, position, position + 4, position + 8);
    // In the expected text for m_Text only m_FileID has an offset; m_PathID has none although it
    // is part of the same field. In m_Table the pair is 12 bytes, 4 for the key and 8 for the
    // pointer, while the map and its Array are -1 because their size depends on the element count.
    EXPECT_EQ(Describe(*node), expected);
    EXPECT_EQ(Describe(*FindTypeTreeNodeByPath(tree, "m_Text")), FormatString("PPtr<TextAsset> m_Text 8 0x0 @%d\n"
                                                                              "  SInt32 m_FileID 4 0x1 @%d\n"
                                                                              "  SInt32 m_PathID 4 0x1\n",
                                                                              text, text));
    // Array elements are described from a temporary: no offsets.
    EXPECT_EQ(Describe(*FindTypeTreeNodeByPath(tree, "m_Table")), FormatString("map m_Table -1 0x2 @%d\n", table) +
                                                                      "  Array Array -1 0x2 array\n"
                                                                      "    SInt32 size 4 0x2\n"
                                                                      "    pair data 12 0x2\n"
                                                                      "      SInt32 first 4 0x2\n"
                                                                      "      PPtr<TextAsset> second 8 0x2\n"
                                                                      "        SInt32 m_FileID 4 0x3\n"
                                                                      "        SInt32 m_PathID 4 0x3\n");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Link")->m_Type, "PPtr<TextAsset>");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Link")->m_MetaFlag, 0x10081u);
}

// Pins type name, size, version and flags for the small value types. A changed string here means
// that the described layout has changed for every object holding such a field.
TEST(TypeTreeBuild, MathRecordLayouts)
{
    // The packed and the float colour share the type name ColorRGBA. Only size and version tell
    // them apart: 4 bytes at version 2 against 16 bytes at version 1, which Describe leaves out.
    ColorRGBA32 packed{};
    EXPECT_EQ(DescribeField(packed, "m_Color"), "ColorRGBA m_Color 4 0x2000 v2\n"
                                                "  UInt32 rgba 4 0x2001\n");
    ColorRGBA color{};
    EXPECT_EQ(DescribeField(color, "m_Color", kFieldFlagSetting), "ColorRGBA m_Color 16 0x2800\n"
                                                                  "  float r 4 0x2801\n"
                                                                  "  float g 4 0x2801\n"
                                                                  "  float b 4 0x2801\n"
                                                                  "  float a 4 0x2801\n");
    Rectf rect{};
    EXPECT_EQ(DescribeField(rect, "m_Rect"), "Rectf m_Rect 16 0x0 v2\n"
                                             "  float x 4 0x0\n"
                                             "  float y 4 0x0\n"
                                             "  float width 4 0x0\n"
                                             "  float height 4 0x0\n");
    Matrix4x4f matrix{};
    const std::string described = DescribeField(matrix, "m_Matrix");
    // Only the first line is compared in full; 64 bytes are 16 floats of 4. The two searches below
    // settle the order of the elements: e01 follows e00, and e10 follows e03, so the second digit
    // runs fastest.
    EXPECT_EQ(described.substr(0, described.find('\n')), "Matrix4x4f m_Matrix 64 0x0");
    EXPECT_NE(described.find("  float e00 4 0x0\n  float e01 4 0x0\n"), std::string::npos);
    EXPECT_NE(described.find("  float e03 4 0x0\n  float e10 4 0x0\n"), std::string::npos);
    BitField mask;
    EXPECT_EQ(DescribeField(mask, "m_Mask"), "BitField m_Mask 4 0x0 v2\n"
                                             "  UInt32 m_Bits 4 0x1\n");
    GUID guid;
    EXPECT_EQ(DescribeField(guid, "guid"), "GUID guid 16 0x0\n"
                                           "  UInt32 data[0] 4 0x0\n"
                                           "  UInt32 data[1] 4 0x0\n"
                                           "  UInt32 data[2] 4 0x0\n"
                                           "  UInt32 data[3] 4 0x0\n");
    AABB box{};
    EXPECT_EQ(DescribeField(box, "m_Bounds"), "AABB m_Bounds 24 0x0\n"
                                              "  Vector3f m_Center 12 0x2000\n"
                                              "    float x 4 0x2000\n"
                                              "    float y 4 0x2000\n"
                                              "    float z 4 0x2000\n"
                                              "  Vector3f m_Extent 12 0x2000\n"
                                              "    float x 4 0x2000\n"
                                              "    float y 4 0x2000\n"
                                              "    float z 4 0x2000\n");
    // The given type name replaces the field's own name for the type and nothing else. The size
    // stays 16, the four floats of the quaternion, though the node is called Vector3f.
    Quaternionf tilingOffset{};
    TypeTree tree;
    TypeTreeBuildTransfer builder(tree, 0, nullptr, 0);
    builder.TransferWithTypeName(tilingOffset, "m_LightmapTilingOffset", "Vector3f");
    EXPECT_EQ(tree.m_Type, "Vector3f");
    EXPECT_EQ(tree.m_ByteSize, 16);
}

TEST(TypeTreeBuild, TypelessDataIsAnAlignedArrayOfBytes)
{
    TypeTree tree;
    TypeTreeBuildTransfer builder(tree, 0, nullptr, 0);
    // The header has to sit inside an open field, so BeginField and EndField bracket it and supply
    // the Base node.
    builder.BeginField("Base", "Texture2D", nullptr, 0);
    // A count of 0 still yields the size and data nodes, because the tree records the shape of the
    // data and not its contents.
    int32_t count = 0;
    int32_t position = 0;
    builder.TransferTypelessHeader(count, position, "image data", kFieldFlagHidden);
    builder.EndField();
    EXPECT_EQ(Describe(tree), "Texture2D Base -1 0x8000\n"
                              "  TypelessData image data -1 0x4001 array\n"
                              "    SInt32 size 4 0x1\n"
                              "    UInt8 data 1 0x1\n");
}

// Sets just type, name and size; the other members keep the defaults of TypeTree, which the
// comparison cases then change one at a time.
TypeTree Leaf(const char* type, const char* name, int32_t size)
{
    TypeTree node;
    node.m_Type = type;
    node.m_Name = name;
    node.m_ByteSize = size;
    return node;
}

// Each case changes one property of a copy and states whether the trees still count as equal. Of
// the flags, 0x4000 makes a difference, while 0x8801 on a child, which lacks that bit, does not.
TEST(TypeTreeCompare, OnlySizeNameTypeVersionAlignmentAndChildrenCount)
{
    TypeTree base = Leaf("Thing", "Base", 8);
    base.AddChild() = Leaf("int", "a", 4);
    base.AddChild() = Leaf("float", "b", 4);

    struct Case
    {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*change)(TypeTree&);
        bool equal;
    };
    const Case cases[] = {
        {"index", [](TypeTree& t) { t.m_Children.front().m_Index = 9; }, true},
        {"isArray", [](TypeTree& t) { t.m_IsArray = 1; }, true},
        {"other flags", [](TypeTree& t) { t.m_Children.back().m_MetaFlag = 0x8801; }, true},
        {"offset", [](TypeTree& t) { t.m_ByteOffset = 12; }, true},
        {"child version", [](TypeTree& t) { t.m_Children.back().m_Version = 2; }, false},
        {"align after", [](TypeTree& t) { t.m_Children.front().m_MetaFlag = 0x4000; }, false},
        {"byte size", [](TypeTree& t) { t.m_ByteSize = -1; }, false},
        {"name", [](TypeTree& t) { t.m_Children.front().m_Name = "A"; }, false},
        {"type", [](TypeTree& t) { t.m_Children.front().m_Type = "SInt32"; }, false},
        {"child count", [](TypeTree& t) { t.m_Children.pop_back(); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh copy, so changes do not pile up.
        TypeTree changed = base;
        c.change(changed);
        EXPECT_EQ(TypeTree::IsEqual(base, changed), c.equal);
        // The comparison must give the same answer with the trees swapped, for instance when the
        // shorter child list comes first.
        EXPECT_EQ(TypeTree::IsEqual(changed, base), c.equal);
    }
}

// Nodes point back at their father by address. A copy or a move puts the nodes at new addresses,
// so those pointers have to be set again or they would lead into the old tree.
TEST(TypeTreeNodes, CopiesKeepFathersInsideTheCopy)
{
    TypeTree tree = Leaf("Thing", "Base", -1);
    tree.AddChild().AddChild() = Leaf("int", "deep", 4);
    TypeTree copy = tree;
    const TypeTree& middle = copy.m_Children.front();
    EXPECT_EQ(middle.m_Father, &copy);
    // Checked one level further down as well, since fixing only the root's direct children would
    // leave this pointer wrong.
    EXPECT_EQ(middle.m_Children.front().m_Father, &middle);
    TypeTree moved = std::move(copy);
    EXPECT_EQ(moved.m_Children.front().m_Father, &moved);
    moved.Reset();
    EXPECT_TRUE(moved.m_Children.empty());
    EXPECT_EQ(moved.m_ByteSize, -1);
}

// A path leaves out the root and names one child per part, matching whole names. Containers need
// their inner nodes spelled out: m_Table.Array.data.second.m_PathID passes through the array and
// the pair.
TEST(TypeTreePath, FindsNodesByDottedFieldNames)
{
    SerializeTestObject* object = CreateObject<SerializeTestObject>();
    TypeTree tree;
    BuildObjectTypeTree(*object, tree, 0);
    DestroyObject(object);
    const TypeTree* y = FindTypeTreeNodeByPath(tree, "m_LocalPosition.y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->m_Name, "y");
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Local.y"), nullptr) << "a prefix is not a field";
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_LocalPosition.w"), nullptr);
    EXPECT_EQ(FindTypeTreeNodeByPath(tree, "m_Table.Array.data.second.m_PathID")->m_Type, "SInt32");
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Builds the bytes by shifting, so the result does not depend on the byte order of the machine.
// The value 0x4001 gives 00 00 40 01 when big and 01 40 00 00 when little.
Bytes Int(int32_t v, bool big)
{
    // Unsigned, so that -1 becomes four bytes of 0xFF without shifting a negative number.
    const uint32_t u = uint32_t(v);
    if (big)
        return {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

// Text is stored with a closing zero and no length, so "int" takes four bytes.
Bytes Text(const std::string& text)
{
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

// A node "string m_Name" holding "Array" with flags 0x4001 and one leaf,
// laid out as a file of the given version stores it.
Bytes StoredStringNode(int version, bool big)
{
    // Version 2 has four more bytes after the size, and version 3 has neither index nor flags.
    // After the two texts a node thus holds 7 integers in version 2, 4 in version 3 and 6 in the
    // others.
    const bool skipped = version == 2;
    const bool indexAndFlags = version != 3;
    auto node = [&](const char* type, const char* name, int32_t size, int32_t index, int32_t isArray, int32_t flags,
                    int32_t children)
    {
        Bytes out = Concat({Text(type), Text(name), Int(size, big)});
        if (skipped)
            out = Concat({out, Int(0, big)});
        if (indexAndFlags)
            out = Concat({out, Int(index, big)});
        out = Concat({out, Int(isArray, big), Int(1, big)});
        if (indexAndFlags)
            out = Concat({out, Int(flags, big)});
        return Concat({out, Int(children, big)});
    };
    // Nodes are stored depth first, each followed at once by its children. The last argument is
    // the child count, the only thing that tells a reader where a level ends.
    return Concat({node("string", "m_Name", -1, 1, 0, 0x8001, 1), node("Array", "Array", -1, 2, 1, 0x4001, 1),
                   node("char", "data", 1, 3, 0, 1, 0)});
}

TEST(TypeTreeStored, EveryVersionInBothByteOrdersReadsAndWritesBackIdentically)
{
    for (int version : {0, 2, 3, 4, 5, 6})
    {
        for (bool big : {false, true})
        {
            SCOPED_TRACE(FormatString("version %d %s", version, big ? "big" : "little"));
            const Bytes stored = StoredStringNode(version, big);
            TypeTree tree;
            const uint8_t* cursor = stored.data();
            ASSERT_TRUE(ParseTypeTree(tree, cursor, stored.data() + stored.size(), version, big));
            // The cursor must stop exactly at the end; a field read too many or too few would show
            // here even if the tree looked right.
            EXPECT_EQ(cursor, stored.data() + stored.size());
            const TypeTree& array = tree.m_Children.front();
            EXPECT_EQ(array.m_Father, &tree);
            EXPECT_EQ(array.m_IsArray, 1);
            // Version 3 stores neither value, so the node keeps the defaults, index -1 and no
            // flags.
            EXPECT_EQ(array.m_Index, version == 3 ? -1 : 2);
            EXPECT_EQ(array.m_MetaFlag, version == 3 ? 0u : 0x4001u);
            EXPECT_EQ(array.m_Children.front().m_ByteSize, 1);
            Bytes written;
            WriteTypeTree(tree, written, version, big);
            // Writing must also reproduce the four extra bytes of version 2, as zeros.
            EXPECT_EQ(written, stored);
        }
    }
}

TEST(TypeTreeStored, VersionTwoSkipsFourBytesAfterTheSize)
{
    // The odd filler 0x55555555 would turn up as the index if the four bytes were not skipped.
    const Bytes version2 = Concat({Text("int"), Text("a"), Int(4, false), Int(0x55555555, false), Int(7, false),
                                   Int(0, false), Int(1, false), Int(0, false), Int(0, false)});
    TypeTree tree;
    const uint8_t* cursor = version2.data();
    ASSERT_TRUE(ParseTypeTree(tree, cursor, version2.data() + version2.size(), 2, false));
    EXPECT_EQ(tree.m_ByteSize, 4);
    EXPECT_EQ(tree.m_Index, 7);

    Bytes version0 = version2;
    // The texts take 4 + 2 bytes and the size 4, so the filler lies at bytes 10 to 13. Without it
    // the buffer is a valid version 0 node.
    version0.erase(version0.begin() + 10, version0.begin() + 14);
    TypeTree same;
    cursor = version0.data();
    ASSERT_TRUE(ParseTypeTree(same, cursor, version0.data() + version0.size(), 0, false));
    EXPECT_EQ(Describe(same), Describe(tree));
    EXPECT_EQ(same.m_Index, 7);
}

TEST(TypeTreeStored, TreesPastTheLimitsOrTheBufferAreRefused)
{
    const char kMessage[] = "Fatal error while reading file. Header is invalid!";
    // Builds a line of nodes, each with one child, and counts the root as depth 1, so the loop
    // adds depth - 1 nodes.
    auto chain = [](int depth)
    {
        TypeTree root = Leaf("int", "n", 4);
        TypeTree* node = &root;
        for (int i = 1; i < depth; ++i)
            node = &(node->AddChild() = Leaf("int", "n", 4));
        Bytes out;
        WriteTypeTree(root, out, 6, false);
        return out;
    };
    // One node whose buffer ends right after the child count, so any positive count promises
    // children that are not there.
    auto withChildCount = [](int32_t count)
    {
        return Concat({Text("int"), Text("n"), Int(4, false), Int(0, false), Int(0, false), Int(1, false),
                       Int(0, false), Int(count, false)});
    };
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool accepted;
    };
    const Bytes fifty = chain(50);
    // A node of the chain takes 30 bytes, 6 of text and 6 integers. Cutting at 20 leaves three
    // whole integers and two bytes of the fourth.
    const Case cases[] = {
        {"depth 50", fifty, true},
        {"depth 51", chain(51), false},
        {"5001 children", withChildCount(5001), false},
        {"child count -1", withChildCount(-1), false},
        {"5000 children promised, none present", withChildCount(5000), false},
        {"cut inside an integer", Bytes(fifty.begin(), fifty.begin() + 20), false},
        {"text without terminator", Bytes{'i', 'n', 't'}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A capture for each case, so that the message of one refusal cannot count for the next.
        LogCapture log;
        TypeTree tree;
        const uint8_t* cursor = c.bytes.data();
        EXPECT_EQ(ParseTypeTree(tree, cursor, c.bytes.data() + c.bytes.size(), 6, false), c.accepted);
        EXPECT_EQ(log.Contains(kMessage), !c.accepted);
    }
    // A failure deep down does not poison the next parse.
    TypeTree tree;
    // Uses the deepest accepted chain, since a depth count left over from a refused tree would
    // push it past the limit.
    const uint8_t* cursor = fifty.data();
    EXPECT_TRUE(ParseTypeTree(tree, cursor, fifty.data() + fifty.size(), 6, false));
}
} // namespace
