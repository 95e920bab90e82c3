/*
 * Parses one shader file and writes its dump to standard output, turning the result into an exit
 * code.
 */
#include "Runtime/Shaders/IntShader.h"
#include "Tools/CommandLine/ToolCommandLine.h"
#include "Tools/shaderdump/ShaderDump.h"
#include "Tools/shaderdump/ShaderDumpDevice.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
constexpr char kUsage[] = "usage: shaderdump <shader text file>\n"
                          "Parses the shader text and prints its sub-shaders, passes, state,\n"
                          "texture stages, tags, bindings and program sets, or its error lines.\n";
} // namespace

// Exit codes: 0 the shader parsed, 1 it did not (the error lines say why),
// 2 bad arguments or an unreadable file.
int main(int argc, char** argv)
{
    if (const std::optional<int> exitCode = CheckToolCommandLine(argc, argv, "shaderdump", kUsage))
        return *exitCode;
    if (argc != 2)
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file)
    {
        std::fprintf(stderr, "shaderdump: cannot read %s\n", argv[1]);
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();

    // The device must exist before parsing, since the capabilities and program factory it installs
    // are in force until it is destroyed at the end of main.
    ShaderDumpDevice device;
    InitializeMirolex();
    const std::string dump = ParseAndDumpShader(text.str());
    CleanupMirolex();
    std::fwrite(dump.data(), 1, dump.size(), stdout);
    // Failure is reported in the text alone, so the marker line from ParseAndDumpShader decides
    // the exit code.
    return dump.find("no shader\n") == std::string::npos ? 0 : 1;
}
