#include "Runtime/Serialize/SerializedFile.h"

#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Tests/Runtime/Serialize/SerializedFile/SerializedFileTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
const char kInvalidHeader[] = "Fatal error while reading file. Header is invalid!";

// Answers stored file references with ids of its own and records them.
class RecordingMapper final : public FileReferenceMapper
{
public:
    RecordingMapper() { SetFileReferenceMapper(this); }
    ~RecordingMapper() override { SetFileReferenceMapper(nullptr); }

    InstanceID FileIDToInstanceID(FileReference reference) override
    {
        seen.push_back(reference);
        return 1000 + reference.fileID * 100 + reference.pathID;
    }
    FileReference InstanceIDToFileID(InstanceID /*id*/) override { return FileReference(); }

    std::vector<FileReference> seen;
};

TypeTree CurrentTree(Object& object)
{
    TypeTree tree;
    BuildObjectTypeTree(object, tree, kTransferBuildingForFile);
    return tree;
}

// A leaf node of a hand-made tree.
TypeTree& AddLeaf(TypeTree& parent, const char* type, const char* name, int32_t size)
{
    TypeTree& leaf = parent.AddChild();
    leaf.m_Type = type;
    leaf.m_Name = name;
    leaf.m_ByteSize = size;
    return leaf;
}

struct FileCase
{
    int version;
    bool swapped;
};

std::string CaseName(const testing::TestParamInfo<FileCase>& info)
{
    return "Version" + std::to_string(info.param.version) + (info.param.swapped ? "BigEndian" : "LittleEndian");
}

class EveryVersion : public testing::TestWithParam<FileCase>
{
protected:
    // A text asset at local id 1 and a test object at local id 2 that points
    // at it and at local id 7 of the file's first external reference.
    Bytes WriteSampleFile()
    {
        const FileCase c = GetParam();
        SerializedFileWriter writer(c.version, c.swapped);
        m_Text = MakeObject<TextAsset>();
        m_Text->SetName("notes");
        m_Text->SetScript("hello\nworld");
        m_Object = MakeFilledTestObject(writer, *m_Text, 1);
        writer.AddEngineObject(1, *m_Text);
        writer.AddEngineObject(2, *m_Object);
        ExternalFileRef reference;
        reference.pathName = "level1";
        reference.type = 3;
        reference.guid.data[0] = 0x11223344;
        reference.guid.data[3] = 0x55667788;
        reference.extraText = "extra";
        writer.AddExternalRef(reference);
        writer.SetTrailingText("trail");
        return writer.Build();
    }

    void ExpectTablesOf(const SerializedFile& file, size_t fileSize)
    {
        const FileCase c = GetParam();
        EXPECT_EQ(file.GetVersion(), c.version);
        EXPECT_EQ(file.GetHeader().fileSize, int32_t(fileSize));
        EXPECT_EQ(file.IsSwapped(), c.swapped);
        EXPECT_EQ(file.GetMetadataOffset(), file.GetHeader().fileSize - file.GetHeader().metadataSize);

        ASSERT_EQ(file.GetTypes().size(), 2u);
        const TypeEntry& objectType = file.GetTypes().at(SerializedFileTestObject::kClassID);
        ASSERT_NE(objectType.GetStoredTree(), nullptr);
        const TypeTree current = CurrentTree(*m_Object);
        // Version 3 stores no meta flags, so the alignment points are lost.
        EXPECT_EQ(TypeTree::IsEqual(*objectType.GetStoredTree(), current), c.version != 3);
        const TypeTree* count = FindTypeTreeNodeByPath(*objectType.GetStoredTree(), "m_Count");
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->m_Type, "SInt32");
        EXPECT_EQ(count->m_ByteSize, 4);
        EXPECT_EQ(count->m_Index, c.version == 3 ? -1 : FindTypeTreeNodeByPath(current, "m_Count")->m_Index);

