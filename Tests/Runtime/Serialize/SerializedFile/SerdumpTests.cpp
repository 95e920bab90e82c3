/*
 * Runs the serdump tool as a separate process on files built in a temporary folder and checks its
 * exit code, output and error text. Tests describe a layout as a type tree, supply matching bytes,
 * let SerializedFileWriter build the file and pass its path to RunSerdump. The tree and byte
 * helpers have to stay in step, since the expected offsets and values follow from both. Exit code
 * 0 stands for a full dump, 1 for a refused file or broken object and 2 for a call that names no
 * file.
 */
#include "Tests/Runtime/Serialize/SerializedFile/SerializedFileTestSupport.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace
{
struct ToolRun
{
    // Stays -1 when the tool could not be started or was ended by a signal, which none of the
    // expected codes 0, 1 and 2 can match.
    int exitCode = -1;
    std::string out;
    std::string error;
};

// A missing or empty file gives an empty string, so a comparison with "" holds when the tool wrote
// nothing.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs serdump with a fixed argument vector, its output caught in files.
ToolRun RunSerdump(const TemporaryFolder& folder, const std::vector<std::string>& arguments)
{
    const std::string outPath = folder.GetPath() + "/serdump.out";
    const std::string errorPath = folder.GetPath() + "/serdump.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens its own output files. Files, unlike pipes, cannot fill up and block the tool
    // while the parent waits in waitpid; O_TRUNC clears the text of an earlier run in the same
    // folder.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {KORVA_SERDUMP_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of all, so all must not change from here until the spawn call.
    // The closing null marks the end of the arguments.
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ToolRun run;
    pid_t pid = 0;
    // posix_spawn takes the path as it is, without a PATH search, and no shell splits or expands
    // the arguments.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    // The output is complete only once the tool has ended, so the wait comes before the files are
    // read. There is no time limit: a tool that hangs hangs the test too.
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadText(outPath);
    run.error = ReadText(errorPath);
    return run;
}

std::string WriteBytes(const TemporaryFolder& folder, const std::string& name, const Bytes& bytes)
{
    // The length is passed explicitly because the bytes contain zeros, which would cut a plain C
    // string short.
    return folder.WriteFile(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TypeTree& AddNode(TypeTree& parent, const char* type, const char* name, int32_t size, uint32_t flags = 0)
{
    TypeTree& node = parent.AddChild();
    node.m_Type = type;
    node.m_Name = name;
    node.m_ByteSize = size;
    node.m_MetaFlag = flags;
    return node;
}

// Builds the nesting holder, "Array", then "size" and "data". The flags go on the inner Array
// node, not on the holder, and the holder is what is returned. Both outer nodes have size -1
// because their length depends on the stored count.
TypeTree& AddArray(TypeTree& parent, const char* type, const char* name, const char* elementType, int32_t elementSize,
                   uint32_t arrayFlags)
{
    TypeTree& holder = AddNode(parent, type, name, -1);
    TypeTree& array = AddNode(holder, "Array", "Array", -1, arrayFlags);
    array.m_IsArray = 1;
    AddNode(array, "SInt32", "size", 4);
    AddNode(array, elementType, "data", elementSize);
    return holder;
}

// A layout that needs no alignment padding, so it reads the same from files
// of every version (version 3 stores no alignment flags).
TypeTree SampleTree()
{
    // Root fields not set here keep the TypeTree defaults, which the dump shows as size -1, index
    // -1, version 1.
    TypeTree root;
    root.m_Type = "Sample";
    root.m_Name = "Base";
    AddNode(root, "SInt32", "m_Count", 4);
    AddNode(root, "float", "m_Scale", 4);
    AddNode(root, "double", "m_Weight", 8);
    AddArray(root, "string", "m_Label", "char", 1, kFieldFlagHidden | kFieldFlagAlignAfter);
    AddArray(root, "vector", "m_Shorts", "SInt16", 2, kFieldFlagAlignAfter);
    TypeTree& pointer = AddNode(root, "PPtr<Object>", "m_Ref", 8);
    AddNode(pointer, "SInt32", "m_FileID", 4, kFieldFlagHidden);
    AddNode(pointer, "SInt32", "m_PathID", 4, kFieldFlagHidden);
    return root;
}

// Values for SampleTree in the same order, 44 bytes in the machine's own byte order: m_Count at 0,
// m_Scale at 4, m_Weight at 8, the label's count at 16 and characters at 20, the shorts' count at
// 28 and values at 32, the reference at 36.
Bytes SampleBytes()
{
    Bytes bytes;
    auto add = [&bytes](const void* value, size_t size)
    {
        const uint8_t* begin = static_cast<const uint8_t*>(value);
        bytes.insert(bytes.end(), begin, begin + size);
    };
    // Four different bytes, so a wrong byte order shows: read correctly the value is 16909060.
    const int32_t count = 0x01020304;
    const float scale = 1.5f;
    const double weight = -0.25;
    // Eight characters and two 2-byte shorts both end on a multiple of 4, which is what keeps the
    // layout free of padding.
    const int32_t labelLength = 8;
    const int32_t shortCount = 2;
    const int16_t shorts[2] = {-2, 300};
    const int32_t reference[2] = {1, 7};
    add(&count, 4);
    add(&scale, 4);
    add(&weight, 8);
    add(&labelLength, 4);
    add("abcdefgh", 8);
    add(&shortCount, 4);
    add(shorts, 4);
    add(reference, 8);
    return bytes;
}

class SerdumpEveryVersion : public testing::TestWithParam<std::tuple<int, bool>>
{
};

TEST_P(SerdumpEveryVersion, PrintsHeaderTreesTablesAndValues)
{
    const auto [version, swapped] = GetParam();
    SerializedFileWriter writer(version, swapped);
    writer.AddObject(3, 1234, 1234, SampleTree(), SampleBytes());
    // Same class and tree as the first object, so the file lists two objects but one type. The
    // last argument marks it destroyed, and its values are still expected in the dump.
    writer.AddObject(4, 1234, 1234, SampleTree(), SampleBytes(), true);
    ExternalFileRef reference;
    reference.pathName = "library/shared assets";
    reference.type = 3;
    // Only the first word is set, so the printed guid is aabbccdd followed by 24 zeros.
    reference.guid.data[0] = 0xAABBCCDD;
    reference.extraText = "x";
    writer.AddExternalRef(reference);
    writer.SetTrailingText("trail");
    const Bytes bytes = writer.Build();
    TemporaryFolder folder;
    const std::string path = WriteBytes(folder, "sample", bytes);

    const ToolRun run = RunSerdump(folder, {path});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.error, "");
    const std::string& out = run.out;
    const int32_t metadataSize = ReadBigEndian(bytes, 0);
    // Each piece is searched for on its own, so the order of the pieces in the output is not
    // checked. The objects follow a 12-byte header: 12 + 44 = 56 and 56 + 44 = 100. Older versions
    // keep less: extra text is expected from version 6 on, and the reference's type, guid and the
    // trailing text from version 5 on.
    const std::vector<std::string> expected = {
        "file: " + path + "\n",
        "header: metadata size " + std::to_string(metadataSize) + ", file size " + std::to_string(bytes.size()) +
            ", version " + std::to_string(version) + "\n",
        std::string("byte order: ") + (swapped ? "big-endian" : "little-endian") + "\n",
        "types: 1\n  type 1234\n",
        "    Base (Sample) size -1 index -1 version 1 flags 0x0\n",
        std::string("          data (char) size 1 index -1 version 1 flags 0x0\n"),
        version == 3 ? "        Array (Array) size -1 index -1 array version 1 flags 0x0\n"
                     : "        Array (Array) size -1 index -1 array version 1 flags 0x4001\n",
        "objects: 2\n",
        "  local id 3: class 1234 Sample, type 1234, bytes 12..56 (44)\n",
        "  local id 4: class 1234 Sample, type 1234, bytes 56..100 (44), destroyed\n",
        "external references: 1\n",
        version >= 6
            ? "  file id 1: \"library/shared assets\" type 3 guid aabbccdd000000000000000000000000 extra \"x\"\n"
        : version == 5
            ? "  file id 1: \"library/shared assets\" type 3 guid aabbccdd000000000000000000000000 extra \"\"\n"
            : "  file id 1: \"library/shared assets\" type 0 guid 00000000000000000000000000000000 extra \"\"\n",
        version >= 5 ? "trailing text: \"trail\"\n" : "trailing text: \"\"\n",
        "object 3 (Sample):\n  Base (Sample)\n    m_Count (SInt32) 16909060\n    m_Scale (float) 1.5\n"
        "    m_Weight (double) -0.25\n    m_Label (string) \"abcdefgh\"\n    m_Shorts (vector)\n"
        "      Array (Array) [2]\n        data (SInt16) -2\n        data (SInt16) 300\n"
        "    m_Ref (PPtr<Object>)\n      m_FileID (SInt32) 1\n      m_PathID (SInt32) 7\n"
        "object 4 (Sample):\n",
    };
    for (const std::string& text : expected)
        EXPECT_NE(out.find(text), std::string::npos) << "missing: " << text << "\nin:\n" << out;
}

// Six versions in both byte orders make twelve cases. Version 1 is left out because the tool is
// expected to refuse it.
INSTANTIATE_TEST_SUITE_P(Serdump, SerdumpEveryVersion,
                         testing::Combine(testing::Values(0, 2, 3, 4, 5, 6), testing::Bool()));

// Version 3 keeps the fields but, without alignment flags, none of the
// padding.
TEST(Serdump, PrintsEngineObjectsWrittenByTheWriteTransfer)
{
    for (const auto& [version, swapped] :
         {std::pair{6, false}, std::pair{6, true}, std::pair{3, false}, std::pair{3, true}})
    {
        SCOPED_TRACE(testing::Message() << "version " << version << (swapped ? " big-endian" : " little-endian"));
        SerializedFileWriter writer(version, swapped);
        ObjectPtr<TextAsset> text = MakeObject<TextAsset>();
        text->SetName("notes");
        // Holds a tab and quotes to check escaping: the dump must show the tab as \x09 and put a
        // backslash before each quote.
        text->SetScript("a\tb\"c\"");
        // The 1 is the local id under which text is added to the file below.
        ObjectPtr<SerializedFileTestObject> object = MakeFilledTestObject(writer, *text, 1);
        writer.AddEngineObject(1, *text);
        writer.AddEngineObject(2, *object);
        TemporaryFolder folder;
        const ToolRun run = RunSerdump(folder, {WriteBytes(folder, "objects", writer.Build())});
        EXPECT_EQ(run.exitCode, 0) << run.error;
        const std::vector<std::string> expected = {
            "  local id 1: class 49 TextAsset, type 49",
            "object 1 (TextAsset):\n  Base (TextAsset)\n    m_Name (string) \"notes\"\n"
            "    m_Script (string) \"a\\x09b\\\"c\\\"\"\n",
            "    m_Small (SInt16) -2\n    m_Flag (bool) true\n    m_Count (SInt32) 16909060\n"
            "    m_Scale (float) 1.5\n    m_Weight (double) -0.25\n",
            "    m_Position (Vector3f)\n      x (float) 1\n      y (float) 2\n      z (float) 3\n",
            "    m_Values (vector)\n      Array (Array) [3]\n        data (SInt32) 7\n        data (SInt32) -8\n",
            "    m_Elsewhere (PPtr<TextAsset>)\n      m_FileID (SInt32) 1\n      m_PathID (SInt32) 7\n",
        };
        for (const std::string& text : expected)
            EXPECT_NE(run.out.find(text), std::string::npos) << "missing: " << text << "\nin:\n" << run.out;
        EXPECT_EQ(run.out.find("note:"), std::string::npos) << run.out;
    }
}

// Checks both kinds of long array: integers give way to a bare count, while raw bytes are cut off
// and end in dots. With --all both are printed to the end.
TEST(Serdump, LongArraysShowTheirCountUnlessAllAreAskedFor)
{
    TypeTree root;
    root.m_Type = "Long";
    root.m_Name = "Base";
    AddArray(root, "vector", "m_Numbers", "SInt32", 4, 0);
    AddArray(root, "TypelessData", "m_Bytes", "UInt8", 1, kFieldFlagAlignAfter);
    // The first array takes 4 + 1500 * 4 = 6004 bytes: its count, then the values 0 to 1499.
    Bytes stored = IntBytes(1500, false);
    for (int32_t i = 0; i < 1500; ++i)
    {
        const Bytes value = IntBytes(i, false);
        stored.insert(stored.end(), value.begin(), value.end());
    }
    const Bytes raw = IntBytes(1030, false);
    stored.insert(stored.end(), raw.begin(), raw.end());
    // The values wrap at 256. As 1030 = 4 * 256 + 6, the last six bytes are 00 to 05, which the
    // full dump must end with.
    for (int i = 0; i < 1030; ++i)
        stored.push_back(uint8_t(i));
    // Pads for the align flag on the second array: 6004 + 4 + 1030 = 7038 bytes, rounded up to
    // 7040.
    stored.resize((stored.size() + 3) & ~size_t(3), 0);
    SerializedFileWriter writer(6, false);
    writer.AddObject(1, 1234, 1234, root, stored);
    TemporaryFolder folder;
    const std::string path = WriteBytes(folder, "long", writer.Build());

    const ToolRun shortRun = RunSerdump(folder, {path});
    EXPECT_EQ(shortRun.exitCode, 0);
    EXPECT_NE(shortRun.out.find("      Array (Array) [1500] (elements not shown)\n"), std::string::npos)
        << shortRun.out;
    // The first element would print exactly this line, so its absence shows that no elements were
    // listed.
    EXPECT_EQ(shortRun.out.find("data (SInt32) 0\n"), std::string::npos);
    EXPECT_NE(shortRun.out.find("      Array (Array) [1030] 000102030405"), std::string::npos) << shortRun.out;
    // The dots follow an ff byte, so the cut falls on a multiple of 256 bytes, short of the six
    // bytes that remain after 1024.
    EXPECT_NE(shortRun.out.find("fcfdfeff...\n"), std::string::npos);

    const ToolRun allRun = RunSerdump(folder, {"--all", path});
    EXPECT_EQ(allRun.exitCode, 0);
    EXPECT_NE(allRun.out.find("        data (SInt32) 1499\n"), std::string::npos) << allRun.out;
    EXPECT_NE(allRun.out.find("fdfeff000102030405\n"), std::string::npos);
}

TEST(Serdump, RefusedFilesAndBrokenObjectsExitNonZero)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the patches capture nothing. Each one changes
        // the finished file, so the writer's own header values are in place before the damage.
        void (*patch)(Bytes& bytes);
        const char* message;
    };
    // The header holds big-endian integers: metadata size at byte 0, file size at 4, version at 8.
    // The metadata ends the file, so file size minus metadata size is the position of its first
    // byte, the byte-order flag.
    const Case cases[] = {
        {"version 1", [](Bytes& b) { PatchInt(b, 8, 1, true); }, "refused: the format version is not supported"},
        {"a truncated file", [](Bytes& b) { b.pop_back(); },
         "refused: the file size in the header differs from the file's length"},
        {"metadata flag 2", [](Bytes& b) { b[size_t(ReadBigEndian(b, 4) - ReadBigEndian(b, 0))] = 2; },
         "refused: the metadata byte-order flag is neither 0 nor 1"},
    };
    TemporaryFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedFileWriter writer(6, false);
        writer.AddObject(3, 1234, 1234, SampleTree(), SampleBytes());
        Bytes bytes = writer.Build();
        c.patch(bytes);
        const std::string path = WriteBytes(folder, "refused", bytes);
        const ToolRun run = RunSerdump(folder, {path});
        EXPECT_EQ(run.exitCode, 1);
        // The whole error text is compared and the output must be empty: a refused file prints
        // nothing, not even its header.
        EXPECT_EQ(run.error, "serdump: " + path + ": " + c.message + "\n");
        EXPECT_EQ(run.out, "");
    }

    {
        SCOPED_TRACE("an object whose array count exceeds its bytes");
        Bytes stored = SampleBytes();
        // Byte 16 is the count of m_Label. One million characters cannot fit in the 24 bytes that
        // follow it. The file itself is well formed, so the error is expected in the normal
        // output, at the object, and not as a refusal.
        PatchInt(stored, 16, 1000000, false);
        SerializedFileWriter writer(6, false);
        writer.AddObject(3, 1234, 1234, SampleTree(), stored);
        const ToolRun run = RunSerdump(folder, {WriteBytes(folder, "hostile", writer.Build())});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.out.find("  error: more elements than the bytes can hold at byte 16 in field 'Array' (Array)"),
                  std::string::npos)
            << run.out;
    }
    {
        SCOPED_TRACE("no file named");
        EXPECT_EQ(RunSerdump(folder, {}).exitCode, 2);
    }
}
} // namespace

