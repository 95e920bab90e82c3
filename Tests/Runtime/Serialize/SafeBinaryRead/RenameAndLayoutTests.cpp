/*
 * Reads hand-built stored layouts into current classes and checks which differences the by-name
 * reader bridges: missing, extra, reordered and renamed fields, other basic types, other container
 * and pointer types, and older versions. Each test describes a tree, writes matching bytes with
 * StoredBytes, reads them into a small probe and compares the outcome. The probes start with
 * recognisable values, because a field that cannot be matched is meant to keep what it had. Many
 * tests run in both byte orders, and the fixture registers the conversions and field renames they
 * depend on.
 */
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/GUID.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"
#include "Tests/Runtime/Serialize/SafeBinaryRead/SampleRecord.h"
#include "Tests/Runtime/Serialize/SafeBinaryRead/StoredLayout.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
class ReadByNameLayout : public ::testing::Test
{
protected:
    // The arguments of a rename are the class, the old stored name and the name the class uses
    // now. The tests below rely on both: m_Amount for the sample, m_PlayFixedFrameRate for
    // Animation.
    void SetUp() override
    {
        RegisterDefaultConversions();
        RegisterFieldRename("Sample", "m_Amount", "m_Count");
        RegisterFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    }
};

// A stored layout and the text Describe must give after reading it: count, speed, name, list and
// position. Fields that were not read show as -1, "reset" or [9,9].
struct LayoutCase
{
    const char* what;
    std::vector<StoredField> fields;
    const char* expected;
};

TEST_F(ReadByNameLayout, OlderLayoutsReadIntoTheCurrentOne)
{
    // Conversion follows the stored type, not the wanted one: the UInt16 holding the bits of -1
    // arrives as 65535, while the SInt8 elements keep their signs, down to -128. In the same case
    // the name stays "reset", since a list of bytes is not taken for a string. Where no conversion
    // exists, as from float to the integer count, the old value stays.
    const LayoutCase cases[] = {
        {"the current layout",
         {Int("SInt32", "m_Count", 5), Float("m_Speed", 2.5f), String("m_Name", "abc"), IntList("m_List", {1, 2, 3}),
          Position("Vector3f", 1, 2, 3)},
         "5 2.5 abc [1,2,3] (1,2,3)"},
        {"stored fields the class dropped are skipped",
         {String("m_Legacy", "gone"), Int("SInt32", "m_Count", 5), StringList("m_OldNames", {"p", "qq", "rrrrr"}),
          Float("m_Speed", 2.5f), String("m_Name", "abc"), IntList("m_List", {}), Position("Vector3f", 1, 2, 3),
          Float("m_Tail", 9.0f)},
         "5 2.5 abc [] (1,2,3)"},
        {"fields the class added keep their values",
         {String("m_Name", "abc"), IntList("m_List", {4})},
         "-1 -1 abc [4] (-1,-1,-1)"},
        {"fields stored in the reverse order",
         {Position("Vector3f", 1, 2, 3), IntList("m_List", {7, 8}), String("m_Name", "xyz"), Float("m_Speed", 0.25f),
          Int("SInt32", "m_Count", 5)},
         "5 0.25 xyz [7,8] (1,2,3)"},
        {"a field stored under its old name",
         {Int("SInt32", "m_Amount", 12), Float("m_Speed", 1.0f)},
         "12 1 reset [9,9] (-1,-1,-1)"},
        {"basic values stored in other types are converted",
         {Short("UInt16", "m_Count", int16_t(-1)), Double("m_Speed", 2.5), ByteList("UInt8", "m_Name", {'h', 'i'}),
          ByteList("SInt8", "m_List", {-1, 5, -128}), DoublePosition(0.5, -1.5, 4.0)},
         "65535 2.5 reset [-1,5,-128] (0.5,-1.5,4)"},
        {"types without a conversion are left alone",
         {Float("m_Count", 3.0f), Int("int", "m_Speed", 4), FloatList("m_List", {1.0f, 2.0f, 3.0f}),
          FlatPosition(1, 2)},
         // Resized to the stored count; the elements are not converted.
         "-1 -1 reset [9,9,0] (-1,-1,-1)"},
        {"a string stored as bytes",
         {{ArrayField("string", "m_Name", Leaf("UInt8", "data", 1), kFieldFlagAlignAfter),
           [](StoredBytes& b) {
               // What differs from the byte list refused above is the container's type: this one
               // is stored as "string", so its UInt8 elements are accepted as characters. The
               // padding completes the field, which is flagged as aligned.
               b.Put(int32_t(2)).Raw({'o', 'k'}).Align();
           }}},
         "-1 -1 ok [9,9] (-1,-1,-1)"},
    };
    for (const LayoutCase& c : cases)
    {
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (swapped ? ", other byte order" : ""));
            const StoredObject stored = Store("Sample", c.fields, swapped);
            Sample sample;
            LogCapture log;
            const int end = ReadRecord(sample, stored.tree, stored.bytes, OptionsFor(swapped));
            EXPECT_EQ(sample.Describe(), c.expected);
            // Only an upper bound, because the reader has no need to step over stored fields
            // behind the last one it wants, such as m_Tail.
            EXPECT_LE(end, int(stored.bytes.size()));
            // Skipping, renaming and converting are normal for older data, and so is leaving a
            // field alone; none of them may write to the log.
            EXPECT_EQ(log.GetText(), "");
        }
    }
}

