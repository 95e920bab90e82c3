/*
 * Feeds the by-name reader stored trees and bytes that contradict each other, and checks that the
 * broken ones are refused with a logged message. The shared fixture registers the default
 * conversions before each test. One test runs a table of broken objects in both byte orders, one
 * asks for the header of a typeless block, and the last sends trees through the writer and the
 * parser to show how deep a tree may be. The targets start with marker values, so a check can tell
 * a field that was read from one the reader never reached.
 */
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Serialize/TypeTreeSerialization.h"
#include "Tests/Runtime/Serialize/SafeBinaryRead/SampleRecord.h"
#include "Tests/Runtime/Serialize/SafeBinaryRead/StoredLayout.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A stored field whose bytes are written by hand, whatever its tree says.
StoredField Hand(TypeTree tree, std::function<void(StoredBytes&)> write)
{
    // Tree and writer are stored side by side without being compared, so a case can pair a
    // Vector3f of three floats with a writer that puts down a single one.
    return {std::move(tree), std::move(write)};
}

// A record of variable size that holds no bytes at all.
TypeTree EmptyNodes(int count)
{
    std::vector<TypeTree> children(size_t(count), Leaf("Nothing", "empty", -1));
    return Record("Hollow", "data", children);
}

// One broken object: its stored fields, the bracketed reason expected in the log, and the text
// that Describe must give after the read.
struct HostileCase
{
    const char* what;
    std::vector<StoredField> fields;
    const char* message;
    // What the sample holds after the read: fields read before the fault,
    // and the reset values from the fault on.
    const char* expected;
};

class ReadByNameHostileData : public ::testing::Test
{
protected:
    void SetUp() override { RegisterDefaultConversions(); }
};

TEST_F(ReadByNameHostileData, RefusedWithTheMessageAndNothingStoredFromThereOn)
{
    const char* const outOfBounds = "[Position out of bounds!]";
    // The first count is exactly 2^32 bytes when multiplied by the element size of 4, which wraps
    // to 0 in 32 bits, so a check on the wrapped product would let it through. m_Count comes
    // before the fault and is read as 5; the position is stored behind it and therefore keeps its
    // -1 values.
    const HostileCase cases[] = {
        {"an element count past the end",
         {Int("SInt32", "m_Count", 5),
          Hand(IntList("m_List", {}).tree, [](StoredBytes& b) { b.Put(int32_t(0x40000000)).Put(int32_t(1)); }),
          Position("Vector3f", 1, 2, 3)},
         outOfBounds,
         "5 -1 reset [9,9] (-1,-1,-1)"},
        {"a negative element count",
         {Int("SInt32", "m_Count", 5), Hand(IntList("m_List", {}).tree, [](StoredBytes& b) { b.Put(int32_t(-1)); })},
         "[Size smaller than 0]",
         "5 -1 reset [9,9] (-1,-1,-1)"},
        {"a string length past the end",
         {Hand(StringField("m_Name"),
               [](StoredBytes& b) {
                   // 0x7fffffff is the largest int32_t, so adding even 1 to it leaves the signed
                   // range. Four real characters follow, yet none of them reaches the name.
                   b.Put(int32_t(0x7fffffff)).Raw({'a', 'b', 'c', 'd'});
               }),
          Int("SInt32", "m_Count", 5)},
         outOfBounds,
         "-1 -1 reset [9,9] (-1,-1,-1)"},
        {"elements of size 0 cannot claim more elements than bytes",
         {Hand(ArrayField("vector", "m_List", Leaf("SInt32", "data", 0)),
               [](StoredBytes& b) { b.Put(int32_t(0x7fffffff)).Put(int32_t(0)); })},
         outOfBounds,
         "-1 -1 reset [9,9] (-1,-1,-1)"},
        {"a tree that claims more bytes than the object has",
         {Int("SInt32", "m_Count", 5), Hand(Position("Vector3f", 0, 0, 0).tree, [](StoredBytes& b) { b.Put(1.0f); })},
         outOfBounds,
         "5 -1 reset [9,9] (1,-1,-1)"},
        {"a skipped array of variable elements with a huge count",
         {Hand(StringList("m_Old", {}).tree, [](StoredBytes& b) { b.Put(int32_t(0x7fffffff)).String("x"); }),
          Int("SInt32", "m_Count", 5)},
         outOfBounds,
         "-1 -1 reset [9,9] (-1,-1,-1)"},
        {"a skipped array of fixed elements with a huge count",
         {Hand(IntList("m_Old", {}).tree, [](StoredBytes& b) { b.Put(int32_t(0x7fffffff)); }),
          Int("SInt32", "m_Count", 5)},
         outOfBounds,
         "-1 -1 reset [9,9] (-1,-1,-1)"},
        {"a stored node of negative size",
         {Hand(Leaf("SInt32", "m_Skip", -64), [](StoredBytes& b) { b.Put(int32_t(0)); }), Int("SInt32", "m_Count", 5)},
         "[Size smaller than 0]",
         "-1 -1 reset [9,9] (-1,-1,-1)"},
        {"a skipped array whose every element is thousands of empty nodes",
         {Hand(ArrayField("vector", "m_Old", EmptyNodes(4000)),
               [](StoredBytes& b) { b.Put(int32_t(100000)).Raw(std::vector<uint8_t>(100000)); }),
          Int("SInt32", "m_Count", 5)},
         "[Stored layout takes more walking than the object's bytes allow]",
         "-1 -1 reset [9,9] (-1,-1,-1)"},
    };
    // The last case passes a plain count check, as its 100000 elements have 100000 bytes behind
    // them. At 4000 empty nodes each, they would take 400 million node visits, so the walking
    // itself needs a limit.
    for (const HostileCase& c : cases)
    {
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (swapped ? ", other byte order" : ""));
            const StoredObject stored = Store("Sample", c.fields, swapped);
            // A new sample for each pass, or values read in the first byte order would hide a
            // fault in the second.
            Sample sample;
            LogCapture log;
            ReadRecord(sample, stored.tree, stored.bytes, OptionsFor(swapped));
            EXPECT_TRUE(log.Contains(c.message)) << log.GetText();
            EXPECT_TRUE(log.Contains("is corrupted!")) << log.GetText();
            EXPECT_EQ(sample.Describe(), c.expected);
        }
    }
}