namespace
{
// Paths that are no serialized file at all are refused at once with their
// own reason, without reading or allocating what a header claims: a pipe
// (which would hold a plain open until a writer came), a folder, a link
// loop, a missing file and a sparse file longer than 32-bit sizes allow
// whose header claims the longest file and almost all of it as metadata.
TEST(Serdump, PathsThatAreNoFileOrTooLongAreRefusedWithTheirReason)
{
    TemporaryFolder folder;
    const std::string pipe = folder.GetPath() + "/pipe";
    // Opening a pipe for reading normally blocks until a writer appears, and RunSerdump would then
    // wait forever.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string loop = folder.GetPath() + "/loop";
    // A link that points to itself can never be resolved, so the system reports too many levels of
    // links.
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    const std::string large = folder.GetPath() + "/large";
    {
        // The big-endian header in stored order: metadata size, file size, version 6.
        Bytes header = IntBytes(0x7ffffff0, true);
        const Bytes size = IntBytes(0x7fffffff, true);
        const Bytes version = IntBytes(6, true);
        header.insert(header.end(), size.begin(), size.end());
        header.insert(header.end(), version.begin(), version.end());
        WriteBytes(folder, "large", header);
        // Extends the 12 written bytes to 2^31 = 2147483648, one more than the largest signed
        // 32-bit size. The added part is a hole, so it takes hardly any disk space.
        ASSERT_EQ(truncate(large.c_str(), int64_t(1) << 31), 0);
    }
    const struct
    {
        std::string path;
        const char* message;
    } cases[] = {
        {pipe, "refused: the file cannot be read: it is not a regular file (a pipe, socket or device)"},
        {folder.MakeFolder("folder"), "refused: the file cannot be read: it is a folder"},
        {loop, "refused: the file cannot be read: Too many levels of symbolic links"},
        {folder.GetPath() + "/missing", "refused: the file cannot be read: No such file or directory"},
        {large, "refused: the file is longer than the 2147483647 bytes its header can describe"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const ToolRun run = RunSerdump(folder, {c.path});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.error, "serdump: " + c.path + ": " + c.message + "\n");
        EXPECT_EQ(run.out, "");
    }
}
} // namespace