// The renames of one class apply to its own fields, and a field stored under
// the wanted name at or after the search position wins over an old name.
TEST_F(ReadByNameLayout, FieldRenamesApplyPerTypeAndOnlyWhenTheNameIsMissing)
{
    struct Case
    {
        const char* what;
        const char* rootType;
        std::vector<StoredField> fields;
        int32_t expected;
    };
    // In the second case both names are stored. The old one comes first with 7, but the wanted
    // name is still found behind it, so the result is 8. The third case stores the old name under
    // Camera, for which no rename is registered, and the value stays -1.
    const Case cases[] = {
        {"old name only", "Animation", {Int("SInt32", "m_Other", 1), Int("SInt32", "m_PlayFixedFrameRate", 7)}, 7},
        {"old name before the wanted one",
         "Animation",
         {Int("SInt32", "m_PlayFixedFrameRate", 7), Int("SInt32", "m_AnimatePhysics", 8)},
         8},
        {"another class keeps its field names", "Camera", {Int("SInt32", "m_PlayFixedFrameRate", 7)}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const StoredObject stored = Store(c.rootType, c.fields, false);
        int32_t value = -1;
        ReadStored(stored.tree, stored.bytes, 0,
                   [&](SafeBinaryRead& reader)
                   {
                       // The root has to be entered before its fields can be asked for, and it is
                       // what ties the search to a class and its renames. A failed assertion
                       // leaves only this lambda; the check after ReadStored still runs.
                       ASSERT_EQ(reader.BeginField("Base", c.rootType, nullptr), SafeBinaryRead::kFieldFound);
                       reader.Transfer(value, "m_AnimatePhysics");
                       reader.EndField();
                   });
        EXPECT_EQ(value, c.expected);
    }
}

// A pointer field of one record type under a wanted type name.
struct PointerProbe
{
    static constexpr const char* kClassName = "Probe";
    const char* wantedType;
    // Starts at -5, which none of the stored values can produce, so a refused pointer is told
    // apart from one that was read.
    PPtr<TextAsset> pointer{InstanceID(-5)};
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeName(pointer, "m_Ref", wantedType);
    }
};

