/*
 * Brings the scripting runtime up and down around one process-wide library object and the shared
 * function table. Loading runs in a fixed order, since each step needs the one before: open the
 * library, bind the table, redirect the output, then call start with the folders and the command
 * line. Unloading runs the other way and ends the output while its entry point is still bound.
 */
#include "PlatformDependent/RuntimeLibraries/LoadMono.h"

#include "PlatformDependent/PlatformErrors/PlatformErrors.h"
#include "PlatformDependent/RuntimeLibraries/DynamicLibrary.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Arguments longer than this many bytes reach the runtime as empty strings.
constexpr size_t kMaxArgumentBytes = 998;

DynamicLibrary& GetMonoLibrary()
{
    static DynamicLibrary library;
    return library;
}

void ReportMissingMonoFunction(const char* name)
{
    ReportPlatformError("mono: function %s not found", name);
}

// The process command line, one entry per argument.
std::vector<std::string> ReadProcessArguments()
{
    // If the file cannot be read the text stays empty, and the runtime gets an argument count of
    // 0.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    // Each argument ends in a zero byte: "game\0-x\0" is 8 bytes, giving "game" (start moves to 5)
    // and "-x" (start moves to 8, which ends the loop).
    while (start < text.size())
    {
        size_t end = text.find('\0', start);
        if (end == std::string::npos)
            end = text.size();
        std::string argument = text.substr(start, end - start);
        // The entry is emptied, not dropped, so later arguments keep their positions.
        if (argument.size() > kMaxArgumentBytes)
            argument.clear();
        arguments.push_back(std::move(argument));
        start = end + 1;
    }
    return arguments;
}

void CloseMonoLibrary()
{
    // The slots point into the library, so they are emptied before it closes.
    ClearFunctionTable(GetMonoFunctionTable());
    GetMonoLibrary().Close();
}
} // namespace

bool LoadMono(std::string_view firstBaseFolder, std::string_view secondBaseFolder, std::string_view libraryPath,
              std::string_view logPath, ScriptingRuntimeStart start)
{
    DynamicLibrary& library = GetMonoLibrary();
    if (!library.Open(libraryPath))
    {
        ReportPlatformError("mono: failed to load dll");
        PrintToConsole("%s\n", library.GetError().c_str());
        return false;
    }
    if (!BindFunctionTable(GetMonoFunctionTable(), library, &ReportMissingMonoFunction))
    {
        library.Close();
        return false;
    }

    const std::string firstFolder = AppendPathName(AppendPathName(firstBaseFolder, "Data"), "lib");
    const std::string secondFolder = AppendPathName(AppendPathName(secondBaseFolder, "Data"), "lib");

    // A string_view need not end in a zero byte, so the path is copied to get a C string.
    const std::string log(logPath);
    MonoAPI::korva_mono_redirect_output(log.c_str(), log.c_str());

    std::vector<std::string> arguments = ReadProcessArguments();
    std::vector<char*> argumentVector;
    argumentVector.reserve(arguments.size() + 1);
    // These pointers lead into the strings of arguments, which must not change or go away until
    // start returns.
    for (std::string& argument : arguments)
        argumentVector.push_back(argument.data());
    // The closing null is not part of the count passed to start.
    argumentVector.push_back(nullptr);

    const bool started = start(firstFolder, secondFolder, static_cast<int>(arguments.size()), argumentVector.data());
    if (!started)
    {
        ReportPlatformError("mono: initialization failed");
        CloseMonoLibrary();
        return false;
    }
    return true;
}

void UnloadMono()
{
    // The pointer is null before a load and after an unload, which makes a repeated call harmless.
    if (MonoAPI::korva_mono_close_output != nullptr)
        MonoAPI::korva_mono_close_output();
    CloseMonoLibrary();
}

bool IsMonoLoaded()
{
    return GetMonoLibrary().IsOpen();
}
