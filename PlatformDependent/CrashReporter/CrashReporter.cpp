/*
 * Turns a fatal signal into a report folder and then lets the process die of that signal. The
 * constructor prepares the paths and texts, Install saves the earlier handlers and puts OnSignal
 * in their place, and OnSignal goes through ProcessException to WriteReport. A written report is
 * followed by the signal's default action; a declined one goes to the saved handler through
 * PassOn. Callback, extra files and box program must be set before a crash, since WriteReport only
 * reads them. g_ReportingThread admits one thread at a time, and that is what lets the report use
 * static buffers.
 */
#include "PlatformDependent/CrashReporter/CrashReporter.h"

#include "PlatformDependent/CrashReporter/CrashDump.h"
#include "PlatformDependent/CrashReporter/CrashErrorLog.h"
#include "PlatformDependent/CrashReporter/CrashMemory.h"
#include "PlatformDependent/CrashReporter/CrashText.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace
{
// The position in this list is also the index into m_Handles and m_Previous, so its length must
// match kSignalCount.
constexpr int kHandledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr const char* kSection = "KorvaCrashHandler";

// Compared as whole file names: "Flash9.ocx" does not cover "Flash9b.ocx", so each variant needs
// its own entry.
constexpr const char* kExcludedModules[] = {
    "iexplore.exe",
    "firefox.exe",
    "Flash9.ocx",
    "ntdll.dll",
    "Explorer.EXE",
    "QuickTimeH264.qtx",
    "wmnetmgr.dll",
    "RPCRT4.dll",
    "mshtml.dll",
    "ieframe.dll",
    "dirapi.dll",
    "mswsock.dll",
    "ole32.dll",
    "Download.dll",
    "WebHelper.dll",
    "AcroIEHelper.dll",
    "Shockwave 3d Asset.x32",
    "Flash9b.ocx",
    "Flash9c.ocx",
    "Flash9d.ocx",
    "Flash9e.ocx",
    "Flash9f.ocx",
    "Flash9g.ocx",
};

// Big enough for the report's own work (its large records are static).
constexpr size_t kAlternateStackSize = 256 * 1024;
// Static, so it exists before any crash. After a stack overflow the ordinary stack has no room
// left for a handler, and this one still does.
alignas(16) char g_AlternateStack[kAlternateStackSize];

// The reporter whose handlers are in place, read by OnSignal; g_Reporter below is the one made
// last, installed or not.
std::atomic<CrashReporter*> g_Installed{nullptr};
CrashReporter* g_Reporter = nullptr;
// The thread writing a report; 0 when none is. Stays set after a written
// report: the process is ending and no second report may start.
std::atomic<long> g_ReportingThread{0};

// Report index lines are converted here; one report at a time.
unsigned char g_IniLine[16384];

// Answers -1 for a signal outside the list, which callers must check before indexing.
int SignalIndex(int signalNumber)
{
    for (int i = 0; i < static_cast<int>(sizeof(kHandledSignals) / sizeof(kHandledSignals[0])); ++i)
    {
        if (kHandledSignals[i] == signalNumber)
            return i;
    }
    return -1;
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
    {
        if (LowerAscii(*a) != LowerAscii(*b))
            return false;
    }
    // One of the strings has ended here, and they are equal only if both have: "ole32" against
    // "ole32.dll" compares the terminator with '.' and fails.
    return *a == *b;
}

// Reads the kernel's own record of who traces this process. If it cannot be read the answer is no,
// so a report is still written.
bool IsDebuggerAttached()
{
    const int descriptor = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    char text[4096];
    const ssize_t got = read(descriptor, text, sizeof(text) - 1);
    close(descriptor);
    if (got <= 0)
        return false;
    text[got] = '\0';
    const char* tracer = std::strstr(text, "TracerPid:");
    if (tracer == nullptr)
        return false;
    tracer += std::strlen("TracerPid:");
    while (*tracer == ' ' || *tracer == '\t')
        ++tracer;
    // The first digit decides, as process numbers have no leading zeros: "0" means no tracer,
    // "412" means one is attached.
    return *tracer != '0';
}

// Ends the process with the signal's own exit status. The default action is set before the signal
// is unblocked; the other way round, a pending one would enter the old handler again. Inside a
// handler the signal is blocked, so without the unblocking raise would only leave it pending.
void RaiseWithDefaultAction(int signalNumber)
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signalNumber);
}