TEST_F(ReadByNameLayout, PointerTypeRenames)
{
    struct Case
    {
        const char* storedType;
        const char* wantedType;
        bool accepted;
    };
    // The renames work in one direction: a stored FileTexture reads into a Texture, but not the
    // reverse. The script type takes a pointer to anything, yet the stored record must still be a
    // pointer, so a plain "Mesh" is refused.
    const Case cases[] = {
        {"PPtr<FileTexture>", "PPtr<Texture>", true},
        {"PPtr<FileTexture>", "PPtr<Texture2D>", true},
        {"PPtr<TransformComponent>", "PPtr<Transform>", true},
        {"PPtr<Animation>", "PPtr<AnimationClip>", true},
        {"PPtr<GOComponent>", "PPtr<Component>", true},
        {"PPtr<Script>", "PPtr<TextAsset>", true},
        // Any pointer reads into a script-typed one.
        {"PPtr<Mesh>", "PPtr<$PlayerScript>", true},
        {"PPtr<Texture>", "PPtr<FileTexture>", false},
        {"PPtr<Mesh>", "PPtr<Texture>", false},
        {"Mesh", "PPtr<$PlayerScript>", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.storedType) + " as " + c.wantedType);
        const TypeTree tree =
            Record("Probe", "Base",
                   {Record(c.storedType, "m_Ref", {Leaf("SInt32", "m_FileID", 4), Leaf("SInt32", "m_PathID", 4)})});
        PointerProbe probe{c.wantedType};
        // Read without kTransferFileReferences, so the first stored number becomes the instance ID
        // as it is and no mapper is needed; an accepted case gives 77.
        ReadRecord(probe, tree, StoredBytes(false).Put(int32_t(77)).Put(int32_t(0)).Get());
        EXPECT_EQ(probe.pointer.GetInstanceID(), c.accepted ? 77 : -5);
    }
}

// Holds one container of any kind under the same field name, so a single stored tree can be read
// both as a set and as a vector.
template <class Container> struct ContainerProbe
{
    static constexpr const char* kClassName = "Probe";
    Container values;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(values, "m_Values");
    }
};

TEST_F(ReadByNameLayout, ContainerTypeRenamesAreOneStep)
{
    struct Case
    {
        const char* storedType;
        bool readAsSet;
        bool readAsVector;
    };
    // A stored vector_set reads as a set, and a stored set reads as a vector, but the two steps
    // are not joined: a vector_set does not read as a vector. A vector_map fits neither.
    const Case cases[] = {
        {"vector_set", true, false}, {"set", true, true},     {"list", false, true},
        {"deque", false, true},      {"vector", false, true}, {"vector_map", false, false},
    };
    for (const Case& c : cases)
    {
        for (bool swapped : {false, true})
        {
            SCOPED_TRACE(std::string(c.storedType) + (swapped ? " swapped" : ""));
            const TypeTree tree =
                Record("Probe", "Base", {ArrayField(c.storedType, "m_Values", Leaf("SInt32", "data", 4))});
            const Bytes bytes = StoredBytes(swapped).Put(int32_t(2)).Put(int32_t(30)).Put(int32_t(10)).Get();
            ContainerProbe<std::set<int32_t>> set{{5}};
            ReadRecord(set, tree, bytes, OptionsFor(swapped));
            // The elements are stored as 30, 10. The set puts them in order, while the vector
            // below must keep the stored order; a refused container still holds its initial 5.
            EXPECT_EQ(set.values, c.readAsSet ? std::set<int32_t>({10, 30}) : std::set<int32_t>({5}));
            ContainerProbe<std::vector<int32_t>> vector{{5}};
            ReadRecord(vector, tree, bytes, OptionsFor(swapped));
            EXPECT_EQ(vector.values, c.readAsVector ? std::vector<int32_t>({30, 10}) : std::vector<int32_t>({5}));
        }
    }
}

// Wants two floats where the test stores three, both as a single value and as list elements.
struct Vector2Probe
{
    static constexpr const char* kClassName = "Probe";
    Vector2f value{-1, -1};
    std::vector<Vector2f> list;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(list, "m_List");
    }
};

// Wants exactly the stored layout and also a GUID, which lies behind the list and so is right only
// if the whole list was passed correctly.
struct Vector3Probe
{
    static constexpr const char* kClassName = "Probe";
    Vector3f value{-1, -1, -1};
    std::vector<Vector3f> list;
    GUID guid;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(list, "m_List");
        transfer.Transfer(guid, "m_Guid");
    }
};

