/*
 * Starts a separate program that installs the crash reporter and dies in a chosen way, then
 * inspects what is left on disk. The crash has to happen in a child process, because the signal
 * ends whoever receives it. The fixture supplies a temporary base folder and a log file, the
 * child's exit status and standard error come back through a pipe, and small parsers read the
 * index, the dump and the plain files of the report folder. Tests that crash more than once clear
 * the earlier report first, since they count folders.
 */
#include "PlatformDependent/CrashReporter/CrashDump.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr const char* kLogText = "Player: running\nsomething happened\n";

// A file that cannot be opened gives an empty string, so a missing report file shows up as a
// failed comparison or search in the caller.
std::string ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// "2009-01-30_130506": the report time, with an even second.
bool IsReportTime(const std::string& text)
{
    const std::string pattern = "dddd-dd-dd_dddddd";
    if (text.size() != pattern.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Each 'd' in the pattern stands for one digit and every other character must match
        // itself. The cast matters because isdigit is undefined for negative char values.
        if (pattern[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != pattern[i])
            return false;
    }
    // The last digit alone decides whether the second is even: "130506" passes and "130507" does
    // not.
    return (text.back() - '0') % 2 == 0;
}

struct ChildEnd
{
    // Zero reads as a normal exit, so a pipe that could not be made fails the callers' WIFSIGNALED
    // checks instead of passing for a crash.
    int status = 0;
    std::string standardError;
};

// Runs the crashing program to its end; its standard error (and that of the
// box program it starts) is read until every writer has closed it.
ChildEnd RunCrashingProgram(const std::vector<std::string>& arguments)
{
    ChildEnd end;
    int ends[2];
    // Both ends close by themselves when the child executes the program. The copy that dup2 puts
    // on standard error does not inherit that flag, so it stays open there and in any program the
    // child starts.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return end;
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(ends[1], STDERR_FILENO);
        // execv takes pointers to mutable characters, so the child passes its own copies. The
        // pointers stay valid because the vector is not resized after they are taken.
        std::vector<std::string> copies(arguments);
        std::vector<char*> argv{const_cast<char*>(KORVA_CRASHING_PROGRAM)};
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(KORVA_CRASHING_PROGRAM, argv.data());
        // Reached when execv fails. _exit leaves without running the exit handlers or flushing the
        // stream buffers that the fork copied from the test process.
        _exit(127);
    }
    // The parent has to give up its write end, or the read loop below would wait forever for an
    // end of file.
    close(ends[1]);
    char buffer[4096];
    ssize_t got = 0;
    // The pipe is drained before waiting for the child. Waiting first could hang both sides once
    // the child filled the pipe and blocked on a write.
    while ((got = read(ends[0], buffer, sizeof(buffer))) > 0)
        end.standardError.append(buffer, static_cast<size_t>(got));
    close(ends[0]);
    waitpid(child, &end.status, 0);
    return end;
}

std::vector<std::string> CrashFolders(const std::string& base)
{
    std::vector<std::string> found;
    // directory_iterator throws for a folder that does not exist, so a missing base counts as
    // having no reports.
    if (!std::filesystem::exists(base))
        return found;
    for (const auto& entry : std::filesystem::directory_iterator(base))
    {
        if (entry.path().filename().string().rfind("Crash_", 0) == 0)
            found.push_back(entry.path().string());
    }
    return found;
}

// The lines of a UTF-16 report index whose characters are all ASCII.
std::vector<std::string> ReadIndexLines(const std::string& path, bool& hasByteOrderMark)
{
    const std::string bytes = ReadFileBytes(path);
    // The mark FF FE announces little-endian UTF-16; the decoding below depends on that byte
    // order.
    hasByteOrderMark = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    std::string text;
    // Starts behind the two-byte mark and takes pairs with the low byte first, so 41 00 becomes
    // 'A'. A pair with a non-zero high byte turns into '?', which makes the line comparison fail
    // visibly, and an odd last byte is ignored.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i + 1] == '\0' ? bytes[i] : '?';
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
    {
        // getline removes the line feed but leaves the carriage return of a CR LF ending.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// What the tests need from a dump. The defaults describe a dump that is missing, has the wrong
// magic or holds no usable fault record.
struct DumpFault
{
    bool found = false;
    int32_t signal = 0;
    uint64_t faultAddress = 0;
    bool hasMemory = false;
};

DumpFault ReadDump(const std::string& path)
{
    DumpFault result;
    const std::string bytes = ReadFileBytes(path);
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kCrashDumpMagic, 8) != 0)
        return result;
    size_t at = 8;
    // After the 8-byte magic come records of a 4-byte type, a 4-byte payload size and the payload.
    // With a 16-byte payload, the first record starts at 8, its payload at 16, and the next record
    // at 32. Unknown types are stepped over by their size.
    while (at + 8 <= bytes.size())
    {
        uint32_t type = 0;
        uint32_t size = 0;
        std::memcpy(&type, bytes.data() + at, 4);
        std::memcpy(&size, bytes.data() + at + 4, 4);
        at += 8;
        // The size is compared with the bytes that are left, so a record cut off by the end of the
        // file stops the walk and keeps what was found before it.
        if (size > bytes.size() - at)
            break;
        if (type == static_cast<uint32_t>(CrashDumpRecord::kFault) && size >= 16)
        {
            // The signal sits at offset 0 of the payload and the address at offset 8, hence the
            // minimum of 16 bytes. memcpy is used because the payload need not be aligned for
            // these types.
            result.found = true;
            std::memcpy(&result.signal, bytes.data() + at, 4);
            std::memcpy(&result.faultAddress, bytes.data() + at + 8, 8);
        }
        if (type == static_cast<uint32_t>(CrashDumpRecord::kMemory))
            result.hasMemory = true;
        at += size;
    }
    return result;
}