// The report index: UTF-16 lines appended as the report is written, so a
// report cut short still has an index of what it holds.
class ReportIndex
{
public:
    explicit ReportIndex(const char* path)
        : m_Descriptor(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644))
    {
        // The byte order mark for little-endian UTF-16, matching how Line converts its text.
        static constexpr unsigned char kByteOrderMark[] = {0xFF, 0xFE};
        if (m_Descriptor >= 0)
            WriteAllToFile(m_Descriptor, kByteOrderMark, sizeof(kByteOrderMark));
        Line("[", kSection, "]");
    }
    ~ReportIndex()
    {
        if (m_Descriptor >= 0)
            close(m_Descriptor);
    }
    ReportIndex(const ReportIndex&) = delete;
    ReportIndex& operator=(const ReportIndex&) = delete;

    void Key(const char* key, std::string_view value) { Line(key, "=", value); }
    // Builds the key in a local buffer, without allocating: prefix "File" and number 1 give
    // "File01".
    void NumberedKey(const char* prefix, int number, std::string_view value)
    {
        char storage[32];
        CrashTextBuffer key(storage, sizeof(storage));
        key.Text(prefix).Decimal(number, 2);
        Key(key.GetText(), value);
    }

private:
    void Line(std::string_view a, std::string_view b, std::string_view c)
    {
        // With an index that could not be opened every line is dropped quietly, and the rest of
        // the report goes on.
        if (m_Descriptor < 0)
            return;
        size_t fill = 0;
        // Each piece is converted right behind the one before, with only the remaining room
        // offered, so the whole line goes out in one call.
        for (std::string_view piece : {a, b, c, std::string_view("\r\n")})
            fill += ConvertUTF8ToUTF16LE(piece, g_IniLine + fill, sizeof(g_IniLine) - fill);
        WriteAllToFile(m_Descriptor, g_IniLine, fill);
    }

    int m_Descriptor;
};

// A new process that runs the box program; the report does not wait for
// it. The raw system call skips the C library's fork handlers, which may not
// run in a signal handler.
void StartProgram(const char* const* arguments)
{
    const long child = syscall(SYS_clone, SIGCHLD, nullptr, nullptr, nullptr, nullptr);
    // Nonzero is either the parent, which holds the child's number, or a failed call; both return
    // to the report. Only the child goes on below.
    if (child != 0)
        return;
    sigset_t none;
    sigemptyset(&none);
    // A signal mask survives execve, so without this the box program would start with the crash
    // signals blocked.
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    execve(arguments[0], const_cast<char* const*>(arguments), environ);
    // Reached only when execve fails. The child must end here, or it would return into the crash
    // handler as a second copy of the dying process.
    _exit(127);
}

// Also hands back the offset from UTC in seconds, so WriteReport can get local time by adding it
// (7200 moves the clock two hours on) instead of calling localtime_r, which is not allowed in a
// signal handler.
std::string LocalTimeText(time_t now, long& utcOffset)
{
    struct tm local = {};
    localtime_r(&now, &local);
    utcOffset = local.tm_gmtoff;
    char storage[32];
    CrashTextBuffer text(storage, sizeof(storage));
    AppendReportTime(text, CrashReportTimeFromSeconds(static_cast<int64_t>(now) + utcOffset));
    return text.GetText();
}

std::string ReadExecutablePath()
{
    char path[4097];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    // readlink adds no terminator, so the string is built from the returned length.
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string("Unknown");
}

// A user without an account entry, or one whose entry does not fit the buffer, is reported as
// "Unknown".
std::string ReadUserName()
{
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr)
        return found->pw_name;
    return "Unknown";
}
} // namespace

// Builds every path and text a report needs, because strings may not be allocated during a crash.
// Nothing is created on disk yet; the folder appears only when a report is written.
CrashReporter::CrashReporter(std::string_view applicationName, std::string_view information, std::string_view folder)
    : m_ApplicationName(applicationName)
    , m_Information(information)
    , m_ExecutablePath(ReadExecutablePath())
    , m_UserName(ReadUserName())
    , m_BoxTitle("Oops!")
{
    m_FolderName = "Crash_" + LocalTimeText(time(nullptr), m_UtcOffset);
    std::string base(folder);
    // An empty folder stays empty, which makes the report path relative to the working directory;
    // otherwise "/games" and "/games/" give the same result.
    if (!base.empty() && base.back() != '/')
        base += '/';
    m_ReportFolder = base + m_FolderName + "/";
    m_IniPath = m_ReportFolder + "report.ini";
    m_ErrorLogPath = m_ReportFolder + "error.log";
    m_DumpPath = m_ReportFolder + "crash.dmp";
    m_ErrorLogEntry = m_ErrorLogPath + "|Error log";
    m_DumpEntry = m_DumpPath + "|Error dump";
    m_BoxMessage = "The game crashed.\nThe crash report folder named \"" + m_FolderName +
                   "\" next to game executable.\nIt would be great if you'd send it to the developer of the game!";
    g_Reporter = this;
}

