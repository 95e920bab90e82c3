/*
 * Sets up crash reporting for the player and copies its log into the report folder when a crash
 * happens. Installation keeps the log path in a fixed global buffer and hands CopyLogOnCrash to
 * the reporter. The callback later reads the path from that buffer, so it has to be filled before
 * Install runs.
 */
#include "Player/PlayerCrashReport.h"

#include "PlatformDependent/CrashReporter/CrashReporter.h"
#include "PlatformDependent/CrashReporter/CrashText.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace
{
// Copied when the reporter is made: the callback cannot build strings.
char g_LogPath[4096] = "";
} // namespace

bool CopyLogOnCrash(const char* reportFolder)
{
    if (g_LogPath[0] == '\0')
        return false;
    char storage[4352];
    CrashTextBuffer target(storage, sizeof(storage));
    target.Text(reportFolder).Text("output_log.txt");
    // An overflowed text would not name the intended file, so nothing is copied.
    if (target.HasOverflowed())
        return false;
    const int from = open(g_LogPath, O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    const int to = open(target.GetText(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool copied = to >= 0;
    char buffer[4096];
    ssize_t got = 0;
    while (copied && (got = read(from, buffer, sizeof(buffer))) > 0)
        copied = WriteAllToFile(to, buffer, static_cast<size_t>(got));
    close(from);
    if (to >= 0)
        close(to);
    // read answers 0 at the end of the log and -1 on an error, so a copy cut short by a failed
    // read or write counts as false.
    return copied && got == 0;
}

void InstallPlayerCrashReporter(std::string_view applicationFolder, std::string_view logPath, bool silentCrashes)
{
    // Made once and kept to the end of the process: a crash may come at any
    // moment, also during the exit.
    static CrashReporter* s_Reporter = nullptr;
    if (s_Reporter != nullptr)
        return;
    s_Reporter = new CrashReporter("Korva Player", KORVA_PLAYER_VERSION, applicationFolder);
    // The longest path kept is 4095 bytes, which leaves one for the terminator; a longer one
    // leaves the buffer empty, and CopyLogOnCrash then answers false.
    if (logPath.size() < sizeof(g_LogPath))
    {
        logPath.copy(g_LogPath, logPath.size());
        g_LogPath[logPath.size()] = '\0';
    }
    s_Reporter->SetCrashCallback(&CopyLogOnCrash, silentCrashes);
    s_Reporter->SetMessageBoxProgram(AppendPathName(applicationFolder, "korva-crash-box"));
    s_Reporter->Install();
    if (!logPath.empty())
        s_Reporter->AddFile(logPath, "Output log file");
}
