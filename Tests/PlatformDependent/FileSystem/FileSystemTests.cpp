/*
 * Checks the file layer against real files in temporary folders: path rules, finding the data
 * folder, whole-file and positioned reads, open modes and atomic replacement. The tests create the
 * state they need on disk, call one function and compare the result or what remains in the folder.
 * Some of that state belongs to the whole process, namely the base folder and the creation mask,
 * and is put back so that later tests are not affected.
 */
#include "PlatformDependent/FileSystem/File.h"
#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
TEST(FilePaths, IsAbsolutePath)
{
    // A leading slash of either kind or a single letter followed by a colon makes a path absolute.
    // In "ab:" the colon comes one place too late.
    for (const char* path : {"/a", "\\a", "D:", "a:", "D:/x"})
        EXPECT_TRUE(IsAbsolutePath(path)) << path;
    for (const char* path : {"", "a", "ab:", "data/x"})
        EXPECT_FALSE(IsAbsolutePath(path)) << path;
}

class BaseFolderTest : public testing::Test
{
protected:
    void TearDown() override { SetBaseFolder(""); }
};

TEST_F(BaseFolderTest, MakeAbsolutePathJoinsRelativePathsToTheBaseFolder)
{
    SetBaseFolder("D:\\Games\\Data");
    EXPECT_EQ(GetBaseFolder(), "D:/Games/Data");
    EXPECT_EQ(MakeAbsolutePath(""), "D:/Games/Data");
    EXPECT_EQ(MakeAbsolutePath("mainData"), "D:/Games/Data/mainData");
    EXPECT_EQ(MakeAbsolutePath("/etc/x"), "/etc/x");
    // The trailing slash is dropped when joining, so the result has no doubled separator.
    SetBaseFolder("/games/Data/");
    EXPECT_EQ(MakeAbsolutePath("mainData"), "/games/Data/mainData");
}

TEST(DataFolder, BundleFolderFirstThenDataBesideTheExecutable)
{
    TemporaryFolder root;
    const std::string executable = root.GetPath() + "/Game";
    EXPECT_EQ(FindDataFolderForApplication(executable), "");

    root.WriteFile("Data/mainData", "x");
    EXPECT_EQ(FindDataFolderForApplication(executable), root.GetPath() + "/Data");

    // Both candidate folders exist from here on, so the result shows which one wins. "Game" is a
    // folder in this case and not a program file.
    root.WriteFile("Game/Contents/Data/mainData", "x");
    EXPECT_EQ(FindDataFolderForApplication(executable), root.GetPath() + "/Game/Contents/Data");
}

TEST(DataFolder, NamesMatchWithoutCaseButPreferTheExactSpelling)
{
    TemporaryFolder root;
    root.WriteFile("Data/Level0", "upper");
    // Folder and file names are both corrected to their spelling on disk. A path with no match
    // comes back as it was given, so the caller's open fails under the name it asked for.
    EXPECT_EQ(ResolvePathOnDisk(root.GetPath() + "/data/level0"), root.GetPath() + "/Data/Level0");
    EXPECT_TRUE(IsFileReadable(root.GetPath() + "/DATA/LEVEL0"));
    EXPECT_EQ(ResolvePathOnDisk(root.GetPath() + "/Data/missing"), root.GetPath() + "/Data/missing");

    // Two names now differ in case alone, and the contents tell which one was opened.
    root.WriteFile("Data/level0", "lower");
    std::string contents;
    ASSERT_TRUE(ReadWholeFile(contents, root.GetPath() + "/Data/level0"));
    EXPECT_EQ(contents, "lower");
}

TEST(FileQueries, LengthAndWholeReads)
{
    TemporaryFolder root;
    const std::string full = root.WriteFile("full", "0123456789");
    const std::string empty = root.WriteFile("empty", "");
    EXPECT_EQ(GetFileLength(full), 10);
    EXPECT_EQ(GetFileLength(empty), 0);
    // A missing file and an empty one both have length 0, so the length cannot be used to test for
    // existence.
    EXPECT_EQ(GetFileLength(root.GetPath() + "/missing"), 0);
    EXPECT_FALSE(IsFileReadable(root.GetPath()));

    // Starting with more text than the file holds shows that the old contents are replaced and not
    // just overwritten at the front.
    std::string contents = "a longer text than the file holds";
    ASSERT_TRUE(ReadWholeFile(contents, full));
    EXPECT_EQ(contents, "0123456789");
    std::string untouched = "keep";
    EXPECT_FALSE(ReadWholeFile(untouched, root.GetPath() + "/missing"));
    EXPECT_EQ(untouched, "keep");
}

