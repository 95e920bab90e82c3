/*
 * Runs the player as a child process for a test and watches it through files. A temporary folder
 * holds a copy of the executable, its Data folder, its preferences and its captured standard
 * error. A test first fills Data with links, then calls Start, polls the log or standard error for
 * text, and collects the exit code with Wait. The waiting methods share m_Pid, m_Status and
 * m_Ended: whichever one reaps the child records its status and sets m_Ended, since a process can
 * be reaped only once.
 */
#include "Tests/Player/Executable/PlayerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// A player that hangs fails the test instead of the whole run; healthy runs
// take a few seconds under the sanitizers.
constexpr auto kDeadline = std::chrono::seconds(180);

std::string ReadFileText(const std::string& path)
{
    // A file that does not exist yet gives an empty string, so callers can poll before the player
    // has created it.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
} // namespace

PlayerProcess::PlayerProcess(Video video)
    : m_Video(video)
{
    m_Folder.MakeFolder("Data");
    m_Executable = m_Folder.GetPath() + "/korva-player";
    // The player finds its data folder from the path it was started by.
    std::filesystem::copy_file(KORVA_PLAYER_EXECUTABLE, m_Executable);
    std::filesystem::permissions(m_Executable, std::filesystem::perms::owner_all);
}

PlayerProcess::~PlayerProcess()
{
    // Killing and reaping happen before the members are destroyed, so the child no longer runs
    // when m_Folder goes. A child that was already reaped is left alone.
    if (m_Pid > 0 && !m_Ended)
    {
        kill(m_Pid, SIGKILL);
        waitpid(m_Pid, &m_Status, 0);
    }
}

void PlayerProcess::LinkSampleEntry(std::string_view entry)
{
    LinkDataFile(entry, std::string(KORVA_SAMPLE_DATA_FOLDER) + "/" + std::string(entry));
}

void LinkSampleDataInto(const std::string& dataFolder)
{
    LinkGameDataInto(KORVA_SAMPLE_DATA_FOLDER, dataFolder);
}

void LinkGameDataInto(const std::string& gameDataFolder, const std::string& dataFolder)
{
    // The iteration is not recursive: a subfolder becomes one link to the whole folder.
    for (const auto& entry : std::filesystem::directory_iterator(gameDataFolder))
    {
        const std::string name = entry.path().filename().string();
        // ReadLog reads this name in Data, so a link would show it the source folder's log instead
        // of this run's.
        if (name == "output_log.txt")
            continue;
        // The game downloads its pictures from the data folder, whose
        // "file://" URLs refuse links that lead out of it: those are copied.
        if (entry.path().extension() == ".png")
            std::filesystem::copy_file(entry.path(), std::filesystem::path(dataFolder) / name);
        else
            std::filesystem::create_symlink(entry.path(), std::filesystem::path(dataFolder) / name);
    }
}

void PlayerProcess::LinkWholeSample()
{
    LinkSampleDataInto(DataPath(""));
}

void PlayerProcess::LinkDataFile(std::string_view relativePath, const std::string& target)
{
    const std::filesystem::path link = DataPath(relativePath);
    // Makes the parent folders of a nested path such as "a/b.txt"; existing ones are fine. The
    // link itself must not exist yet, or create_symlink throws.
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(target, link);
}

void PlayerProcess::Start(const std::vector<std::string>& arguments)
{
    const std::string errorPath = m_Folder.GetPath() + "/stderr.txt";
    const std::string configPath = m_Folder.MakeFolder("config");
    // A process may start the player again once the last run ended; every
    // run shares the data and preference folders.
    m_Ended = false;
    m_Pid = fork();
    ASSERT_GE(m_Pid, 0);
    if (m_Pid == 0)
    {
        if (m_Video == Video::kOffscreen)
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        // Runs after the fork, so the test's own environment stays unchanged. The last argument 1
        // replaces an inherited value, while the 0 for ALSOFT_DRIVERS keeps one, which lets a
        // ScopedEnvironment in the test choose it.
        setenv("XDG_CONFIG_HOME", configPath.c_str(), 1);
        // No sound card here: nothing is heard unless the test chose a back
        // end for the player.
        setenv("ALSOFT_DRIVERS", "null", 0);
        // Mode "w" empties stderr.txt, so each run's text starts afresh. On failure the child
        // leaves with _exit, which skips the exit handlers and stream buffers it inherited from
        // the test.
        if (!freopen(errorPath.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout))
            _exit(126);
        std::vector<char*> argv{m_Executable.data()};
        // execv wants pointers to mutable characters. The copies are complete before any pointer
        // is taken, so none is invalidated by the vector growing.
        std::vector<std::string> copies(arguments);
        for (std::string& argument : copies)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(m_Executable.c_str(), argv.data());
        _exit(127);
    }
}

bool PlayerProcess::WaitForLogText(std::string_view text)
{
    return WaitForText(&PlayerProcess::ReadLog, text);
}

bool PlayerProcess::WaitForStandardErrorText(std::string_view text)
{
    return WaitForText(&PlayerProcess::ReadStandardError, text);
}

bool PlayerProcess::WaitForText(std::string (PlayerProcess::*read)() const, std::string_view text)
{
    const auto giveUp = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < giveUp)
    {
        if ((this->*read)().find(text) != std::string::npos)
            return true;
        // WNOHANG returns 0 while the child still runs, so the loop goes on polling.
        if (waitpid(m_Pid, &m_Status, WNOHANG) == m_Pid)
        {
            m_Ended = true;
            // Reads again because the player may have written the text between the read above and
            // its end.
            return (this->*read)().find(text) != std::string::npos;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void PlayerProcess::Signal(int signal)
{
    // Once the child is reaped, the system may give its process id to another process.
    if (!m_Ended)
        kill(m_Pid, signal);
}

int PlayerProcess::Wait()
{
    const auto giveUp = std::chrono::steady_clock::now() + kDeadline;
    while (!m_Ended)
    {
        if (waitpid(m_Pid, &m_Status, WNOHANG) == m_Pid)
        {
            m_Ended = true;
            break;
        }
        // Past the deadline the loop does not return: it kills the child and goes round again to
        // reap it, so the status is that of SIGKILL.
        if (std::chrono::steady_clock::now() > giveUp)
        {
            ADD_FAILURE() << "the player did not end";
            kill(m_Pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // An exit code of 3 gives 3, and an end by SIGKILL (9) gives 137. 127 can also mean that execv
    // failed in Start.
    return WIFEXITED(m_Status) ? WEXITSTATUS(m_Status) : 128 + WTERMSIG(m_Status);
}

std::string PlayerProcess::ReadLog() const
{
    return ReadFileText(DataPath("output_log.txt"));
}

std::string PlayerProcess::ReadStandardError() const
{
    return ReadFileText(m_Folder.GetPath() + "/stderr.txt");
}

std::string PlayerProcess::DataPath(std::string_view relativePath) const
{
    return m_Folder.GetPath() + "/Data/" + std::string(relativePath);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value)
    : m_Name(name)
{
    // Start's fork copies the environment, so this object must exist before Start is called. Only
    // the name's pointer is kept, so that string must outlive the object.
    setenv(name, value, 1);
}

ScopedEnvironment::~ScopedEnvironment()
{
    unsetenv(m_Name);
}