class CrashReporterProcess : public ::testing::Test
{
protected:
    CrashReporterProcess()
    {
        m_Base = m_Folder.MakeFolder("game");
        m_Log = m_Folder.WriteFile("output_log.txt", kLogText);
    }

    // Passes the crashing program its own path as the box program too, so a message box becomes a
    // second run of it that prints to the same standard error. The order of the arguments must
    // match what the program's main reads.
    ChildEnd Crash(const std::string& how, const std::string& mode = "silent")
    {
        return RunCrashingProgram({how, m_Base, m_Log, mode, KORVA_CRASHING_PROGRAM});
    }

    TemporaryFolder m_Folder;
    std::string m_Base;
    std::string m_Log;
};

// Each way of dying leaves one report folder: the index in UTF-16 with its
// keys in order, an error log that names the fault (and the function, where
// the program's symbols name it), the dump and the copied log; and the
// process still ends by the signal.
TEST_F(CrashReporterProcess, EachFaultLeavesOneCompleteReportAndEndsByItsSignal)
{
    struct Case
    {
        const char* how;
        int signal;
        const char* description;
        const char* detail;
    };
    // The null write appears twice because each case looks for one detail: first the faulting
    // address, then the name of the function.
    const Case cases[] = {
        {"null-write", SIGSEGV, "caused an Access Violation (signal 11",
         "Write to location 0000000000000000 caused an access violation."},
        {"null-write", SIGSEGV, "caused an Access Violation", "CrashByWritingThroughNull"},
        {"divide", SIGFPE, "caused an Integer Divide by Zero", "CrashByDividingByZero"},
        {"abort", SIGABRT, "caused an Abort", "Stack:"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.how) + " / " + c.detail);
        // Every case starts with an empty base, so the single folder expected below must come from
        // this run.
        std::filesystem::remove_all(m_Base);
        std::filesystem::create_directories(m_Base);

        const ChildEnd end = Crash(c.how);
        ASSERT_TRUE(WIFSIGNALED(end.status)) << end.standardError;
        EXPECT_EQ(WTERMSIG(end.status), c.signal);

        const std::vector<std::string> folders = CrashFolders(m_Base);
        ASSERT_EQ(folders.size(), 1u);
        // The trailing slash is part of the expected text: FilesPath ends in it, and the file
        // entries append their names directly.
        const std::string folder = folders[0] + "/";
        const std::string name = std::filesystem::path(folders[0]).filename().string();
        EXPECT_TRUE(IsReportTime(name.substr(std::strlen("Crash_")))) << name;

        bool hasByteOrderMark = false;
        const std::vector<std::string> index = ReadIndexLines(folder + "report.ini", hasByteOrderMark);
        EXPECT_TRUE(hasByteOrderMark);
        ASSERT_EQ(index.size(), 8u);
        EXPECT_EQ(index[0], "[KorvaCrashHandler]");
        EXPECT_EQ(index[1], "AppName=Crash Test");
        EXPECT_EQ(index[2], "Info=1.2.3");
        EXPECT_EQ(index[3], "FilesPath=" + folder);
        EXPECT_EQ(index[4], "File01=" + folder + "error.log|Error log");
        EXPECT_EQ(index[5].rfind("Time=", 0), 0u);
        EXPECT_TRUE(IsReportTime(index[5].substr(std::strlen("Time=")))) << index[5];
        EXPECT_EQ(index[6], "File02=" + folder + "crash.dmp|Error dump");
        EXPECT_EQ(index[7], "File03=" + m_Log + "|Output log file");

        const std::string errorLog = ReadFileBytes(folder + "error.log");
        EXPECT_NE(errorLog.find("Crash Test [version: 1.2.3]\r\n"), std::string::npos);
        EXPECT_NE(errorLog.find(c.description), std::string::npos) << errorLog.substr(0, 400);
        EXPECT_NE(errorLog.find(c.detail), std::string::npos) << errorLog.substr(0, 1200);
        EXPECT_NE(errorLog.find("== [end of error.log] =="), std::string::npos);

        const DumpFault dump = ReadDump(folder + "crash.dmp");
        EXPECT_TRUE(dump.found);
        EXPECT_EQ(dump.signal, c.signal);
        EXPECT_TRUE(dump.hasMemory);
        // The address is compared just for the segmentation fault, where the write through null
        // makes it known to be zero.
        if (c.signal == SIGSEGV)
        {
            EXPECT_EQ(dump.faultAddress, 0u);
        }

        EXPECT_EQ(ReadFileBytes(folder + "output_log.txt"), kLogText);
    }
}