TypeTree Vector3Node(const char* name)
{
    return Record("Vector3f", name, {Leaf("float", "x", 4), Leaf("float", "y", 4), Leaf("float", "z", 4)});
}

// A stored Vector3f is accepted for a wanted Vector2f (its z skipped), also
// as array elements, which are then read by name instead of by position.
TEST_F(ReadByNameLayout, VectorRecordsAndTheirArrays)
{
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "other byte order" : "native");
        const TypeTree tree = Record("Probe", "Base",
                                     {Vector3Node("m_Value"), ArrayField("vector", "m_List", Vector3Node("data")),
                                      Record("UniqueIdentifier", "m_Guid",
                                             {Leaf("UInt32", "data[0]", 4), Leaf("UInt32", "data[1]", 4),
                                              Leaf("UInt32", "data[2]", 4), Leaf("UInt32", "data[3]", 4)})});
        StoredBytes bytes(swapped);
        bytes.Put(1.0f).Put(2.0f).Put(3.0f).Put(int32_t(3));
        // Element i holds 10i, 10i+1 and 10i+2, so a value tells its element and member at once:
        // 22 is the z of element 2.
        for (int i = 0; i < 3; ++i)
            bytes.Put(10.0f * i).Put(10.0f * i + 1).Put(10.0f * i + 2);
        bytes.Put(uint32_t(0xA)).Put(uint32_t(0xB)).Put(uint32_t(0xC)).Put(uint32_t(0xD));

        Vector3Probe three;
        // Longer than the stored list, so the read has to shrink it to 3.
        three.list.resize(5);
        // All fields are wanted and none is padded, so the read ends exactly at the end: 12 bytes
        // for the value, 4 for the count, 36 for the elements and 16 for the GUID make 68.
        EXPECT_EQ(ReadRecord(three, tree, bytes.Get(), OptionsFor(swapped)), int(bytes.Get().size()));
        EXPECT_EQ(three.value.z, 3.0f);
        ASSERT_EQ(three.list.size(), 3u);
        EXPECT_EQ(three.list[2].x, 20.0f);
        EXPECT_EQ(three.list[2].z, 22.0f);
        EXPECT_EQ(three.guid.data[0], 0xAu);
        EXPECT_EQ(three.guid.data[3], 0xDu);

        Vector2Probe two;
        ReadRecord(two, tree, bytes.Get(), OptionsFor(swapped));
        EXPECT_EQ(two.value.x, 1.0f);
        EXPECT_EQ(two.value.y, 2.0f);
        ASSERT_EQ(two.list.size(), 3u);
        // This shows that elements are stepped over by their stored size of 12 bytes. With the 8
        // bytes of a Vector2f, element 1 would start at the z of element 0 and give 2 instead of
        // 10.
        EXPECT_EQ(two.list[1].x, 10.0f);
        EXPECT_EQ(two.list[1].y, 11.0f);
        EXPECT_EQ(two.list[2].x, 20.0f);
    }

    // No rename the other way.
    const TypeTree flat =
        Record("Probe", "Base", {Record("Vector2f", "m_Value", {Leaf("float", "x", 4), Leaf("float", "y", 4)})});
    Vector3Probe three;
    ReadRecord(three, flat, StoredBytes(false).Put(1.0f).Put(2.0f).Get());
    // The record is refused as a whole: x stays at -1 although a stored x of 1 is there.
    EXPECT_EQ(three.value.x, -1.0f);
}

// Elements of a stored record whose members are aligned take more bytes than
// their byte size says; they are found by skipping, also out of order.
struct Item
{
    static const char* GetTypeString() { return "Item"; }
    bool on = false;
    int32_t count = 0;
    std::string label;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Asks for the count before the flag, the reverse of the stored order, so the reader has
        // to go back within the element.
        transfer.Transfer(count, "count");
        transfer.Transfer(on, "on");
        transfer.Transfer(label, "label");
    }
};