// Asks for the header of a typeless block without its body. Both fields start at -1, which is
// neither of the values a refused header leaves, so the test sees that the reader has set them.
struct TypelessSizeProbe
{
    static constexpr const char* kClassName = "Probe";
    int32_t size = -1;
    int32_t dataPosition = -1;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferTypelessHeader(size, dataPosition, "m_Data");
    }
};

TEST_F(ReadByNameHostileData, TypelessSizePastTheEndIsRefused)
{
    TypeTree typeless = Record("TypelessData", "m_Data", {Leaf("SInt32", "size", 4), Leaf("UInt8", "data", 1)});
    // Record makes an ordinary record; the array flag and the size of -1 turn it into a block of
    // variable length. Its stored size is 1000, but only four bytes follow.
    typeless.m_IsArray = 1;
    typeless.m_ByteSize = -1;
    const TypeTree tree = Record("Probe", "Base", {AlignedAfter(typeless)});
    TypelessSizeProbe probe;
    LogCapture log;
    ReadRecord(probe, tree, StoredBytes(false).Put(int32_t(1000)).Raw({1, 2, 3, 4}).Get());
    EXPECT_TRUE(log.Contains("[Position out of bounds!]")) << log.GetText();
    // The stored 1000 must not reach the caller, who would size a buffer by it. A refused header
    // gives the same pair, 0 and -6666, as a block that is absent from the tree.
    EXPECT_EQ(probe.size, 0);
    EXPECT_EQ(probe.dataPosition, -6666);
}

// Stored trees reach the reader only through the metadata parser, which
// refuses trees deeper than its limit before any object is read.
TEST_F(ReadByNameHostileData, TreesDeeperThanTheLimitNeverReachTheReader)
{
    struct Case
    {
        int depth;
        bool accepted;
    };
    // Depth counts the nodes from the root to the leaf. For 50 the loop below wraps the leaf 49
    // times: 48 records named m_Nested and, in the last pass, the root.
    for (const Case c : {Case{50, true}, Case{51, false}})
    {
        SCOPED_TRACE(c.depth);
        TypeTree tree = Leaf("SInt32", "m_Count", 4);
        for (int level = 1; level < c.depth; ++level)
            tree =
                Record(level + 1 == c.depth ? "Sample" : "Nested", level + 1 == c.depth ? "Base" : "m_Nested", {tree});
        std::vector<uint8_t> metadata;
        WriteTypeTree(tree, metadata, 6, false);

        TypeTree parsed;
        const uint8_t* cursor = metadata.data();
        LogCapture log;
        // An assertion that ends the test, because after a wrong answer the rest would work on a
        // tree in an unexpected state.
        ASSERT_EQ(ParseTypeTree(parsed, cursor, metadata.data() + metadata.size(), 6, false), c.accepted);
        if (!c.accepted)
        {
            EXPECT_TRUE(log.Contains("Fatal error while reading file. Header is invalid!")) << log.GetText();
            continue;
        }
        // The deepest accepted tree is walked without trouble.
        const Bytes bytes = StoredBytes(false).Put(int32_t(3)).Get();
        int32_t value = -1;
        // For depth 50 this enters the root and 48 nested records, 49 BeginField calls in all, and
        // the second loop leaves them with 49 EndField calls. The leaf is read by Transfer and
        // needs no pair of its own.
        ReadStored(parsed, bytes, 0,
                   [&](SafeBinaryRead& reader)
                   {
                       reader.BeginField("Base", "Sample", nullptr);
                       for (int level = 2; level < c.depth; ++level)
                           reader.BeginField("m_Nested", "Nested", nullptr);
                       reader.Transfer(value, "m_Count");
                       for (int level = 1; level < c.depth; ++level)
                           reader.EndField();
                   });
        EXPECT_EQ(value, 3);
        EXPECT_EQ(log.GetText(), "");
    }
}
} // namespace
