/*
 * Passes an address to xdg-open once it has passed the checks. OpenURL tests length, first
 * character and scheme through IsAllowed, then gives a two-element argument vector to g_Launcher,
 * which is SpawnDetached unless SetURLProgramLauncher put another in its place. A refusal is
 * logged by OpenURL, a failed start by SpawnDetached, and both come back as false.
 */
#include "PlatformDependent/OpenURL/OpenURL.h"

#include "Runtime/Utilities/LogAssert.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace
{
// Room for the address and its terminator in the system's wide text.
constexpr size_t kMaxURLUnits = 400;

constexpr std::string_view kAllowedSchemes[] = {"http:", "https:", "mailto:"};

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // Only the text is folded, so a prefix must be given in lower case to match.
        if (c != prefix[i])
            return false;
    }
    return true;
}

// UTF-16 units of UTF-8 text: one per character, two above U+FFFF.
size_t UTF16Length(std::string_view text)
{
    size_t units = 0;
    for (unsigned char byte : text)
    {
        // Continuation bytes add nothing: "é" (C3 A9) counts one unit, through its lead byte.
        if ((byte & 0xC0) == 0x80)
            continue;
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

bool IsAllowed(std::string_view url)
{
    if (url.empty() || url.front() == '-' || UTF16Length(url) >= kMaxURLUnits)
        return false;
    for (std::string_view scheme : kAllowedSchemes)
    {
        if (StartsWithIgnoringCase(url, scheme))
            return true;
    }
    return false;
}

bool SpawnDetached(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawnp needs the closing null. The pointers borrow from the caller's strings, which
    // outlive the call.
    argv.push_back(nullptr);
    pid_t child = 0;
    const int result = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (result != 0)
    {
        PrintToConsole("OpenURL failed with error %i\n", result);
        return false;
    }
    // Reaped beside the game, which never waits for the browser.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
}

ProgramLauncher g_Launcher = &SpawnDetached;
} // namespace

bool OpenURL(std::string_view url)
{
    if (!IsAllowed(url))
    {
        PrintToConsole("OpenURL refused an address that is not http, https or mailto\n");
        return false;
    }
    return g_Launcher({"xdg-open", std::string(url)});
}

void SetURLProgramLauncher(ProgramLauncher launcher)
{
    g_Launcher = launcher != nullptr ? launcher : &SpawnDetached;
}