struct ItemsProbe
{
    static constexpr const char* kClassName = "Probe";
    std::vector<Item> items;
    std::map<int32_t, std::string> table;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(items, "m_Items");
        transfer.Transfer(table, "m_Table");
    }
};

TEST_F(ReadByNameLayout, VariableAndAlignedElementsAreLocatedBySkipping)
{
    // The flag takes one byte plus three of padding, so the count starts 4 bytes into the element,
    // not 1. The label makes the length differ from element to element, which rules out finding
    // element n by multiplying.
    const TypeTree item =
        Record("Item", "data", {AlignedAfter(Leaf("bool", "on", 1)), Leaf("SInt32", "count", 4), StringField("label")});
    const TypeTree tree = Record(
        "Probe", "Base",
        {ArrayField("vector", "m_Items", item),
         ArrayField("map", "m_Table", Record("pair", "data", {Leaf("SInt32", "first", 4), StringField("second")}))});
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "other byte order" : "native");
        StoredBytes bytes(swapped);
        bytes.Put(int32_t(3));
        bytes.Put(uint8_t(1)).Align().Put(int32_t(10)).String("first");
        bytes.Put(uint8_t(0)).Align().Put(int32_t(20)).String("");
        // The flag is stored as 7 here, and a value other than 0 or 1 must still read as true.
        bytes.Put(uint8_t(7)).Align().Put(int32_t(30)).String("third one");
        bytes.Put(int32_t(2)).Put(int32_t(4)).String("four").Put(int32_t(-2)).String("minus two");

        ItemsProbe probe;
        // This key is not stored and must be gone afterwards, as the map is replaced and not
        // merged.
        probe.table[99] = "replaced";
        LogCapture log;
        ReadRecord(probe, tree, bytes.Get(), OptionsFor(swapped));
        ASSERT_EQ(probe.items.size(), 3u);
        EXPECT_TRUE(probe.items[0].on);
        EXPECT_EQ(probe.items[0].count, 10);
        EXPECT_EQ(probe.items[0].label, "first");
        EXPECT_FALSE(probe.items[1].on);
        EXPECT_EQ(probe.items[1].count, 20);
        EXPECT_TRUE(probe.items[2].on);
        EXPECT_EQ(probe.items[2].count, 30);
        EXPECT_EQ(probe.items[2].label, "third one");
        EXPECT_EQ(probe.table, (std::map<int32_t, std::string>{{4, "four"}, {-2, "minus two"}}));
        EXPECT_EQ(log.GetText(), "");
    }
}

// An absent "Array" keeps the container's content.
TEST_F(ReadByNameLayout, ContainerWithoutStoredArrayKeepsItsContent)
{
    // The record has the type of a container but holds only a plain number named "count". That
    // number must not be taken for an element count, or the vector would be resized to 5.
    const TypeTree tree = Record("Probe", "Base", {Record("vector", "m_Values", {Leaf("SInt32", "count", 4)})});
    ContainerProbe<std::vector<int32_t>> probe{{1, 2}};
    ReadRecord(probe, tree, StoredBytes(false).Put(int32_t(5)).Get());
    EXPECT_EQ(probe.values, std::vector<int32_t>({1, 2}));
}

// A routine that changed a field's name in its layout version 2 asks for the
// new name when the stored version matches and for the old one otherwise.
struct VersionedProbe
{
    static constexpr const char* kClassName = "Clip";
    int32_t frequency = -1;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version has to be declared before StoredVersionMatches is asked, since that call
        // compares the stored version with the declared one.
        transfer.DeclareVersion(2);
        if (transfer.StoredVersionMatches())
            transfer.Transfer(frequency, "m_Frequency");
        else
            transfer.Transfer(frequency, "m_Freq");
    }
};

