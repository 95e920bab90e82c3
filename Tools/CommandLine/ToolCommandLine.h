#pragma once

// The command-line rules every tool of the tree shares, checked before a tool
// reads its own arguments: "-h" and "--help" print the usage on standard
// output and end the tool with 0; an option the tool does not take (an
// argument starting with "-", other than "-" alone) prints the usage on
// standard error and ends it with 2, so a mistyped option never reaches the
// tool as a file name. Usages name the tool, never the path it was started
// from.

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string_view>

// Returns the exit code the tool ends with, or nothing when it goes on.
// `tool` is the tool's name for the error line; `options` lists the options
// the tool takes.
inline std::optional<int> CheckToolCommandLine(int argc, char** argv, const char* tool, const char* usage,
                                               std::initializer_list<std::string_view> options = {})
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help")
        {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument = argv[i];
        if (argument.size() < 2 || argument[0] != '-')
            continue;
        bool known = false;
        for (const std::string_view option : options)
            known = known || option == argument;
        if (!known)
        {
            std::fprintf(stderr, "%s: unknown option %.*s\n", tool, static_cast<int>(argument.size()), argument.data());
            std::fputs(usage, stderr);
            return 2;
        }
    }
    return std::nullopt;
}