        ASSERT_EQ(file.GetObjects().size(), 2u);
        const ObjectEntry* found = file.GetObjects().Find(1);
        ASSERT_NE(found, nullptr);
        const ObjectEntry& text = *found;
        EXPECT_EQ(text.classID, TextAsset::kClassID);
        EXPECT_EQ(text.typeKey, TextAsset::kClassID);
        EXPECT_EQ(text.byteStart, 12);
        EXPECT_EQ(text.isDestroyed, 0);
        EXPECT_EQ(file.StoredClassID(2), SerializedFileTestObject::kClassID);
        ASSERT_NE(file.GetObjects().Find(2), nullptr);
        EXPECT_EQ(file.GetObjects().Find(2)->byteStart % 4, 0);

        ASSERT_EQ(file.GetExternalRefCount(), 1u);
        const ExternalFileRef& reference = file.GetExternalRef(0);
        EXPECT_EQ(reference.pathName, "level1");
        EXPECT_EQ(reference.type, c.version >= 5 ? 3 : 0);
        EXPECT_EQ(reference.guid.data[0], c.version >= 5 ? 0x11223344u : 0u);
        EXPECT_EQ(reference.guid.data[3], c.version >= 5 ? 0x55667788u : 0u);
        EXPECT_EQ(reference.extraText, c.version >= 6 ? "extra" : "");
        EXPECT_EQ(file.GetTrailingText(), c.version >= 5 ? "trail" : "");
    }

    void ExpectObjectsRead(SerializedFile& file)
    {
        RecordingMapper mapper;
        LogCapture log;
        ObjectPtr<Object> text = ReadUnregistered(file, 1);
        ObjectPtr<Object> object = ReadUnregistered(file, 2);
        EXPECT_EQ(log.GetText(), "");
        ASSERT_NE(text, nullptr);
        ASSERT_NE(object, nullptr);
        const TextAsset* readText = ObjectCast<TextAsset>(text.get());
        ASSERT_NE(readText, nullptr);
        EXPECT_EQ(readText->GetName(), "notes");
        EXPECT_EQ(readText->GetScript(), "hello\nworld");

        const SerializedFileTestObject* read = ObjectCast<SerializedFileTestObject>(object.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetName(), "thing");
        EXPECT_EQ(read->m_Small, -2);
        EXPECT_TRUE(read->m_Flag);
        EXPECT_EQ(read->m_Count, 0x01020304);
        EXPECT_EQ(read->m_Scale, 1.5f);
        EXPECT_EQ(read->m_Weight, -0.25);
        EXPECT_TRUE(read->m_Position == (Vector3f{1, 2, 3}));
        EXPECT_TRUE(read->m_Tint == (ColorRGBA32{10, 20, 30, 40}));
        EXPECT_EQ(read->m_Values, (std::vector<int32_t>{7, -8, 9}));
        // File references arrive as the manager's ids.
        EXPECT_EQ(read->m_Text.GetInstanceID(), 1001);
        EXPECT_EQ(read->m_Elsewhere.GetInstanceID(), 1107);
        ASSERT_EQ(mapper.seen.size(), 2u);
        EXPECT_EQ(mapper.seen[0].fileID, 0);
        EXPECT_EQ(mapper.seen[0].pathID, 1);
        EXPECT_EQ(mapper.seen[1].fileID, 1);
        EXPECT_EQ(mapper.seen[1].pathID, 7);
    }

    ObjectPtr<TextAsset> m_Text;
    ObjectPtr<SerializedFileTestObject> m_Object;
};

