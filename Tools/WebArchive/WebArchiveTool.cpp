/*
 * Turns the bytes of an archive into a listing or into files on disk. Both commands first pass the
 * bytes through one shared reading step, which yields a reader only when the archive is complete
 * and has a decompressor, so neither checks for that again. Extraction then walks the file table
 * twice, first to check the names and then to write. Failures come back as an exit code and a
 * reason in the result instead of being printed here.
 */
#include "Tools/WebArchive/WebArchiveTool.h"

#include "Runtime/Streaming/WebStreamDecompressor.h"
#include "Runtime/Streaming/WebStreamReader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace
{
// Feeds the whole archive as one finished download. Null, with the reason,
// when the reader refuses it or it ends before its last level.
WebStreamHandle ReadWholeArchive(const std::vector<uint8_t>& archive, std::string& reason)
{
    WebStreamHandle reader(new WebStreamReader());
    // The reader reports its refusal through the log; the tool says it once.
    const ConsoleWriter previous = SetConsoleWriter([](const char*, size_t) {});
    reader->FeedData(archive.data(), int64_t(archive.size()), true);
    // Put back before any of the returns below, so that later log output is not swallowed as well.
    SetConsoleWriter(previous);
    if (reader->HasFailed())
    {
        reason = reader->GetError();
        return WebStreamHandle();
    }
    const WebStreamHeader& header = reader->GetHeader();
    if (!header.complete)
    {
        reason = "the header is cut short";
        return WebStreamHandle();
    }
    // With three levels listed and two complete, the reason reads "2 of 3 levels complete". A
    // header without levels passes this test, as 0 is not below 0, and is caught by the
    // decompressor test that follows.
    if (reader->GetLevelsComplete() < int32_t(header.levels.size()))
    {
        reason = FormatString("the archive is cut short: %d of %d levels complete", reader->GetLevelsComplete(),
                              int(header.levels.size()));
        return WebStreamHandle();
    }
    if (reader->GetDecompressor() == nullptr)
    {
        reason = "the archive lists no levels, so it holds no files";
        return WebStreamHandle();
    }
    return reader;
}

bool IsLink(const std::filesystem::path& path)
{
    std::error_code error;
    // symlink_status looks at the link itself, where status would follow it to its target. A path
    // that does not exist yet counts as no link, and the error code keeps a failed lookup from
    // throwing.
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}
} // namespace

bool IsContainedFileName(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    // The bound includes name.size() so that a trailing "/" is noticed: for "a/" the second round
    // starts at 2, finds an empty part and refuses the name. For "a/b" the parts are "a" and "b",
    // then start becomes 4 and the loop ends.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

WebArchiveToolResult ListWebArchive(const std::vector<uint8_t>& archive)
{
    WebArchiveToolResult result;
    const WebStreamHandle reader = ReadWholeArchive(archive, result.error);
    if (!reader)
    {
        result.exitCode = 1;
        return result;
    }
    const WebStreamHeader& header = reader->GetHeader();
    const WebStreamDecompressor& decompressor = *reader->GetDecompressor();
    std::string& out = result.output;
    out += FormatString("header: %u \"%s\" \"%s\" %u\n", header.firstNumber, header.firstText.c_str(),
                        header.secondText.c_str(), header.fourthNumber);
    out += FormatString("header size: %u\nlevels needed: %d\n", header.headerSize, header.levelsNeeded);
    for (size_t n = 0; n < header.levels.size(); ++n)
        out += FormatString("level %d: %d (complete at %d bytes)\n", int(n), header.levels[n].storedNumber,
                            header.levels[n].byteCount);
    out += FormatString("lzma: properties %u, dictionary %u, %d bytes decompressed\n",
                        unsigned(decompressor.GetPropertiesByte()), decompressor.GetDictionarySize(),
                        decompressor.GetUncompressedSize());
    out += FormatString("files: %d\n", int(decompressor.GetFiles().size()));
    for (const auto& [name, file] : decompressor.GetFiles())
        out += FormatString("%10d  %s\n", file.size, name.c_str());
    return result;
}

WebArchiveToolResult ExtractWebArchive(const std::vector<uint8_t>& archive, const std::string& folder)
{
    WebArchiveToolResult result;
    // Failure is assumed from the start, so the early returns only have to fill in the reason; the
    // code becomes 0 after the last file is written.
    result.exitCode = 1;
    const WebStreamHandle reader = ReadWholeArchive(archive, result.error);
    if (!reader)
        return result;
    const std::filesystem::path root(folder);
    std::error_code error;
    // The target folder must already exist; only folders below it are created.
    if (!std::filesystem::is_directory(root, error))
    {
        result.error = "no folder " + folder;
        return result;
    }

    const WebArchiveFileTable& files = reader->GetDecompressor()->GetFiles();
    // Every name is checked before the first file is written.
    for (const auto& [name, file] : files)
    {
        if (!IsContainedFileName(name))
        {
            result.error = "the file name \"" + name + "\" would lie outside the folder";
            return result;
        }
        // The path grows one part at a time, so links in the middle are found too: for "a/b.txt"
        // in "out", first "out/a" is tested, then "out/a/b.txt". The target folder itself is not
        // tested and may be a link.
        std::filesystem::path path = root;
        for (const auto& part : std::filesystem::path(name))
        {
            path /= part;
            if (IsLink(path))
            {
                result.error = "the file name \"" + name + "\" passes through the link " + path.string();
                return result;
            }
        }
    }

    for (const auto& [name, file] : files)
    {
        const std::filesystem::path path = root / name;
        // The error code is not read here: if the folder could not be made, the stream fails to
        // open and the test below reports it.
        std::filesystem::create_directories(path.parent_path(), error);
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(file.data), file.size);
        if (!stream)
        {
            result.error = "cannot write " + path.string();
            return result;
        }
        // Listed only after its write, so when a later file fails, the output names the earlier
        // ones, which stay on disk.
        result.output += FormatString("%10d  %s\n", file.size, name.c_str());
    }
    result.exitCode = 0;
    return result;
}
