// A program that installs the crash reporter and then dies the way its first
// argument says, for the tests to look at what the report holds.
//
//   CrashingProgram <how> <report base folder> <log file> <silent|boxed> <box program>
//
// <how>: "null-write", "abort", "divide", "fault-in-callback". Started as
// "CrashingProgram Oops! <message>" it stands in for the box program: it
// prints both to standard error and ends.

#include "PlatformDependent/CrashReporter/CrashReporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
const char* g_LogPath = "";

// Copies the log into the report folder, as the player does.
bool CopyLog(const char* reportFolder)
{
    char target[4096];
    std::snprintf(target, sizeof(target), "%soutput_log.txt", reportFolder);
    const int from = open(g_LogPath, O_RDONLY | O_CLOEXEC);
    const int to = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char buffer[4096];
    ssize_t got = 0;
    while (from >= 0 && to >= 0 && (got = read(from, buffer, sizeof(buffer))) > 0)
    {
        if (write(to, buffer, static_cast<size_t>(got)) != got)
            break;
    }
    if (from >= 0)
        close(from);
    if (to >= 0)
        close(to);
    return true;
}

// Kept out of line and unchecked by the sanitizers: the fault itself is the
// point, and its name must show in the report.
__attribute__((noinline, no_sanitize_address, no_sanitize("undefined"))) void CrashByWritingThroughNull()
{
    volatile int* volatile nowhere = nullptr;
    *nowhere = 42;
}

__attribute__((noinline, no_sanitize("undefined"))) int CrashByDividingByZero(int divisor)
{
    volatile int kept = divisor;
    return 100 / kept;
}

bool FaultInCallback(const char* reportFolder)
{
    CopyLog(reportFolder);
    CrashByWritingThroughNull();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "Oops!") == 0)
    {
        std::fprintf(stderr, "box: %s\n%s\n", argv[1], argv[2]);
        return 0;
    }
    if (argc != 6)
        return 2;
    const char* how = argv[1];
    g_LogPath = argv[3];
    const bool silent = std::strcmp(argv[4], "silent") == 0;

    static CrashReporter reporter("Crash Test", "1.2.3", argv[2]);
    const bool faultInCallback = std::strcmp(how, "fault-in-callback") == 0;
    reporter.SetCrashCallback(faultInCallback ? &FaultInCallback : &CopyLog, silent);
    reporter.SetMessageBoxProgram(argv[5]);
    reporter.Install();
    reporter.AddFile(g_LogPath, "Output log file");

    if (std::strcmp(how, "null-write") == 0 || faultInCallback)
        CrashByWritingThroughNull();
    else if (std::strcmp(how, "abort") == 0)
        std::abort();
    else if (std::strcmp(how, "divide") == 0)
        return CrashByDividingByZero(0);
    return 3;
}