TEST(File, ReadsExactCountsAndPoisonsThePositionOnShortReads)
{
    TemporaryFolder root;
    const std::string path = root.WriteFile("data", "abcdefgh");
    File file;
    ASSERT_TRUE(file.Open(path, kFileRead));
    char buffer[8] = {};
    // The arguments are position, buffer and count. Three bytes from offset 2 are "cde", which
    // leaves the position at 5.
    EXPECT_EQ(file.Read(2, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "cde");
    EXPECT_EQ(file.GetPosition(), 5);

    // A short read returns 0 and not the 2 bytes that were there, and the position becomes -1. The
    // next read names its own offset, so it works in spite of that.
    EXPECT_EQ(file.Read(6, buffer, 4), 0); // only two bytes remain
    EXPECT_EQ(file.GetPosition(), -1);
    EXPECT_EQ(file.Read(6, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "gh");

    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetPath(), "");
    // The capture has to exist before the failing read for the message to be caught.
    LogCapture capture;
    EXPECT_EQ(file.Read(0, buffer, 1), 0);
    EXPECT_TRUE(capture.Contains("Reading failed because the file was not opened"));
}

TEST(File, FailedOpenKeepsThePathAndModesFollowTheirRules)
{
    TemporaryFolder root;
    File file;
    EXPECT_FALSE(file.Open(root.GetPath() + "/missing", kFileRead));
    EXPECT_EQ(file.GetPath(), root.GetPath() + "/missing");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(root.GetPath() + "/x", static_cast<FileOpenMode>(7)));

    const std::string path = root.WriteFile("existing", "old contents");
    // Opening for writing discards the old 12 bytes, which is why the length is 3 after writing
    // "new".
    ASSERT_TRUE(file.Open(path, kFileWrite));
    EXPECT_TRUE(file.Write(0, "new", 3));
    file.Close();
    EXPECT_EQ(GetFileLength(path), 3);

    // Opening for reading and writing creates a file that does not exist yet, even if nothing is
    // written to it.
    ASSERT_TRUE(file.Open(root.GetPath() + "/created", kFileReadWrite));
    file.Close();
    EXPECT_TRUE(IsFileReadable(root.GetPath() + "/created"));
}

// The engine only ever means regular files. A named pipe in the data folder
// must not hold an open until a writer comes (the test would hang), and
// neither it nor a folder counts as a file in any mode.
TEST(File, OnlyRegularFilesOpenAndAPipeNeverHoldsTheOpen)
{
    TemporaryFolder root;
    const std::string pipe = root.GetPath() + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = root.MakeFolder("folder");
    for (const std::string& path : {pipe, folder})
    {
        SCOPED_TRACE(path);
        for (FileOpenMode mode : {kFileRead, kFileWrite, kFileReadWrite})
        {
            File file;
            EXPECT_FALSE(file.Open(path, mode)) << mode;
        }
        EXPECT_FALSE(IsFileReadable(path));
        EXPECT_EQ(GetFileLength(path), 0);
    }
    EXPECT_EQ(GetFileReadProblem(pipe), "it is not a regular file (a pipe, socket or device)");
    EXPECT_EQ(GetFileReadProblem(folder), "it is a folder");
    EXPECT_EQ(GetFileReadProblem(root.GetPath() + "/missing"), "No such file or directory");
    // This call also creates "plain", which the last part of the test opens.
    EXPECT_EQ(GetFileReadProblem(root.WriteFile("plain", "x")), "");

    // A regular file still opens and reads as before.
    File file;
    ASSERT_TRUE(file.Open(root.GetPath() + "/plain", kFileRead));
    char byte = 0;
    EXPECT_EQ(file.Read(0, &byte, 1), 1);
    EXPECT_EQ(byte, 'x');
}
// The names in a folder.
std::set<std::string> ListFolder(const std::string& folder)
{
    std::set<std::string> names;
    DIR* directory = opendir(folder.c_str());
    // A folder that could not be opened gives a null entry at once, so the loop does not run and
    // the set stays empty.
    while (const dirent* entry = directory != nullptr ? readdir(directory) : nullptr)
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.insert(entry->d_name);
    if (directory != nullptr)
        closedir(directory);
    return names;
}