TEST_P(EveryVersion, OpensFromMemoryAndFromDiskWithItsTables)
{
    const Bytes bytes = WriteSampleFile();
    {
        SCOPED_TRACE("from memory");
        SerializedFile file;
        ASSERT_TRUE(file.OpenFromMemory("ignored", bytes.data(), int(bytes.size()), 0));
        EXPECT_EQ(file.GetBlockCache()->GetPathName(), "none");
        ExpectTablesOf(file, bytes.size());
    }
    {
        SCOPED_TRACE("from disk");
        TemporaryFolder folder;
        const std::string path =
            folder.WriteFile("level0", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        SerializedFile file;
        ASSERT_TRUE(file.OpenForRead(path, kSerializedFileBlockSize, 2, true, 0));
        ExpectTablesOf(file, bytes.size());
    }
}

TEST_P(EveryVersion, ReadsObjectsDirectlyWhenTheStoredLayoutIsCurrentElseByName)
{
    const Bytes bytes = WriteSampleFile();
    SerializedFile file;
    ASSERT_TRUE(file.OpenFromMemory("", bytes.data(), int(bytes.size()), 0));
    ExpectObjectsRead(file);
    // Version 3 stores no meta flags, so its layouts never equal a current
    // one that aligns: those objects went through their stored trees.
    EXPECT_EQ(file.GetTypes().at(SerializedFileTestObject::kClassID).IsEqual(), GetParam().version != 3);
    EXPECT_EQ(file.GetTypes().at(TextAsset::kClassID).IsEqual(), GetParam().version != 3);
}

INSTANTIATE_TEST_SUITE_P(SerializedFile, EveryVersion,
                         testing::Values(FileCase{0, false}, FileCase{2, false}, FileCase{3, false}, FileCase{4, false},
                                         FileCase{5, false}, FileCase{6, false}, FileCase{0, true}, FileCase{2, true},
                                         FileCase{3, true}, FileCase{4, true}, FileCase{5, true}, FileCase{6, true}),
                         CaseName);

// The layout is pinned by hand: a version-6 file of one object with one
// SInt32 field, one external reference and an empty trailing text.
TEST(SerializedFileGolden, HandWrittenFileEqualsTheWritersInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        auto text = [](const std::string& s) { return Bytes(s.begin(), s.end() + 1); };
        auto join = [](std::initializer_list<Bytes> parts)
        {
            Bytes out;
            for (const Bytes& part : parts)
                out.insert(out.end(), part.begin(), part.end());
            return out;
        };
        auto i32 = [big](int32_t v) { return IntBytes(v, big); };
        const Bytes i16Class = big ? Bytes{0, 77} : Bytes{77, 0};
        const Bytes metadata = join({
            {uint8_t(big ? 1 : 0)},
            i32(1),
            i32(77),
            text("Thing"),
            text("Base"),
            i32(4),
            i32(0),
            i32(0),
            i32(1),
            i32(0),
            i32(1),
            text("SInt32"),
            text("m_Value"),
            i32(4),
            i32(1),
            i32(0),
            i32(1),
            i32(0),
            i32(0),
            i32(1),
            i32(5),
            i32(12),
            i32(4),
            i32(77),
            i16Class,
            {0, 0},
            i32(1),
            text("x"),
            i32(1),
            i32(2),
            i32(3),
            i32(4),
            i32(2),
            text("level0"),
            text(""),
        });
        const Bytes object = IntBytes(0x01020304, big);
        const int32_t fileSize = int32_t(12 + object.size() + metadata.size());
        const Bytes golden = join(
            {IntBytes(int32_t(metadata.size()), true), IntBytes(fileSize, true), IntBytes(6, true), object, metadata});

        TypeTree tree;
        tree.m_Type = "Thing";
        tree.m_Name = "Base";
        tree.m_ByteSize = 4;
        tree.m_Index = 0;
        AddLeaf(tree, "SInt32", "m_Value", 4).m_Index = 1;
        SerializedFileWriter writer(6, big);
        writer.AddObject(5, 77, 77, tree, IntBytes(0x01020304, false));
        ExternalFileRef reference;
        reference.extraText = "x";
        reference.guid.data[0] = 1;
        reference.guid.data[1] = 2;
        reference.guid.data[2] = 3;
        reference.guid.data[3] = 4;
        reference.type = 2;
        reference.pathName = "level0";
        writer.AddExternalRef(reference);
        EXPECT_EQ(writer.Build(), golden);

        SerializedFile file;
        ASSERT_TRUE(file.OpenFromMemory("", golden.data(), int(golden.size()), 0));
        const ObjectEntry* entry = file.GetObjects().Find(5);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->byteSize, 4);
        EXPECT_EQ(entry->classID, 77);
        EXPECT_TRUE(TypeTree::IsEqual(*file.GetTypes().at(77).GetStoredTree(), tree));
        EXPECT_EQ(file.GetExternalRef(0).guid.data[2], 3u);
        EXPECT_EQ(file.GetExternalRef(0).pathName, "level0");
    }
}

