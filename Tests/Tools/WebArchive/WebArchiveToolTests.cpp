/*
 * Builds small web archives in memory, runs the listing and extraction functions on them and
 * checks exit code, output, error text and the folder afterwards. WebArchiveWriter produces the
 * bytes, ArchiveOf wraps it for archives whose level layout does not matter, and TemporaryFolder
 * gives each extraction a folder of its own. Exit code 0 stands for success and 1 for a refusal,
 * whose reason is in the error text. A refusal must leave no new files behind, even when the bad
 * entry comes after a good one.
 */
#include "Tools/WebArchive/WebArchiveTool.h"

#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/WebArchiveWriter/WebArchiveWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A file that cannot be opened also reads as empty text, so an empty result does not prove that
// the file exists.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool IsEmptyFolder(const std::string& path)
{
    return std::filesystem::is_empty(path);
}

std::vector<uint8_t> ArchiveOf(const std::vector<std::pair<std::string, std::string>>& files)
{
    WebArchiveWriter writer;
    for (const auto& [name, text] : files)
        writer.AddFile(name, Bytes(text));
    // The level comes after the files so that it covers them all; no caller checks the 7.
    writer.AddLevelAtFilesSoFar(7);
    return writer.Build();
}
} // namespace

TEST(WebArchiveTool, ListsHeaderLevelsAndFiles)
{
    WebArchiveWriter writer;
    writer.AddFile("level0", Bytes("first level"));
    writer.AddLevelAtFilesSoFar(1);
    writer.AddFile("Data/shared", Bytes(std::string(300, 's')));
    writer.AddLevelAtFilesSoFar(2);
    const WebArchiveToolResult result = ListWebArchive(writer.Build());
    ASSERT_EQ(result.exitCode, 0) << result.error;
    // Table: 4 + (7 + 8) + (12 + 8) bytes, then the files.
    const std::string expected = "header: 1 \"korva tests\" \"1.0\" 0\n"
                                 "header size: 61\n"
                                 "levels needed: 2\n"
                                 "level 0: 1 (complete at 50 bytes)\n"
                                 "level 1: 2 (complete at 350 bytes)\n";
    // Only the front is compared exactly. The 61 header bytes are not counted in the level ends:
    // 39 + 11 = 50 and 50 + 300 = 350. The file lines are searched for one by one, so their order
    // stays open.
    EXPECT_EQ(result.output.substr(0, expected.size()), expected);
    EXPECT_NE(result.output.find("files: 2\n"), std::string::npos);
    EXPECT_NE(result.output.find("       300  Data/shared\n"), std::string::npos);
    EXPECT_NE(result.output.find("        11  level0\n"), std::string::npos);
}

TEST(WebArchiveTool, ExtractsEveryFileIntoTheFolder)
{
    TemporaryFolder folder;
    const WebArchiveToolResult result = ExtractWebArchive(
        ArchiveOf({{"level0", "first"}, {"Data/deep/er", "second"}, {"empty", ""}}), folder.GetPath());
    ASSERT_EQ(result.exitCode, 0) << result.error;
    const std::filesystem::path root(folder.GetPath());
    EXPECT_EQ(ReadText(root / "level0"), "first");
    EXPECT_EQ(ReadText(root / "Data/deep/er"), "second");
    // ReadText would give the same empty text for a missing file, hence the look at the file
    // itself.
    EXPECT_TRUE(std::filesystem::is_regular_file(root / "empty"));
}

TEST(WebArchiveTool, RefusesHostileArchivesWithTheReasonAndWritesNothing)
{
    WebArchiveWriter badSignature;
    badSignature.SetSignature("NotKorva");
    badSignature.AddLevel(1, 0);
    const std::vector<uint8_t> whole = ArchiveOf({{"level0", std::string(2000, 'x')}});
    // The cut is made after Build, so the archive still describes the four missing bytes.
    const std::vector<uint8_t> truncated(whole.begin(), whole.begin() + long(whole.size()) - 4);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> archive;
        const char* reason;
    };
    const Case cases[] = {
        {"other signature", badSignature.Build(), "Invalid Korva Web File."},
        {"cut short", truncated, "cut short"},
        {"parent folder", ArchiveOf({{"fine", "a"}, {"../escaped", "b"}}), "outside the folder"},
        {"parent folder inside the name", ArchiveOf({{"a/../../escaped", "b"}}), "outside the folder"},
        {"absolute name", ArchiveOf({{"/tmp/escaped", "b"}}), "outside the folder"},
        {"empty name", ArchiveOf({{"", "b"}}), "outside the folder"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TemporaryFolder folder;
        const WebArchiveToolResult extracted = ExtractWebArchive(c.archive, folder.GetPath() + "/");
        EXPECT_EQ(extracted.exitCode, 1);
        EXPECT_NE(extracted.error.find(c.reason), std::string::npos) << extracted.error;
        // In the first parent-folder case "fine" precedes "../escaped", so an empty folder shows
        // that the names are checked before the first write.
        EXPECT_TRUE(IsEmptyFolder(folder.GetPath()));
    }
    EXPECT_EQ(ListWebArchive(badSignature.Build()).exitCode, 1);
    EXPECT_EQ(ListWebArchive(truncated).exitCode, 1);
}

TEST(WebArchiveTool, NeverWritesThroughALinkInTheFolder)
{
    TemporaryFolder folder;
    TemporaryFolder outside;
    std::filesystem::create_directory_symlink(outside.GetPath(), std::filesystem::path(folder.GetPath()) / "Data");
    const WebArchiveToolResult result =
        ExtractWebArchive(ArchiveOf({{"level0", "a"}, {"Data/file", "b"}}), folder.GetPath());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.error.find("link"), std::string::npos) << result.error;
    EXPECT_TRUE(IsEmptyFolder(outside.GetPath()));
    // "level0" precedes "Data/file" in the archive, so its absence shows that the link is found
    // before anything is written.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.GetPath()) / "level0"));
}
