/*
 * Runs one of two commands on an archive file: listing its contents or unpacking it into a folder.
 * The arguments are checked before the file is opened, the file is read whole into memory, and the
 * chosen command returns its text, exit code and reason in one result. The text goes to stdout and
 * a refusal to stderr.
 */
#include "Tools/CommandLine/ToolCommandLine.h"
#include "Tools/WebArchive/WebArchiveTool.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
constexpr char kUsage[] = "usage: korva-webarchive list <archive>\n"
                          "       korva-webarchive extract <archive> <folder>\n"
                          "list prints the header, the level marks and every contained file's name and\n"
                          "size; extract writes the contained files into the folder (never outside it).\n";
} // namespace

// Exit codes: 0 done, 1 the archive was refused or a file could not be
// written, 2 bad arguments or an unreadable archive file.
int main(int argc, char** argv)
{
    if (const std::optional<int> exitCode = CheckToolCommandLine(argc, argv, "korva-webarchive", kUsage))
        return *exitCode;
    const std::string command = argc > 1 ? argv[1] : "";
    // The exact count for each command is what makes argv[2], and argv[3] for extract, valid to
    // read below.
    if (!((command == "list" && argc == 3) || (command == "extract" && argc == 4)))
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string path = argv[2];
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        std::fprintf(stderr, "korva-webarchive: cannot read %s\n", path.c_str());
        return 2;
    }
    const std::vector<uint8_t> archive((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const WebArchiveToolResult result =
        command == "list" ? ListWebArchive(archive) : ExtractWebArchive(archive, argv[3]);
    // Printed even after a failure, since an extraction that stops midway has already listed the
    // files it wrote.
    std::fwrite(result.output.data(), 1, result.output.size(), stdout);
    if (result.exitCode != 0)
        std::fprintf(stderr, "korva-webarchive: %s: refused: %s\n", path.c_str(), result.error.c_str());
    return result.exitCode;
}