// A version-6 little-endian file with no types, objects or references:
// header, then the metadata flag, three zero counts and the empty trailing
// text.
Bytes EmptyFile(bool swapped)
{
    return SerializedFileWriter(6, swapped).Build();
}

constexpr size_t kFlag = 12;
constexpr size_t kTypeCount = 13;
constexpr size_t kObjectCount = 17;
constexpr size_t kExternalCount = 21;

TEST(SerializedFileRefusal, BrokenHeadersAndMetadataAreRefusedSilently)
{
    struct Case
    {
        const char* name;
        void (*patch)(Bytes& bytes, bool swapped);
        SerializedFileRefusal refusal;
    };
    const Case cases[] = {
        {"shorter than the header", [](Bytes& b, bool) { b.resize(11); }, SerializedFileRefusal::kShorterThanHeader},
        {"metadata size -1", [](Bytes& b, bool) { PatchInt(b, 0, -1, true); },
         SerializedFileRefusal::kMetadataSizeInvalid},
        {"a truncated download", [](Bytes& b, bool) { b.pop_back(); }, SerializedFileRefusal::kFileSizeMismatch},
        {"one byte too many", [](Bytes& b, bool) { b.push_back(0); }, SerializedFileRefusal::kFileSizeMismatch},
        {"metadata larger than the file", [](Bytes& b, bool) { PatchInt(b, 0, int32_t(b.size()) + 1, true); },
         SerializedFileRefusal::kMetadataOutsideFile},
        {"negative metadata size", [](Bytes& b, bool) { PatchInt(b, 0, -2, true); },
         SerializedFileRefusal::kMetadataOutsideFile},
        {"version 1", [](Bytes& b, bool) { PatchInt(b, 8, 1, true); }, SerializedFileRefusal::kVersionNotSupported},
        {"version 7", [](Bytes& b, bool) { PatchInt(b, 8, 7, true); }, SerializedFileRefusal::kVersionNotSupported},
        {"byte-order flag 2", [](Bytes& b, bool) { b[kFlag] = 2; }, SerializedFileRefusal::kByteOrderFlagInvalid},
        {"metadata size 0", [](Bytes& b, bool) { PatchInt(b, 0, 0, true); }, SerializedFileRefusal::kMetadataTruncated},
        {"more object entries than bytes",
         [](Bytes& b, bool swapped) { PatchInt(b, kObjectCount, 0x7fffffff, swapped); },
         SerializedFileRefusal::kMetadataTruncated},
        {"negative external reference count", [](Bytes& b, bool swapped) { PatchInt(b, kExternalCount, -1, swapped); },
         SerializedFileRefusal::kExternalReferenceCountInvalid},
        {"more external references than bytes", [](Bytes& b, bool swapped) { PatchInt(b, kExternalCount, 1, swapped); },
         SerializedFileRefusal::kMetadataTruncated},
        {"trailing text without its end",
         [](Bytes& b, bool)
         {
             b.pop_back();
             PatchInt(b, 0, ReadBigEndian(b, 0) - 1, true);
             PatchInt(b, 4, int32_t(b.size()), true);
         },
         SerializedFileRefusal::kMetadataTruncated},
        {"a type without its tree", [](Bytes& b, bool swapped) { PatchInt(b, kTypeCount, 1, swapped); },
         SerializedFileRefusal::kTypeTreeInvalid},
    };
    for (bool swapped : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (swapped ? ", big-endian" : ", little-endian"));
            Bytes bytes = EmptyFile(swapped);
            c.patch(bytes, swapped);
            LogCapture log;
            SerializedFile file;
            EXPECT_FALSE(file.OpenFromMemory("", bytes.data(), int(bytes.size()), 0));
            EXPECT_EQ(file.GetRefusal(), c.refusal);
            EXPECT_EQ(file.GetBlockCache(), nullptr);
            EXPECT_TRUE(file.GetObjects().empty());
            // Only a broken type tree says a word (its parser's message).
            if (c.refusal == SerializedFileRefusal::kTypeTreeInvalid)
                EXPECT_TRUE(log.Contains(kInvalidHeader));
            else
                EXPECT_EQ(log.GetText(), "");
        }
    }
}