TEST_F(ReadByNameLayout, DeclaredVersionSelectsTheStoredFieldName)
{
    struct Case
    {
        int storedVersion;
        const char* storedName;
        int32_t expected;
    };
    // The match is exact, not "at least": version 3 differs from the declared 2, so the routine
    // asks for m_Freq and finds it. In the third case it asks for m_Freq too, but the tree holds
    // only m_Frequency, so the value stays -1.
    const Case cases[] = {
        {1, "m_Freq", 44100}, {2, "m_Frequency", 44100}, {1, "m_Frequency", -1}, {3, "m_Freq", 44100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.storedVersion << " " << c.storedName);
        const TypeTree tree = Record("Clip", "Base", {Leaf("SInt32", c.storedName, 4)}, c.storedVersion);
        VersionedProbe probe;
        ReadRecord(probe, tree, StoredBytes(false).Put(int32_t(44100)).Get());
        EXPECT_EQ(probe.frequency, c.expected);
    }
}

struct TypelessProbe
{
    static constexpr const char* kClassName = "Probe";
    int32_t size = -1;
    int32_t dataPosition = -1;
    std::vector<uint8_t> bytes;
    int32_t after = -1;
    // The calls depend on each other: the header supplies size and position, the buffer is sized
    // from them, and only then can the body be copied. The field behind the block shows whether
    // reading goes on at the right place.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferTypelessHeader(size, dataPosition, "m_Data");
        // A negative size would turn into a huge size_t, so it is raised to 0 first.
        bytes.resize(size_t(std::max(size, 0)));
        transfer.TransferTypelessBody(dataPosition, 0, size, bytes.empty() ? nullptr : bytes.data());
        transfer.Transfer(after, "m_After");
    }
};

// A typeless block as it stands in a tree: flagged as an array, with -1 for its variable size, and
// padded at its end so that the next field starts on a boundary.
TypeTree TypelessNode(const char* name)
{
    TypeTree node = Record("TypelessData", name, {Leaf("SInt32", "size", 4), Leaf("UInt8", "data", 1)});
    node.m_IsArray = 1;
    node.m_ByteSize = -1;
    return AlignedAfter(node);
}

TEST_F(ReadByNameLayout, TypelessDataByName)
{
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "other byte order" : "native");
        const TypeTree tree = Record(
            "Probe", "Base", {Leaf("SInt32", "m_Before", 4), TypelessNode("m_Data"), Leaf("SInt32", "m_After", 4)});
        const Bytes bytes =
            StoredBytes(swapped).Put(int32_t(1)).Put(int32_t(5)).Raw({1, 2, 3, 4, 5}).Align().Put(int32_t(99)).Get();
        TypelessProbe probe;
        ReadRecord(probe, tree, bytes, OptionsFor(swapped));
        EXPECT_EQ(probe.size, 5);
        // The position counts from the start of the object: 4 bytes of m_Before and 4 of the size
        // put the data at 8. Its 5 bytes end at 13, and padding moves m_After to 16.
        EXPECT_EQ(probe.dataPosition, 8);
        EXPECT_EQ(probe.bytes, std::vector<uint8_t>({1, 2, 3, 4, 5}));
        EXPECT_EQ(probe.after, 99);
    }

    const TypeTree absent = Record("Probe", "Base", {Leaf("SInt32", "m_After", 4)});
    TypelessProbe probe;
    LogCapture log;
    // Without a stored block the header still sets both values, size to 0 and position to -6666.
    // The body call then gets a size of 0 and a null pointer, must do nothing with them, and
    // leaves m_After to be read as usual.
    ReadRecord(probe, absent, StoredBytes(false).Put(int32_t(3)).Get());
    EXPECT_EQ(probe.size, 0);
    EXPECT_EQ(probe.dataPosition, -6666);
    EXPECT_EQ(probe.after, 3);
    EXPECT_EQ(log.GetText(), "");
}

// Installs itself as the global mapper while it lives and clears the slot when destroyed, without
// restoring an earlier one. Two of them must therefore not overlap, and it has to outlive the
// reads that use it.
class OffsetMapper final : public FileReferenceMapper
{
public:
    OffsetMapper() { SetFileReferenceMapper(this); }
    ~OffsetMapper() override { SetFileReferenceMapper(nullptr); }
    InstanceID FileIDToInstanceID(FileReference reference) override
    {
        // Both halves stay visible in the result: file 2 and path 34 give 2034, and swapped halves
        // would give 34002.
        return reference.fileID * 1000 + reference.pathID;
    }
    FileReference InstanceIDToFileID(InstanceID) override { return {}; }
};

