#pragma once

#include "PlatformDependent/CrashReporter/CrashFault.h"

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

// The player's crash reporter. When the process dies of a fault (or an
// abort) it writes a report folder "Crash_<start time>" beside the
// executable with:
//   report.ini  an index of the report in UTF-16 with a byte-order mark: the
//               section "KorvaCrashHandler" with "AppName", "Info",
//               "FilesPath", "File01" (the error log), "Time", "File02" (the
//               dump, when written), then one "FileNN" per added file;
//   error.log   the fault, machine, registers, code bytes, stack and modules;
//   crash.dmp   the compact dump (CrashDump.h);
// and whatever the crash callback puts there (the player copies its log).
// Then, unless crashes are silent, a separate program shows the "Oops!" box
// naming the folder, and the process ends through the signal's default
// action, so its exit status still tells the signal.
//
// Everything done at the moment of the crash is safe inside a signal
// handler: texts are prepared when the reporter is made, buffers are fixed,
// memory is read without faulting, and nothing is allocated. The preference
// store and the environment never go into a report.
//
// The scripting runtime handles some faults itself (a null access in managed
// code becomes an exception): while it runs, it owns the fault signals and
// hands the faults outside managed code to ProcessException.
class CrashReporter
{
public:
    // Answers whether the callback did its work; its result is not used.
    // Runs inside the signal handler.
    using CrashCallback = bool (*)(const char* reportFolder);

    enum class Signals
    {
        // Segmentation fault, bus error, illegal instruction, arithmetic
        // fault and abort.
        kAll,
        // Only the abort, which the scripting runtime leaves alone.
        kAbortOnly,
    };

    // The report folder will be `folder`/Crash_<the local time now>/. Becomes
    // the process's reporter (GetCrashReporter). Main thread.
    CrashReporter(std::string_view applicationName, std::string_view information, std::string_view folder);
    ~CrashReporter();
    CrashReporter(const CrashReporter&) = delete;
    CrashReporter& operator=(const CrashReporter&) = delete;

    void SetCrashCallback(CrashCallback callback, bool silent);
    // Adds "FileNN=<path>|<description>" to every report.
    void AddFile(std::string_view path, std::string_view description);
    // The program that shows the box; it is started with the arguments
    // "Oops!" and the message. Without one no box is shown.
    void SetMessageBoxProgram(std::string_view path);

    // Handles the signals from now on, on an alternate stack of the calling
    // thread, keeping the handlers found to pass on the faults it does not
    // report. Installing again only adds signals. Returns true.
    bool Install(Signals signals = Signals::kAll);
    // Puts back the handlers found by Install.
    void Uninstall();
    bool IsInstalled() const { return m_Installed; }

    // The report for a fault someone else's handler received: false when a
    // debugger is attached or no report was written.
    bool ProcessException(const CrashFault& fault);
    // Writes the report; false when the fault lies in an excluded module,
    // another report is being written by this thread, or the error log
    // cannot be created (then nothing stays behind). A fault on another
    // thread while a report is being written waits for the process to end.
    bool WriteReport(const CrashFault& fault);

    const std::string& GetFolderName() const { return m_FolderName; }
    // Ends with '/'.
    const std::string& GetReportFolder() const { return m_ReportFolder; }

    // The handler of the installed reporter's signals.
    static void OnSignal(int signalNumber, siginfo_t* info, void* context);

private:
    static constexpr int kSignalCount = 5;

    void PassOn(int signalNumber, siginfo_t* info, void* context) const;
    void ShowMessageBox() const;

    std::string m_ApplicationName;
    std::string m_Information;
    std::string m_FolderName;
    std::string m_ReportFolder;
    std::string m_IniPath;
    std::string m_ErrorLogPath;
    std::string m_DumpPath;
    std::string m_ErrorLogEntry;
    std::string m_DumpEntry;
    // "<path>|<description>" of each added file.
    std::vector<std::string> m_FileEntries;
    std::string m_ExecutablePath;
    std::string m_UserName;
    long m_UtcOffset = 0;

    std::string m_BoxProgram;
    std::string m_BoxTitle;
    std::string m_BoxMessage;

    CrashCallback m_Callback = nullptr;
    bool m_Silent = false;
    bool m_Installed = false;
    bool m_Handles[kSignalCount] = {};
    struct sigaction m_Previous[kSignalCount] = {};
};

// The process's reporter; null when none was made.
CrashReporter* GetCrashReporter();

// Faults inside these modules (browsers and their plug-ins, system libraries
// of the hosts the player was embedded in) are left to the system; compared
// without regard to case.
bool IsExcludedCrashModule(const char* moduleFileName);

// Writes a line to standard output (the player log) from inside a signal
// handler.
void WriteCrashConsoleText(const char* text);