TEST(SerializedFileRefusal, OpenVersionsAndCountsThatReadNothing)
{
    for (int version : {0, 2, 3, 4, 5, 6, -5})
    {
        SCOPED_TRACE(version);
        Bytes bytes = SerializedFileWriter(version, false).Build();
        SerializedFile file;
        EXPECT_TRUE(file.OpenFromMemory("", bytes.data(), int(bytes.size()), 0));
        EXPECT_EQ(file.GetRefusal(), SerializedFileRefusal::kNone);
    }
    // Type and object counts of zero or less simply read nothing.
    Bytes bytes = EmptyFile(false);
    PatchInt(bytes, kTypeCount, -3, false);
    PatchInt(bytes, kObjectCount, -1, false);
    SerializedFile file;
    EXPECT_TRUE(file.OpenFromMemory("", bytes.data(), int(bytes.size()), 0));
    EXPECT_TRUE(file.GetTypes().empty());
    EXPECT_TRUE(file.GetObjects().empty());
}

TEST(SerializedFileRefusal, MissingFileIsRefused)
{
    TemporaryFolder folder;
    SerializedFile file;
    EXPECT_FALSE(file.OpenForRead(folder.GetPath() + "/missing", kSerializedFileBlockSize, 2, true, 0));
    EXPECT_EQ(file.GetRefusal(), SerializedFileRefusal::kCannotRead);
    EXPECT_EQ(file.GetRefusalDetail(), "No such file or directory");
}

class ObjectTable : public testing::Test
{
protected:
    void SetUp() override
    {
        SerializedFileWriter writer(6, false);
        ObjectPtr<TextAsset> text = MakeObject<TextAsset>();
        const TypeTree tree = CurrentTree(*text);
        auto named = [&](const char* name)
        {
            text->SetName(name);
            return WriteObjectBytes(*text, {});
        };
        // Out of order, with id 4 listed twice apart: the table is the
        // file's listing sorted by id, the later of two entries winning.
        writer.AddObject(5, NamedObject::kClassID, TextAsset::kClassID, tree, named("abstract"));
        writer.AddObject(4, TextAsset::kClassID, TextAsset::kClassID, tree, named("first"));
        writer.AddObject(2, TextAsset::kClassID, TextAsset::kClassID, tree, named("gone"), true);
        writer.AddObject(1, TextAsset::kClassID, TextAsset::kClassID, tree, named("one"));
        writer.AddObject(3, 9999, TextAsset::kClassID, tree, named("unknown class"));
        writer.AddObject(4, TextAsset::kClassID, TextAsset::kClassID, tree, named("second"));
        m_Bytes = writer.Build();
        ASSERT_TRUE(m_File.OpenFromMemory("", m_Bytes.data(), int(m_Bytes.size()), 0));
    }

    std::string ReadName(int32_t localID)
    {
        ObjectPtr<Object> object = ReadUnregistered(m_File, localID);
        return object != nullptr ? object->GetName() : "<null>";
    }

    Bytes m_Bytes;
    SerializedFile m_File;
};

TEST_F(ObjectTable, DestroyedUnknownAndRepeatedEntries)
{
    std::vector<int32_t> ids{42};
    m_File.ListObjectIDs(ids);
    // Appended after what the vector held; unknown classes and destroyed
    // entries are left out.
    EXPECT_EQ(ids, (std::vector<int32_t>{42, 1, 4, 5}));

    LogCapture log;
    EXPECT_EQ(ReadName(1), "one");
    EXPECT_EQ(ReadName(2), "<null>");
    EXPECT_EQ(ReadName(3), "<null>");
    EXPECT_EQ(ReadName(4), "second");
    EXPECT_EQ(ReadName(5), "<null>");
    EXPECT_EQ(ReadName(99), "<null>");
    EXPECT_EQ(log.GetText(), "");

    EXPECT_TRUE(m_File.HasObject(1));
    EXPECT_FALSE(m_File.HasObject(2));
    EXPECT_TRUE(m_File.HasObject(3));
    EXPECT_EQ(m_File.StoredClassID(3), 9999);
    EXPECT_EQ(m_File.StoredClassID(99), kNoClassID);
}

