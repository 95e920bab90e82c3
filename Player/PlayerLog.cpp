/*
 * Points standard output and standard error at a fresh log file by replacing descriptors 1 and 2,
 * after keeping a duplicate of the original standard error. Code that writes to those descriptors
 * directly therefore lands in the log too.
 */
#include "Player/PlayerLog.h"

#include "Runtime/Utilities/PathNameUtility.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
int g_StartupStandardError = STDERR_FILENO;
} // namespace

std::string OpenPlayerLog(std::string_view dataFolder)
{
    const std::string path = AppendPathName(dataFolder, "output_log.txt");
    std::fflush(stdout);
    std::fflush(stderr);
    if (g_StartupStandardError == STDERR_FILENO)
    {
        // Descriptor 2 is replaced further down, so a duplicate numbered 3 or higher is kept
        // first. The test above stops a second call from putting the log in its place.
        const int kept = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (kept >= 0)
            g_StartupStandardError = kept;
    }

    // Unlinking instead of truncating lets a reader that still has the old log open keep its
    // contents.
    unlink(path.c_str());
    const int log = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0)
    {
        std::fprintf(stderr, "Cannot write the player log %s (%s); logging to standard error\n", path.c_str(),
                     std::strerror(errno));
        dup2(STDERR_FILENO, STDOUT_FILENO);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        return std::string();
    }
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    close(log);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    return path;
}

int GetStartupStandardError()
{
    return g_StartupStandardError;
}