// A writer killed between making its temporary file and renaming it leaves
// the file behind, unlocked: the next write of the same file removes it. A
// temporary another writer still holds locked, and names that are not this
// file's temporaries, stay.
TEST(AtomicWrites, RemoveTemporariesDeadWritersLeftAndNothingElse)
{
    TemporaryFolder root;
    struct Entry
    {
        const char* name;
        bool held;
        bool removed;
    };
    // A temporary is the target's name, ".writing-" and exactly six letters or digits. The near
    // misses break one part each: five characters, seven characters, a dash among them, another
    // target, or a different character in place of the dot.
    const Entry entries[] = {
        {"shot.png.writing-Ab12Cd", false, true},
        {"shot.png.writing-000000", false, true},
        {"shot.png.writing-Zz99Yy", true, false},
        {"shot.png.writing-Ab12C", false, false},
        {"shot.png.writing-Ab12Cde", false, false},
        {"shot.png.writing-Ab-2Cd", false, false},
        {"other.png.writing-Ab12Cd", false, false},
        {"shot.pngxwriting-Ab12Cd", false, false},
        // A user's own file beside the shot is never a writer's temporary.
        {"shot.png.backup", false, false},
        {"shot.png.Ab12Cd", false, false},
    };
    std::vector<int> locks;
    for (const Entry& entry : entries)
    {
        const std::string path = root.WriteFile(entry.name, "part of a picture");
        if (entry.held)
        {
            // flock ties the lock to this open file and not to the process, so an attempt through
            // another descriptor conflicts even within the test itself. The descriptor stays open
            // until the end because closing it would release the lock.
            const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(flock(descriptor, LOCK_EX), 0);
            locks.push_back(descriptor);
        }
    }
    // A folder with a temporary's name is no file of a writer's.
    root.MakeFolder("shot.png.writing-Folder");

    ASSERT_TRUE(WriteFileAtomically(root.GetPath() + "/shot.png", "new", 3));
    const std::set<std::string> left = ListFolder(root.GetPath());
    for (const Entry& entry : entries)
        EXPECT_EQ(left.count(entry.name) == 0, entry.removed) << entry.name;
    EXPECT_EQ(left.count("shot.png.writing-Folder"), 1u);
    EXPECT_EQ(left.count("shot.png"), 1u);
    const auto kept = std::count_if(std::begin(entries), std::end(entries), [](const Entry& e) { return !e.removed; });
    // The two extra names are the finished shot.png and the folder. With 8 of the 10 entries kept,
    // 10 names are expected.
    EXPECT_EQ(left.size(), size_t(kept) + 2) << "the write left a temporary of its own";
    for (const int descriptor : locks)
        close(descriptor);
}

// A new file's permissions come from the creation mask, as any program's
// new files do; a file that is replaced keeps its own.
TEST(AtomicWrites, NewFilesTakeTheCreationMaskAndReplacedOnesKeepTheirMode)
{
    struct Case
    {
        mode_t mask;
        int existingMode; // -1: no file yet
        mode_t expected;
    };
    // A new file gets 0666 without the bits of the mask: 022 gives 0644, 077 gives 0600 and 002
    // gives 0664. An existing mode wins over the mask, as in 0664 under 077. The 0400 case shows
    // that a read-only file can still be replaced, since a rename needs write permission on the
    // folder and not on the file.
    const Case cases[] = {
        {022, -1, 0644}, {077, -1, 0600}, {002, -1, 0664}, {022, 0640, 0640}, {077, 0664, 0664}, {022, 0400, 0400},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask " << std::oct << c.mask << " existing " << c.existingMode << std::dec);
        TemporaryFolder root;
        const std::string path = root.GetPath() + "/shot.png";
        if (c.existingMode >= 0)
        {
            root.WriteFile("shot.png", "old");
            // chmod sets the mode exactly, whereas a mode given on creation would be reduced by
            // the current mask.
            ASSERT_EQ(chmod(path.c_str(), mode_t(c.existingMode)), 0);
        }
        // The mask belongs to the whole process, so it is restored straight after the write and
        // before any assertion can leave the test.
        const mode_t previousMask = umask(c.mask);
        const bool written = WriteFileAtomically(path, "new", 3);
        umask(previousMask);
        ASSERT_TRUE(written);
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        // The mode field also holds the file type; the mask keeps the permission and special bits.
        EXPECT_EQ(info.st_mode & 07777, c.expected);
        std::string contents;
        ASSERT_TRUE(ReadWholeFile(contents, path));
        EXPECT_EQ(contents, "new");
    }
}
} // namespace
