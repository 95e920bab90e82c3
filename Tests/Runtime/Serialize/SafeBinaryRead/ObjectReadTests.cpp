/*
 * Writes whole test objects with the stream writer and reads them back by name through a type
 * tree, first as built and then with its root altered. MakeFilledObject supplies the source,
 * WriteObjectBytes and BuildObjectTypeTree turn it into bytes and a layout, ReadObjectByTree fills
 * a second object, and ExpectSameFields compares the two. A smaller test builds its tree by hand
 * to check how a bit field of an older version is converted.
 */
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Tests/Runtime/Serialize/SafeBinaryRead/ReadByNameTestObject.h"
#include "Tests/Runtime/Serialize/SafeBinaryRead/StoredLayout.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using TestObjectPtr = ObjectPtr<ReadByNameTestObject>;

TestObjectPtr MakeObject()
{
    return CreateOwnedObject<ReadByNameTestObject>();
}

// Sets every field the class transfers, so one that the reader misses shows up against a newly
// made object. The lengths are uneven: labels of 1, 0 and 5 characters and a blob of 5 bytes bring
// the padding between values into play.
TestObjectPtr MakeFilledObject()
{
    TestObjectPtr object = MakeObject();
    object->SetName("probe");
    object->m_Position = Vector3f{1.0f, -2.0f, 3.5f};
    object->m_Tint = ColorRGBA32{0x10, 0x20, 0x30, 0x40};
    object->m_Mask.m_Bits = 0x21;
    object->m_Guid.data[0] = 0xDEADBEEF;
    object->m_Guid.data[3] = 7;
    object->m_Weights = {0.5f, 1.5f, -8.0f};
    object->m_Labels = {"a", "", "three", "four!"};
    object->m_Table = {{3, "x"}, {-1, "minus"}};
    object->m_Text.SetInstanceID(1234);
    object->m_Link.SetUnresolved(5678);
    object->m_Enabled = true;
    object->m_Blob = {1, 2, 3, 4, 5};
    return object;
}

void ExpectSameFields(const ReadByNameTestObject& read, const ReadByNameTestObject& written)
{
    EXPECT_EQ(read.GetName(), written.GetName());
    EXPECT_EQ(read.m_Position.x, written.m_Position.x);
    EXPECT_EQ(read.m_Position.y, written.m_Position.y);
    EXPECT_EQ(read.m_Position.z, written.m_Position.z);
    // Compared as raw bytes, which also catches channels that arrive in the wrong order.
    EXPECT_EQ(std::memcmp(&read.m_Tint, &written.m_Tint, sizeof(ColorRGBA32)), 0);
    EXPECT_EQ(read.m_Mask, written.m_Mask);
    EXPECT_EQ(read.m_Guid, written.m_Guid);
    EXPECT_EQ(read.m_Weights, written.m_Weights);
    EXPECT_EQ(read.m_Labels, written.m_Labels);
    EXPECT_EQ(read.m_Table, written.m_Table);
    EXPECT_EQ(read.m_Text.GetInstanceID(), written.m_Text.GetInstanceID());
    EXPECT_EQ(const_cast<LazyObjectRef<TextAsset>&>(read.m_Link).GetInstanceID(),
              const_cast<LazyObjectRef<TextAsset>&>(written.m_Link).GetInstanceID());
    EXPECT_EQ(read.m_Enabled, written.m_Enabled);
    EXPECT_EQ(read.m_Blob, written.m_Blob);
}

// The smallest class that holds a bit field. Its one field has the name that the hand-built tree
// uses, so the stored version of that record alone decides the result.
struct BitFieldHolder
{
    static constexpr const char* kClassName = "Holder";
    BitField mask;
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(mask, "m_Mask"); }
};

class ReadObjectByName : public ::testing::Test
{
protected:
    void SetUp() override { RegisterDefaultConversions(); }
};

// With the current layout as the stored one, reading by name must give back
// exactly what the stream writer wrote. Reading ends after the last value
// read, which may leave the final padding behind.
TEST_F(ReadObjectByName, CurrentLayoutReadsBackEveryField)
{
    TestObjectPtr written = MakeFilledObject();
    const Bytes bytes = WriteObjectBytes(*written);
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);

    TestObjectPtr read = MakeObject();
    // Five old labels against four written ones: a read that only overwrote entries would leave
    // the fifth behind.
    read->m_Labels = {"old", "content", "is", "replaced", "entirely"};
    LogCapture log;
    const int end = ReadObjectByTree(*read, tree, bytes);
    EXPECT_LE(end, int(bytes.size()));
    // Padding to a four-byte boundary is at most 3 bytes, so the end may fall short by no more
    // than that. The blob is stored last, and its 5 bytes need just those 3 to reach 8.
    EXPECT_GE(end, int(bytes.size()) - 3);
    ExpectSameFields(*read, *written);
    EXPECT_EQ(log.GetText(), "");
}

// A class read under another stored class name: the root's type is not
// compared; a root of another name is reported and read all the same.
TEST_F(ReadObjectByName, RootTypeIsNotComparedAndAnotherRootNameIsReported)
{
    TestObjectPtr written = MakeFilledObject();
    const Bytes bytes = WriteObjectBytes(*written);
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    tree.m_Type = "OlderTestObject";

    {
        TestObjectPtr read = MakeObject();
        // This capture ends with the block, before the next one starts, so the silent read and the
        // reported one are judged on separate logs.
        LogCapture log;
        ReadObjectByTree(*read, tree, bytes);
        ExpectSameFields(*read, *written);
        EXPECT_EQ(log.GetText(), "");
    }
    // The changed type stays in place, so this read differs from the one above by the root's name
    // alone.
    tree.m_Name = "Root";
    TestObjectPtr read = MakeObject();
    LogCapture log;
    ReadObjectByTree(*read, tree, bytes);
    EXPECT_TRUE(log.Contains("name != m_OldBaseType->m_Name")) << log.GetText();
    ExpectSameFields(*read, *written);
}

// A bit field stored with layout version 1 meant "everything above the
// built-in bits" by bit 5.
TEST_F(ReadObjectByName, BitFieldOfTheOlderVersionIsWidened)
{
    struct Case
    {
        int storedVersion;
        uint32_t stored;
        uint32_t expected;
    };
    // 0x21 has bits 0 and 5 set. Stored as version 1, bit 5 also sets the upper 16 bits, giving
    // 0xFFFF0021; stored as version 2 it stays as it is. 0x01 lacks bit 5, so even version 1
    // leaves it unchanged.
    const Case cases[] = {{1, 0x21, 0xFFFF0021}, {2, 0x21, 0x21}, {1, 0x01, 0x01}};
    for (const Case& c : cases)
    {
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "version " << c.storedVersion << (swapped ? " swapped" : ""));
            const TypeTree tree = Record(
                "Holder", "Base",
                {Record("BitField", "m_Mask", {Leaf("UInt32", "m_Bits", 4, kFieldFlagHidden)}, c.storedVersion)});
            BitFieldHolder holder;
            ReadRecord(holder, tree, StoredBytes(swapped).Put(c.stored).Get(), OptionsFor(swapped));
            EXPECT_EQ(holder.mask.m_Bits, c.expected);
        }
    }
}
} // namespace
