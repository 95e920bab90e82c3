/*
 * Prints a readable dump of one serialized file. The arguments give a path and an optional switch
 * for long arrays, the class registry is filled so that the object table can show class names, and
 * only then is the file opened and dumped. The dump is collected in a string and written to stdout
 * in one go, while usage and refusals go to stderr.
 */
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/CommandLine/ToolCommandLine.h"
#include "Tools/serdump/SerializedFileDump.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr char kUsage[] = "usage: serdump [--all] <serialized file>\n"
                          "Prints the header, type trees, object table, external references and\n"
                          "every object's fields by its stored type tree.\n"
                          "  --all  show every element of long arrays\n";

void PrintUsage()
{
    std::fputs(kUsage, stderr);
}
} // namespace

// Exit codes: 0 dumped, 1 the file was refused or an object could not be
// followed, 2 bad arguments.
int main(int argc, char** argv)
{
    if (const std::optional<int> exitCode = CheckToolCommandLine(argc, argv, "serdump", kUsage, {"--all"}))
        return *exitCode;
    SerializedFileDumpOptions options;
    std::string path;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--all")
            options.maximumShownElements = 0x7fffffff;
        else if (path.empty() && !argument.empty() && argument[0] != '-')
            path = argument;
        else
        {
            // Reached by an unknown option, an empty argument or a second path: in "serdump a b",
            // "a" is taken as the path and "b" ends here. A file whose name starts with "-" has to
            // be given as "./-name".
            PrintUsage();
            return 2;
        }
    }
    if (path.empty())
    {
        PrintUsage();
        return 2;
    }

    // Class names for the object table.
    GetClassRegistry().RegisterAllClasses();
    SerializedFile file;
    if (!file.OpenForRead(path, kSerializedFileBlockSize, 16, true, 0))
    {
        const std::string& detail = file.GetRefusalDetail();
        // The second ": " is printed only when there is a detail to follow it.
        std::fprintf(stderr, "serdump: %s: refused: %s%s%s\n", path.c_str(),
                     GetSerializedFileRefusalText(file.GetRefusal()), detail.empty() ? "" : ": ", detail.c_str());
        return 1;
    }
    std::string text;
    // An incomplete dump is still printed, so the text up to the trouble can be read; only the
    // exit code tells the two cases apart here.
    const bool complete = DumpSerializedFile(file, path, options, text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return complete ? 0 : 1;
}