// Handlers go first, so no later signal reaches this object through them. g_Reporter is cleared
// only if a newer reporter has not taken its place.
CrashReporter::~CrashReporter()
{
    Uninstall();
    if (g_Reporter == this)
        g_Reporter = nullptr;
}

void CrashReporter::SetCrashCallback(CrashCallback callback, bool silent)
{
    m_Callback = callback;
    m_Silent = silent;
}

// Joins the index entry now, so the handler only has to write it. The file is listed by its path;
// it is neither opened nor copied here.
void CrashReporter::AddFile(std::string_view path, std::string_view description)
{
    m_FileEntries.push_back(std::string(path) + "|" + std::string(description));
}

void CrashReporter::SetMessageBoxProgram(std::string_view path)
{
    m_BoxProgram = path;
}

bool CrashReporter::Install(Signals signals)
{
    // Done before any handler can run, so the stack copy in a report knows where to stop.
    NoteEnvironmentStart();
    stack_t alternate = {};
    alternate.ss_sp = g_AlternateStack;
    alternate.ss_size = sizeof(g_AlternateStack);
    // An alternate stack belongs to the calling thread alone; on a thread without one the handler
    // runs on that thread's ordinary stack.
    sigaltstack(&alternate, nullptr);

    struct sigaction action = {};
    action.sa_sigaction = &CrashReporter::OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // No other crash signal interrupts a report on this thread.
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kHandledSignals)
        sigaddset(&action.sa_mask, signalNumber);

    for (int i = 0; i < kSignalCount; ++i)
    {
        const bool wanted = signals == Signals::kAll || kHandledSignals[i] == SIGABRT;
        // Skipping signals already handled matters on a second call: sigaction would save OnSignal
        // itself as the previous handler, and PassOn would then call it without end. After
        // kAbortOnly, a call with kAll adds just the other four.
        if (!wanted || m_Handles[i])
            continue;
        sigaction(kHandledSignals[i], &action, &m_Previous[i]);
        m_Handles[i] = true;
    }
    m_Installed = true;
    g_Installed.store(this);
    return true;
}