TEST_F(ObjectTable, MarkingDestroyedHidesTheObject)
{
    EXPECT_TRUE(m_File.MarkObjectDestroyed(1));
    EXPECT_FALSE(m_File.HasObject(1));
    EXPECT_EQ(ReadName(1), "<null>");
    std::vector<int32_t> ids;
    m_File.ListObjectIDs(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{4, 5}));

    // Absent ids get destroyed entries in their place among the others.
    for (int32_t absent : {77, 0})
    {
        EXPECT_FALSE(m_File.MarkObjectDestroyed(absent));
        EXPECT_FALSE(m_File.HasObject(absent));
        EXPECT_EQ(m_File.StoredClassID(absent), 0);
    }
    ids.clear();
    m_File.ListObjectIDs(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(ReadName(4), "second");
    EXPECT_TRUE(m_File.MarkObjectDestroyed(0));
}

TEST(SerializedFileObjects, ByteRangeFaultsAreLoggedAndTheObjectKept)
{
    ObjectPtr<TextAsset> text = MakeObject<TextAsset>();
    text->SetName("name");
    text->SetScript("script");
    const TypeTree tree = CurrentTree(*text);
    const Bytes exact = WriteObjectBytes(*text, {});

    struct Case
    {
        const char* name;
        Bytes stored;
        int32_t patchedStart;
        int32_t patchedSize;
        const char* message;
        const char* readName;
    };
    Bytes longer = exact;
    longer.insert(longer.end(), 4, 0xAB);
    const Case cases[] = {
        {"stored range longer than the fields", longer, 0, 0, "position - info.byteStart != info.byteSize", "name"},
        {"stored range shorter than the fields", exact, 0, int32_t(exact.size()) - 4, "[Position out of bounds!]",
         "name"},
        {"range outside the file", exact, 0x7ffffff0, 0, "[Position out of bounds!]", ""},
    };
    for (bool swapped : {false, true})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (swapped ? ", big-endian" : ", little-endian"));
            SerializedFileWriter writer(6, swapped);
            writer.AddObject(1, TextAsset::kClassID, TextAsset::kClassID, tree, c.stored);
            Bytes bytes = writer.Build();
            const size_t entry = FindObjectEntry(bytes, 1, swapped);
            ASSERT_NE(entry, 0u);
            if (c.patchedStart != 0)
                PatchInt(bytes, entry + 4, c.patchedStart, swapped);
            if (c.patchedSize != 0)
                PatchInt(bytes, entry + 8, c.patchedSize, swapped);
            SerializedFile file;
            ASSERT_TRUE(file.OpenFromMemory("", bytes.data(), int(bytes.size()), 0));
            LogCapture log;
            ObjectPtr<Object> object = ReadUnregistered(file, 1);
            ASSERT_NE(object, nullptr);
            EXPECT_TRUE(log.Contains(c.message)) << log.GetText();
            EXPECT_EQ(object->GetName(), c.readName);
        }
    }
}

TEST(SerializedFileObjects, ChangedLayoutsGoByTypeTreeAndAKeyWithoutTreeIsRefused)
{
    ObjectPtr<TextAsset> text = MakeObject<TextAsset>();
    text->SetName("old");
    // An older layout: the name alone.
    TypeTree tree = CurrentTree(*text);
    tree.m_Children.resize(1);
    ASSERT_EQ(tree.m_Children.front().m_Name, "m_Name");
    Bytes stored = {3, 0, 0, 0, 'o', 'l', 'd', 0};

    SerializedFileWriter writer(6, false);
    writer.AddObject(1, TextAsset::kClassID, 500, tree, stored);
    writer.AddObject(2, TextAsset::kClassID, 500, tree, stored);
    Bytes bytes = writer.Build();
    PatchInt(bytes, FindObjectEntry(bytes, 2, false) + 12, 501, false);
    SerializedFile file;
    ASSERT_TRUE(file.OpenFromMemory("", bytes.data(), int(bytes.size()), 0));

    LogCapture log;
    text->SetScript("a default that a read must reset");
    ObjectPtr<Object> byName = ReadUnregistered(file, 1);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->GetName(), "old");
    // The field the stored layout lacks keeps its reset value.
    EXPECT_EQ(ObjectCast<TextAsset>(byName.get())->GetScript(), "");
    EXPECT_EQ(log.GetText(), "");
    EXPECT_FALSE(file.GetTypes().at(500).IsEqual());
    ASSERT_NE(file.GetTypes().at(500).GetCurrentTree(), nullptr);
    EXPECT_TRUE(TypeTree::IsEqual(*file.GetTypes().at(500).GetCurrentTree(), CurrentTree(*text)));

    log.Clear();
    EXPECT_EQ(ReadUnregistered(file, 2), nullptr);
    EXPECT_TRUE(log.Contains("has no stored layout")) << log.GetText();
    EXPECT_EQ(file.GetTypes().at(501).GetStoredTree(), nullptr);
}