TEST_F(ReadByNameLayout, PersistentPointerHalves)
{
    const TypeTree both =
        Record("Probe", "Base",
               {Record("PPtr<TextAsset>", "m_Ref", {Leaf("SInt32", "m_FileID", 4), Leaf("SInt32", "m_PathID", 4)})});
    const TypeTree none = Record("Probe", "Base", {Record("PPtr<TextAsset>", "m_Ref", {})});
    OffsetMapper mapper;
    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "other byte order" : "native");
        const Bytes bytes = StoredBytes(swapped).Put(int32_t(2)).Put(int32_t(34)).Get();
        PointerProbe asReference{"PPtr<TextAsset>"};
        ReadRecord(asReference, both, bytes, OptionsFor(swapped) | kTransferFileReferences);
        EXPECT_EQ(asReference.pointer.GetInstanceID(), 2034);
        PointerProbe asInstanceID{"PPtr<TextAsset>"};
        ReadRecord(asInstanceID, both, bytes, OptionsFor(swapped));
        // Without the flag the mapper is not asked: the first half is the instance ID itself and
        // the 34 plays no part.
        EXPECT_EQ(asInstanceID.pointer.GetInstanceID(), 2);
        PointerProbe neither{"PPtr<TextAsset>"};
        // With neither half stored there is nothing to map, so even with the flag set the pointer
        // keeps its -5.
        ReadRecord(neither, none, bytes, OptionsFor(swapped) | kTransferFileReferences);
        EXPECT_EQ(neither.pointer.GetInstanceID(), -5);
    }
}

struct ColourProbe
{
    static constexpr const char* kClassName = "Probe";
    ColorRGBA32 colour{};
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(colour, "m_Color");
    }
};

// The packed colour's bytes keep their stored order in both byte orders.
TEST_F(ReadByNameLayout, PackedColourKeepsItsByteOrder)
{
    // The tree calls the four channels one UInt32, which a reader would normally reverse for the
    // other byte order. The bytes are therefore written raw, the same in both passes.
    const TypeTree tree =
        Record("Probe", "Base", {Record("ColorRGBA", "m_Color", {Leaf("UInt32", "rgba", 4, kFieldFlagHidden)}, 2)});
    for (bool swapped : {false, true})
    {
        ColourProbe probe;
        ReadRecord(probe, tree, StoredBytes(swapped).Raw({0x10, 0x20, 0x30, 0x40}).Get(), OptionsFor(swapped));
        uint8_t bytes[4];
        // Looking at the bytes in memory keeps the check free of how the colour names its
        // channels; a reversed value would show 0x40 first.
        std::memcpy(bytes, &probe.colour, 4);
        EXPECT_EQ(bytes[0], 0x10) << swapped;
        EXPECT_EQ(bytes[3], 0x40) << swapped;
    }
}
// A colour whose "rgba" is missing from the stored record keeps its value in
// both byte orders (it was never read, so it must not be reversed either).
TEST_F(ReadByNameLayout, PackedColourNotStoredKeepsItsValue)
{
    const TypeTree tree = Record("Probe", "Base", {Record("ColorRGBA", "m_Color", {}, 2)});
    for (bool swapped : {false, true})
    {
        ColourProbe probe;
        // Four different bytes, so a reversal of the untouched value could not go unnoticed.
        probe.colour = ColorRGBA32{0x10, 0x20, 0x30, 0x40};
        ReadRecord(probe, tree, StoredBytes(swapped).Get(), OptionsFor(swapped));
        uint8_t bytes[4];
        std::memcpy(bytes, &probe.colour, 4);
        EXPECT_EQ(bytes[0], 0x10) << swapped;
        EXPECT_EQ(bytes[3], 0x40) << swapped;
    }
}
} // namespace