// Restores only the signals this object took over; calling it again does nothing.
void CrashReporter::Uninstall()
{
    if (!m_Installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
    {
        if (m_Handles[i])
            sigaction(kHandledSignals[i], &m_Previous[i], nullptr);
        m_Handles[i] = false;
    }
    m_Installed = false;
    CrashReporter* self = this;
    // Clears the pointer only while it still names this reporter, so another one installed since
    // keeps receiving its signals.
    g_Installed.compare_exchange_strong(self, nullptr);
}

// Runs on the faulting thread. True from ProcessException means the report is written and the
// process should end; false hands the fault to whoever handled it before.
void CrashReporter::OnSignal(int signalNumber, siginfo_t* info, void* context)
{
    const int savedError = errno;
    CrashReporter* reporter = g_Installed.load();
    const CrashFault fault{signalNumber, info, context};
    if (reporter != nullptr && reporter->ProcessException(fault))
    {
        RaiseWithDefaultAction(signalNumber);
        return;
    }
    if (reporter != nullptr)
        reporter->PassOn(signalNumber, info, context);
    else
        RaiseWithDefaultAction(signalNumber);
    // If the earlier handler returns, the interrupted code resumes and must find errno as it left
    // it.
    errno = savedError;
}

void CrashReporter::PassOn(int signalNumber, siginfo_t* info, void* context) const
{
    const int index = SignalIndex(signalNumber);
    // Index 0 merely gives the reference something valid to bind to; both uses below also test the
    // index.
    const struct sigaction& previous = m_Previous[index >= 0 ? index : 0];
    // SA_SIGINFO tells which of the two handler forms was stored, and they take different
    // arguments.
    if (index >= 0 && (previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr)
    {
        previous.sa_sigaction(signalNumber, info, context);
        return;
    }
    // SIG_DFL and SIG_IGN are marker values, not functions that can be called; both end in the
    // default action below.
    if (index >= 0 && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
    {
        previous.sa_handler(signalNumber);
        return;
    }
    RaiseWithDefaultAction(signalNumber);
}

// The debugger is checked first, so under one not even the report folder is made.
bool CrashReporter::ProcessException(const CrashFault& fault)
{
    return !IsDebuggerAttached() && WriteReport(fault);
}

bool CrashReporter::WriteReport(const CrashFault& fault)
{
    const long thread = syscall(SYS_gettid);
    for (;;)
    {
        // Reset every round, because a failed exchange overwrites it with the number of the thread
        // that holds the report.
        long expected = 0;
        if (g_ReportingThread.compare_exchange_strong(expected, thread))
            break;
        // This thread already owns the report, so the fault came from the reporting itself or
        // after it; waiting would never end.
        if (expected == thread)
            return false;
        // Another thread is writing a report and then ends the process.
        const struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }

    const CrashFaultDetails details = GetCrashFaultDetails(fault);
    // Static to keep its path of over 4 KB off the signal stack; only the thread that owns the
    // report touches it.
    static MappedModule s_Module;
    const bool moduleKnown = FindModuleOfAddress(details.instructionAddress, s_Module);
    // An instruction address in no known module does not stop the report; the error log is then
    // given a null module.
    if (moduleKnown && IsExcludedCrashModule(GetFileNameOfPath(s_Module.path)))
    {
        // Gives up the claim, so a thread waiting in the loop above can report its own fault.
        g_ReportingThread.store(0);
        return false;
    }

    // The result is not needed: if the folder is neither there nor creatable, opening the error
    // log fails below and the report is abandoned.
    mkdir(m_ReportFolder.c_str(), 0755);

    ReportIndex index(m_IniPath.c_str());
    index.Key("AppName", m_ApplicationName);
    index.Key("Info", m_Information);
    index.Key("FilesPath", m_ReportFolder);

    const int errorLog = open(m_ErrorLogPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (errorLog < 0)
    {
        // The index goes before the folder, as rmdir removes only an empty directory.
        unlink(m_IniPath.c_str());
        rmdir(m_ReportFolder.c_str());
        g_ReportingThread.store(0);
        return false;
    }
    // Counts only files that are listed, so the numbers have no gap: the first added file is
    // "File03" with a dump and "File02" without.
    int fileNumber = 1;
    index.NumberedKey("File", fileNumber++, m_ErrorLogEntry);

    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    char timeStorage[32];
    CrashTextBuffer timeText(timeStorage, sizeof(timeStorage));
    AppendReportTime(timeText, CrashReportTimeFromSeconds(static_cast<int64_t>(now.tv_sec) + m_UtcOffset));

    CrashErrorLogTexts texts;
    texts.applicationName = m_ApplicationName.c_str();
    texts.information = m_Information.c_str();
    texts.time = timeText.GetText();
    texts.executablePath = m_ExecutablePath.c_str();
    texts.userName = m_UserName.c_str();
    texts.utcOffset = m_UtcOffset;
    WriteCrashErrorLog(errorLog, fault, moduleKnown ? &s_Module : nullptr, texts);
    close(errorLog);
    index.Key("Time", timeText.GetText());

    const int dump = open(m_DumpPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (dump >= 0)
    {
        const bool written = WriteCrashDump(dump, fault);
        close(dump);
        if (written)
            index.NumberedKey("File", fileNumber++, m_DumpEntry);
        else
            unlink(m_DumpPath.c_str());
    }
    for (const std::string& entry : m_FileEntries)
        index.NumberedKey("File", fileNumber++, entry);

    // Last, so a callback that faults costs only its own work.
    if (m_Callback != nullptr)
        m_Callback(m_ReportFolder.c_str());

    if (!m_Silent)
        ShowMessageBox();
    // The claim is kept on purpose, so other threads that fault now wait in the loop until the
    // process ends.
    return true;
}

void CrashReporter::ShowMessageBox() const
{
    if (m_BoxProgram.empty())
        return;
    // execve needs the null at the end to find the last argument. The pointers refer to strings
    // made before the crash.
    const char* arguments[] = {m_BoxProgram.c_str(), m_BoxTitle.c_str(), m_BoxMessage.c_str(), nullptr};
    StartProgram(arguments);
}

CrashReporter* GetCrashReporter()
{
    return g_Reporter;
}

// Expects a bare file name; WriteReport strips the directory first, as a full path would match no
// entry.
bool IsExcludedCrashModule(const char* moduleFileName)
{
    for (const char* excluded : kExcludedModules)
    {
        if (EqualIgnoringCase(moduleFileName, excluded))
            return true;
    }
    return false;
}

// Goes straight to the descriptor instead of through a C library stream, whose lock the
// interrupted code may hold. The text is passed as given, so the caller supplies any line end.
void WriteCrashConsoleText(const char* text)
{
    WriteAllToFile(STDOUT_FILENO, text, std::strlen(text));
}