TEST(SerializedFileObjects, PerInstanceLayoutsAreAlwaysReadByName)
{
    ObjectPtr<PerInstanceLayoutObject> written = MakeObject<PerInstanceLayoutObject>();
    written->SetName("behaviour");
    written->SetScript("fields");
    SerializedFileWriter writer(6, false);
    writer.AddEngineObject(1, *written);
    const Bytes bytes = writer.Build();
    SerializedFile file;
    ASSERT_TRUE(file.OpenFromMemory("", bytes.data(), int(bytes.size()), 0));

    ObjectPtr<Object> read = ReadUnregistered(file, 1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetName(), "behaviour");
    EXPECT_EQ(ObjectCast<TextAsset>(read.get())->GetScript(), "fields");
    // The writer gives an object with a layout of its own the type key -1.
    const TypeEntry& type = file.GetTypes().at(-1);
    EXPECT_EQ(type.GetCurrentTree(), nullptr);
    EXPECT_FALSE(type.IsEqual());
}

// Objects larger than the cache's blocks, read from disk through a cache of
// two blocks, directly and by name, in both byte orders.
TEST(SerializedFileObjects, LargeObjectsReadAcrossBlocksFromDisk)
{
    std::string script;
    for (int i = 0; script.size() < 100000; ++i)
        script += std::to_string(i) + ",";
    TemporaryFolder folder;
    for (const auto& [version, swapped] :
         {std::pair{6, false}, std::pair{6, true}, std::pair{3, false}, std::pair{3, true}})
    {
        SCOPED_TRACE(testing::Message() << "version " << version << (swapped ? " big-endian" : " little-endian"));
        SerializedFileWriter writer(version, swapped);
        ObjectPtr<TextAsset> text = MakeObject<TextAsset>();
        for (int32_t localID = 1; localID <= 3; ++localID)
        {
            text->SetName("text " + std::to_string(localID));
            text->SetScript(script.substr(size_t(localID)));
            writer.AddEngineObject(localID, *text);
        }
        const std::string path = folder.GetPath() + "/large";
        ASSERT_TRUE(writer.WriteFile(path));
        SerializedFile file;
        ASSERT_TRUE(file.OpenForRead(path, 4096, 2, true, 0));
        LogCapture log;
        for (int32_t localID : {3, 1, 2})
        {
            ObjectPtr<Object> read = ReadUnregistered(file, localID);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->GetName(), "text " + std::to_string(localID));
            EXPECT_EQ(ObjectCast<TextAsset>(read.get())->GetScript(), script.substr(size_t(localID)));
        }
        EXPECT_EQ(log.GetText(), "");
    }
}

TEST(SwapEndianArray, ReversesTwoAndFourByteElementsOnly)
{
    struct Case
    {
        int elementSize;
        Bytes expected;
    };
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
    const Case cases[] = {
        {2, {2, 1, 4, 3, 6, 5, 8, 7}},
        {4, {4, 3, 2, 1, 8, 7, 6, 5}},
        {1, data},
        {8, data},
    };
    for (const Case& c : cases)
    {
        Bytes bytes = data;
        SwapEndianArray(bytes.data(), c.elementSize, 8 / c.elementSize);
        EXPECT_EQ(bytes, c.expected) << "element size " << c.elementSize;
    }
}
} // namespace