// The report never carries the environment or the preference store.
TEST_F(CrashReporterProcess, TheReportHoldsNoEnvironment)
{
    // Set in the test process before the fork so that the child inherits it. The search then
    // covers the raw bytes of each file, since find on a std::string does not stop at zero bytes.
    setenv("KORVA_CRASH_TEST_SECRET", "do-not-report-this", 1);
    Crash("null-write");
    unsetenv("KORVA_CRASH_TEST_SECRET");
    const std::vector<std::string> folders = CrashFolders(m_Base);
    ASSERT_EQ(folders.size(), 1u);
    for (const char* name : {"report.ini", "error.log", "crash.dmp"})
    {
        const std::string bytes = ReadFileBytes(folders[0] + "/" + name);
        EXPECT_EQ(bytes.find("do-not-report-this"), std::string::npos) << name;
    }
}

TEST_F(CrashReporterProcess, TheBoxNamesTheFolderUnlessCrashesAreSilent)
{
    const ChildEnd boxed = Crash("null-write", "boxed");
    const std::vector<std::string> folders = CrashFolders(m_Base);
    ASSERT_EQ(folders.size(), 1u);
    const std::string name = std::filesystem::path(folders[0]).filename().string();
    EXPECT_NE(boxed.standardError.find("box: Oops!\nThe game crashed.\nThe crash report folder named \"" + name +
                                       "\" next to game executable."),
              std::string::npos)
        << boxed.standardError;

    // With the first report gone, a count of one after the silent run shows that silence
    // suppresses the box and not the report.
    std::filesystem::remove_all(folders[0]);
    const ChildEnd silent = Crash("null-write", "silent");
    EXPECT_EQ(CrashFolders(m_Base).size(), 1u);
    EXPECT_EQ(silent.standardError.find("box:"), std::string::npos) << silent.standardError;
}

// A fault while the report is being written ends the process there: the
// report written so far stays, and no second folder appears.
TEST_F(CrashReporterProcess, AFaultDuringTheReportMakesNoSecondReport)
{
    const ChildEnd end = Crash("fault-in-callback", "boxed");
    ASSERT_TRUE(WIFSIGNALED(end.status));
    EXPECT_EQ(WTERMSIG(end.status), SIGSEGV);
    const std::vector<std::string> folders = CrashFolders(m_Base);
    ASSERT_EQ(folders.size(), 1u);
    // The callback copies the log before it faults, so both files are expected complete: the error
    // log with its end marker and the copied log with its full text.
    EXPECT_NE(ReadFileBytes(folders[0] + "/error.log").find("== [end of error.log] =="), std::string::npos);
    EXPECT_EQ(ReadFileBytes(folders[0] + "/output_log.txt"), kLogText);
}

// Where the report cannot be written, nothing is left behind and the fault
// goes on to whoever handled it before.
TEST_F(CrashReporterProcess, AnUnwritableFolderLeavesNothingBehind)
{
    // The missing base folder is what makes the report unwritable. The last check confirms that
    // the reporter did not create it either.
    std::filesystem::remove_all(m_Base);
    const ChildEnd end = Crash("null-write");
    // The earlier handler ends the process its own way: the default action
    // is the signal, a sanitizer's handler may exit with a failure status.
    const bool failed = WIFSIGNALED(end.status) || (WIFEXITED(end.status) && WEXITSTATUS(end.status) != 0);
    EXPECT_TRUE(failed) << end.standardError;
    EXPECT_FALSE(std::filesystem::exists(m_Base));
}
} // namespace
