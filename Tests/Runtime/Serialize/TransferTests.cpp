/*
 * Pins down the byte layout of serialized values and objects by comparing reads and writes with
 * hand-built byte vectors. Small helpers compose the expected bytes in either order, and
 * ExpectGolden runs one value through the native read, the swapped read and the native write. The
 * later tests cover pointers translated by an installed mapper, typeless blocks, counts larger
 * than the data, pointer remapping and a round trip of a whole object.
 */
#include "Tests/Runtime/Serialize/TransferTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace std::string_literals;

const char kCorrupted[] = "is corrupted! Remove it and launch korva again!";

Bytes Concat(std::initializer_list<Bytes> parts)
{
    // Builds a new vector, so a caller may pass the vector it is about to assign to as one of the
    // parts, as the matrix case does.
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Shifts instead of copying memory, so the result does not depend on the byte order of the host:
// 258 gives 2, 1, 0, 0.
Bytes LittleInt(uint32_t v)
{
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// The same value with the highest byte first: 258 gives 0, 0, 1, 2.
Bytes BigInt(uint32_t v)
{
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// Adds neither length nor padding; callers spell those out. Zero bytes inside a counted string are
// kept, whereas a plain literal would end at the first one.
Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The value read from the little-endian bytes natively and from the
// big-endian bytes by the swapped kind equals expected; writing expected
// gives the little-endian bytes back exactly.
template <class T> void ExpectGolden(const T& expected, const Bytes& little, const Bytes& big, const T& initial = T())
{
    // Both reads start from initial, so a case can show that old content is replaced and not
    // merely added to.
    T native = initial;
    // The final position must equal the size, which proves that the read also consumed any
    // padding.
    EXPECT_EQ(ReadValue<StreamReadTransfer>(little, native), int(little.size()));
    EXPECT_TRUE(native == expected) << "native read";
    T swapped = initial;
    EXPECT_EQ(ReadValue<SwappedStreamReadTransfer>(big, swapped), int(big.size()));
    EXPECT_TRUE(swapped == expected) << "swapped read";
    // WriteValue takes a non-const reference, so the constant needs a copy.
    T written = expected;
    EXPECT_EQ(WriteValue(written), little) << "write-back";
}

TEST(GoldenBytes, BasicMathAndContainerValuesInBothByteOrders)
{
    {
        SCOPED_TRACE("string: length, characters, padding to 4");
        ExpectGolden("abc"s, Concat({LittleInt(3), Text("abc"), {0}}), Concat({BigInt(3), Text("abc"), {0}}));
    }
    {
        SCOPED_TRACE("vector of three floats read into one that held five");
        // The counts and float bit patterns are swapped word by word; 0x3F800000 is 1.0f. Starting
        // from five elements of 9 shows that the read shrinks the vector to three.
        ExpectGolden(std::vector<float>{1, 2, 3},
                     Concat({LittleInt(3), LittleInt(0x3F800000), LittleInt(0x40000000), LittleInt(0x40400000)}),
                     Concat({BigInt(3), BigInt(0x3F800000), BigInt(0x40000000), BigInt(0x40400000)}),
                     std::vector<float>(5, 9.0f));
    }
    {
        SCOPED_TRACE("Vector3f (1, 2, 3)");
        ExpectGolden(Vector3f{1, 2, 3}, Bytes{0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40},
                     Bytes{0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0});
    }
    {
        SCOPED_TRACE("matrix held column by column, stored row by row");
        Matrix4x4f matrix;
        Bytes little;
        Bytes big;
        for (int i = 0; i < 16; ++i)
            matrix.data[i] = float(i);
        // Each element holds its own index, so this list of indices is also the list of stored
        // values. The first stored row is 0, 4, 8, 12: one element from each column.
        for (int stored : {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15})
        {
            uint32_t bits;
            const float value = float(stored);
            // Copies the float's bits into an integer, so that the helpers can lay them out in
            // either order.
            std::memcpy(&bits, &value, 4);
            little = Concat({little, LittleInt(bits)});
            big = Concat({big, BigInt(bits)});
        }
        ExpectGolden(matrix, little, big);
    }
    {
        SCOPED_TRACE("packed colour bytes keep their order in both byte orders");
        ExpectGolden(ColorRGBA32{0x10, 0x20, 0x30, 0x40}, Bytes{0x10, 0x20, 0x30, 0x40}, Bytes{0x10, 0x20, 0x30, 0x40});
        ExpectGolden(std::vector<ColorRGBA32>{{1, 2, 3, 4}}, Concat({LittleInt(1), {1, 2, 3, 4}}),
                     Concat({BigInt(1), {1, 2, 3, 4}}));
    }
    {
        SCOPED_TRACE("persistent pointer as instance id and ignored 0");
        ExpectGolden(PPtr<TextAsset>(-6), Concat({LittleInt(uint32_t(-6)), LittleInt(0)}),
                     Concat({BigInt(uint32_t(-6)), BigInt(0)}));
    }
    {
        SCOPED_TRACE("GUID words, bit field and box");
        GUID guid;
        guid.data[0] = 0x01020304;
        guid.data[3] = 5;
        // Each of the four words is reversed on its own; the order of the words stays the same in
        // both layouts.
        ExpectGolden(std::vector<GUID>{guid},
                     Concat({LittleInt(1), LittleInt(0x01020304), LittleInt(0), LittleInt(0), LittleInt(5)}),
                     Concat({BigInt(1), BigInt(0x01020304), BigInt(0), BigInt(0), BigInt(5)}));
        ExpectGolden(BitField{0x21}, LittleInt(0x21), BigInt(0x21));
        ExpectGolden(AABB{{1, 0, 0}, {0, 0, 2}},
                     Concat({LittleInt(0x3F800000), LittleInt(0), LittleInt(0), LittleInt(0), LittleInt(0),
                             LittleInt(0x40000000)}),
                     Concat({BigInt(0x3F800000), BigInt(0), BigInt(0), BigInt(0), BigInt(0), BigInt(0x40000000)}));
    }
    {
        SCOPED_TRACE("map of string to double");
        // The key takes a length, one character and three bytes of padding, so the double starts
        // at offset 12. Its bits are 0x3FF0000000000000, and since the swapped read reverses all
        // eight bytes, the high word comes first in the big-endian layout.
        ExpectGolden(std::map<std::string, double>{{"k", 1.0}},
                     Concat({LittleInt(1), LittleInt(1), Text("k"), {0, 0, 0}, LittleInt(0), LittleInt(0x3FF00000)}),
                     Concat({BigInt(1), BigInt(1), Text("k"), {0, 0, 0}, BigInt(0x3FF00000), BigInt(0)}));
    }
}

TEST(GoldenBytes, SwappedReadReversesEachValue)
{
    bool stored = false;
    ReadValue<StreamReadTransfer>(Bytes{2}, stored);
    EXPECT_TRUE(stored) << "a stored byte other than 0 and 1 still makes a valid bool";
    int32_t value = 0;
    ReadValue<SwappedStreamReadTransfer>(Bytes{0, 0, 1, 2}, value);
    EXPECT_EQ(value, 258);
    uint16_t shortValue = 0;
    ReadValue<SwappedStreamReadTransfer>(Bytes{1, 2}, shortValue);
    EXPECT_EQ(shortValue, 0x0102);
}

TEST(GoldenBytes, TextAssetStoresScriptBeforePathInBothByteOrders)
{
    const std::string script("\0x", 2); // a counted string: the zero byte is content
    const Bytes little =
        Concat({LittleInt(2), Text("ab"), {0, 0}, LittleInt(2), Text(script), {0, 0}, LittleInt(4), Text("a/b/")});
    const Bytes big = Concat({BigInt(2), Text("ab"), {0, 0}, BigInt(2), Text(script), {0, 0}, BigInt(4), Text("a/b/")});
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped);
        TextAsset* text = CreateObject<TextAsset>();
        ASSERT_NE(text, nullptr);
        // Both layouts have the same length, so the little-endian size serves as the expected end
        // for either.
        EXPECT_EQ(ReadObject(*text, swapped ? big : little, swapped), int(little.size()));
        EXPECT_EQ(text->GetName(), "ab");
        EXPECT_EQ(text->GetScript(), script);
        EXPECT_EQ(text->GetPathName(), "a/b/");
        // Writing uses the native order even when the object was read from swapped bytes, so both
        // passes expect the little-endian layout.
        EXPECT_EQ(WriteObject(*text), little);
        DestroyObject(text);
    }
}

TEST(GoldenBytes, NamedObjectNameIsPaddedToFourBytes)
{
    TextAsset* text = CreateObject<TextAsset>();
    text->SetName("abc");
    text->SetScript("xy");
    // Each string is padded separately, and the empty path at the end is only a zero count with no
    // padding: 8 + 8 + 4 = 20 bytes.
    EXPECT_EQ(WriteObject(*text),
              Concat({LittleInt(3), Text("abc"), {0}, LittleInt(2), Text("xy"), {0, 0}, LittleInt(0)}));
    DestroyObject(text);
}

TEST(TextAsset, SetScriptTextMarksChangedAndSetScriptDoesNot)
{
    TextAsset* text = CreateObject<TextAsset>();
    // Clears the changed state first, so that the next check shows what SetScript itself does to
    // bit 0.
    text->ClearDirtyAfterRead();
    text->SetScript("quiet");
    EXPECT_EQ(text->GetFlags() & 1u, 0u);
    EXPECT_TRUE(text->SetScriptText("loud"));
    // SetScriptText has to leave both of the two lowest flag bits set, hence the mask of 3.
    EXPECT_EQ(text->GetFlags() & 3u, 3u);
    EXPECT_EQ(text->GetScript(), "loud");
    EXPECT_EQ(text->GetCustomName(), "");
    EXPECT_EQ(text->GetClassName(), "TextAsset");
    DestroyObject(text);
}

// Answers file references from a table, as the serialized-file manager does
// for the file being read or written.
class TableFileReferenceMapper : public FileReferenceMapper
{
public:
    // Only the pair (1, 7) is known, and it stands for id 42; every other reference becomes the
    // null id 0.
    InstanceID FileIDToInstanceID(FileReference reference) override
    {
        return reference.fileID == 1 && reference.pathID == 7 ? 42 : 0;
    }
    FileReference InstanceIDToFileID(InstanceID id) override
    {
        return id == 42 ? FileReference{1, 7} : FileReference{};
    }
};

TEST(PersistentPointers, FileReferencesGoThroughTheInstalledMapper)
{
    TableFileReferenceMapper mapper;
    SetFileReferenceMapper(&mapper);
    const Bytes little = Concat({LittleInt(1), LittleInt(7)});
    PPtr<TextAsset> pointer;
    // The option sends the pointer through the mapper, so the two words are read as file id and
    // path id. The result 8 is the size of those two words.
    EXPECT_EQ(ReadValue<StreamReadTransfer>(little, pointer, kTransferFileReferences), 8);
    EXPECT_EQ(pointer.GetInstanceID(), 42);
    EXPECT_EQ(WriteValue(pointer, kTransferFileReferences), little);
    ReadValue<SwappedStreamReadTransfer>(Concat({BigInt(1), BigInt(7)}), pointer, kTransferFileReferences);
    EXPECT_EQ(pointer.GetInstanceID(), 42);
    // The mapper is a local variable, so it must be uninstalled before the test returns and its
    // storage goes away.
    SetFileReferenceMapper(nullptr);

    // Without a mapper every file reference is null.
    ReadValue<StreamReadTransfer>(little, pointer, kTransferFileReferences);
    // The pointer still held 42 before this read, so 0 shows that the read overwrote it.
    EXPECT_EQ(pointer.GetInstanceID(), 0);
}

TEST(PersistentPointers, LinksReadBackUnresolvedAndWriteTheirTargetsID)
{
    TextAsset* target = CreateObject<TextAsset>();
    LazyObjectRef<TextAsset> link;
    link.Set(target);
    const Bytes bytes = WriteValue(link);
    EXPECT_EQ(bytes, Concat({LittleInt(uint32_t(target->GetInstanceID())), LittleInt(0)}));
    LazyObjectRef<TextAsset> read;
    ReadValue<StreamReadTransfer>(bytes, read);
    // Reading stores the id alone. This is checked before Get, which looks the target up and
    // therefore needs it to be still alive.
    EXPECT_FALSE(read.IsResolved());
    EXPECT_EQ(read.Get(), target);

    LazyObjectRef<TextAsset> null;
    ReadValue<StreamReadTransfer>(Concat({LittleInt(0), LittleInt(0)}), null);
    EXPECT_EQ(null.Get(), nullptr);
    EXPECT_EQ(WriteValue(null), Concat({LittleInt(0), LittleInt(0)}));
    DestroyObject(target);
}

TEST(PersistentPointers, TypeNamesAreBuiltOnceAndDereferenceChecksTheClass)
{
    EXPECT_STREQ(PPtrTypeName<TextAsset>(), "PPtr<TextAsset>");
    // EXPECT_EQ compares the addresses of C strings, not their characters, so this shows that both
    // calls return the same buffer.
    EXPECT_EQ(PPtrTypeName<TextAsset>(), PPtrTypeName<TextAsset>());
    EXPECT_EQ(PPtr<TextAsset>().Dereference(), nullptr);

    SerializeTestObject* other = CreateObject<SerializeTestObject>();
    // The pointer takes a bare id, so the wrong class can only come to light when it is
    // dereferenced. A pointer to the base class NamedObject accepts the same object below.
    PPtr<TextAsset> wrongClass(other->GetInstanceID());
    LogCapture log;
    EXPECT_EQ(wrongClass.Dereference(), nullptr);
    EXPECT_TRUE(log.Contains("PPtr<TextAsset> refers to instance"));
    PPtr<NamedObject> rightClass(other);
    EXPECT_EQ(rightClass.Dereference(), other);
    DestroyObject(other);
}

TEST(TypelessData, HeaderSkipsTheBytesAndTheBodyReadsThemBack)
{
    Bytes bytes;
    {
        MemoryStream stream(bytes);
        StreamWriteTransfer writer;
        writer.GetStream().BeginWrite(stream, 0);
        int32_t count = 5;
        int32_t position = 0;
        writer.TransferTypelessHeader(count, position, "image data");
        char data[] = "hello";
        // The header call hands back the position of the block, and the body call takes that
        // position, an offset into the block, a length and the data.
        writer.TransferTypelessBody(position, 0, 5, data);
        int32_t after = 77;
        writer.Transfer(after, "after");
        writer.GetStream().End();
    }
    EXPECT_EQ(bytes, Concat({LittleInt(5), Text("hello"), {0, 0, 0}, LittleInt(77)}));

    Bytes big = bytes;
    // The bytes of the block are never swapped, so they stay as written. The 77 at the end is left
    // in native order too, because this reader does not get that far.
    std::swap(big[0], big[3]); // only the count is reversed for the swapped kind
    std::swap(big[1], big[2]);
    MemoryBlockCache bigCache(big.data(), int(big.size()));
    SwappedStreamReadTransfer reader;
    reader.GetStream().BeginRead(bigCache, 0, int(big.size()));
    int32_t count = 0;
    int32_t position = 0;
    reader.TransferTypelessHeader(count, position, "image data");
    EXPECT_EQ(count, 5);
    // The header moves the stream past the whole block: 4 bytes of count, 5 of data and 3 of
    // padding make 12.
    EXPECT_EQ(reader.GetStream().GetPosition(), 12);
    std::string body(3, '\0');
    reader.TransferTypelessBody(position, 1, 3, body.data());
    EXPECT_EQ(body, "ell");
    // The body was fetched by explicit position, so the stream itself has not moved since the
    // header.
    EXPECT_EQ(reader.GetStream().End(), 12);
}

TEST(HostileData, CountsBeyondTheBytesLeftAreRefusedAndReadEmpty)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // The second case is chosen for its product: 0x40000001 elements of 4 bytes are 0x100000004
    // bytes, which wraps to 4 in 32 bits, exactly what follows the count. A size check done in 32
    // bits would let it pass. The last case has too few bytes for the count itself.
    const Case cases[] = {
        {"huge count", Concat({LittleInt(0x7FFFFFFF), LittleInt(1), LittleInt(2)})},
        {"count x size wraps in 32 bits", Concat({LittleInt(0x40000001), LittleInt(1)})},
        {"negative count", Concat({LittleInt(uint32_t(-5)), LittleInt(1)})},
        {"truncated count", Bytes{1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // The targets start with content, so finding them empty shows that a refused read clears
        // them.
        std::vector<int32_t> ints(3, 9);
        ReadValue<StreamReadTransfer>(c.bytes, ints);
        EXPECT_TRUE(ints.empty());
        std::vector<std::vector<int32_t>> nested(2);
        // The swapped kind sees other counts in the same bytes, but they are no better: 0x40000001
        // becomes 0x01000040, still far too many, and the huge one becomes negative.
        ReadValue<SwappedStreamReadTransfer>(c.bytes, nested);
        EXPECT_TRUE(nested.empty());
        std::string text = "kept?";
        ReadValue<StreamReadTransfer>(c.bytes, text);
        EXPECT_TRUE(text.empty());
        std::map<int32_t, std::string> table{{1, "x"}};
        ReadValue<StreamReadTransfer>(c.bytes, table);
        EXPECT_TRUE(table.empty());
        EXPECT_TRUE(log.Contains(kCorrupted));
    }
}

TEST(HostileData, ObjectReadPastItsRangeYieldsZerosAndReportsThePosition)
{
    // The name claims 100 characters; only 6 bytes follow.
    const Bytes bytes = Concat({LittleInt(100), Text("abcdef")});
    TextAsset* text = CreateObject<TextAsset>();
    LogCapture log;
    const int end = ReadObject(*text, bytes, false);
    // The refused name comes back empty, and so does the script read after it. The end position
    // then differs from the size of 10, which tells the caller that something went wrong.
    EXPECT_EQ(text->GetName(), "");
    EXPECT_EQ(text->GetScript(), "");
    EXPECT_NE(end, int(bytes.size()));
    EXPECT_TRUE(log.Contains(kCorrupted));
    DestroyObject(text);

    // A typeless block whose count runs past the range.
    MemoryBlockCache cache(bytes.data(), int(bytes.size()));
    StreamReadTransfer reader;
    reader.GetStream().BeginRead(cache, 0, int(bytes.size()));
    int32_t count = 0;
    int32_t position = 0;
    // The same bytes serve as a block that claims 100 bytes with 6 left. The count comes back as
    // 0, so a caller that sizes its buffer by it asks for nothing.
    reader.TransferTypelessHeader(count, position, "data");
    EXPECT_EQ(count, 0);
}

// Records every pointer it is handed and answers id + 100.
class RecordingRemapper : public RemapCallback
{
public:
    InstanceID Remap(InstanceID id, uint32_t metaFlags) override
    {
        calls.push_back({id, metaFlags});
        return id + 100;
    }
    std::vector<std::pair<InstanceID, uint32_t>> calls;
};

TEST(PointerRemap, VisitsEveryPointerInOrderWithTheEnclosingFlags)
{
    SerializeTestObject* object = CreateObject<SerializeTestObject>();
    object->m_Text.SetInstanceID(2);
    object->m_Texts = {PPtr<TextAsset>(4), PPtr<TextAsset>(6)};
    object->m_Table = {{1, PPtr<TextAsset>(8)}};
    object->m_Link.SetUnresolved(10);
    RecordingRemapper remapper;
    PointerRemapTransfer transfer;
    transfer.SetCallback(&remapper);
    object->RemapPointers(transfer);
    // Each pair holds the id before remapping and the flags in force at the visit. The fields come
    // in declaration order, and the map's key is not reported because it is no pointer.
    const std::vector<std::pair<InstanceID, uint32_t>> expected = {
        {2, 0}, {4, 0x40}, {6, 0x40}, {8, 0x2}, {10, 0x10081}};
    EXPECT_EQ(remapper.calls, expected);
    EXPECT_EQ(object->m_Texts[1].GetInstanceID(), 106);
    EXPECT_EQ(object->m_Table.at(1).GetInstanceID(), 108);
    // The link went from 10 to 110 by its id alone, without being resolved.
    EXPECT_FALSE(object->m_Link.IsResolved());
    EXPECT_EQ(object->m_Link.GetInstanceID(), 110);
    // One base entry with flags 0 is left, so each push made during the walk was matched by a pop.
    EXPECT_EQ(transfer.GetFlagStackDepth(), 1u);
    EXPECT_EQ(transfer.GetCurrentFlags(), 0u);
    DestroyObject(object);
}

TEST(RoundTrip, AnObjectWrittenAndReadBackHasEqualFields)
{
    SerializeTestObject* source = CreateObject<SerializeTestObject>();
    source->SetName("thing");
    source->m_LocalPosition = {1.5f, -2, 3};
    // The ids here are plain numbers that the test never dereferences, so no objects need to exist
    // for them. They include a negative one and a 0 for null.
    source->m_Text.SetInstanceID(-20);
    source->m_Texts = {PPtr<TextAsset>(2), PPtr<TextAsset>(0)};
    source->m_Table = {{3, PPtr<TextAsset>(4)}, {-1, PPtr<TextAsset>(6)}};
    source->m_Link.SetUnresolved(8);
    const Bytes bytes = WriteObject(*source);
    SerializeTestObject* copy = CreateObject<SerializeTestObject>();
    EXPECT_EQ(ReadObject(*copy, bytes, false), int(bytes.size()));
    EXPECT_EQ(copy->GetName(), "thing");
    EXPECT_EQ(copy->m_LocalPosition, source->m_LocalPosition);
    EXPECT_EQ(copy->m_Text, source->m_Text);
    EXPECT_EQ(copy->m_Texts, source->m_Texts);
    EXPECT_EQ(copy->m_Table, source->m_Table);
    // Compared by id, since calling Get would start a search for object 8.
    EXPECT_EQ(copy->m_Link.GetInstanceID(), 8);
    DestroyObject(source);
    DestroyObject(copy);
}
} // namespace
