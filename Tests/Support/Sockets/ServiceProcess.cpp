/*
 * Starts a program with its standard output redirected into a file and follows its progress by
 * polling that file. The constructor spawns it, both wait methods search the output through
 * FindLine, and Stop sends SIGTERM and collects the exit status. A process id of 0 means that
 * nothing runs, either because the spawn failed or because Stop has finished.
 */
#include "Tests/Support/Sockets/ServiceProcess.h"

#include "PlatformDependent/Sockets/TransportClock.h"

#include <chrono>
#include <fstream>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

ServiceProcess::ServiceProcess(const std::string& path, const std::string& name,
                               const std::vector<std::string>& arguments)
    : m_Name(name)
{
    m_OutPath = m_Folder.GetPath() + "/service.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, m_OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {path};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of `all`, so that vector must be complete before they are
    // taken and outlive the spawn.
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        m_Pid = 0;
    posix_spawn_file_actions_destroy(&actions);
}

ServiceProcess::~ServiceProcess()
{
    if (m_Pid != 0)
        Stop();
}

bool ServiceProcess::FindLine(const std::string& start, std::string& outLine) const
{
    // The system's clock: a test's fake transport clock stands still here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
    while (m_Pid != 0 && std::chrono::steady_clock::now() < deadline)
    {
        // Opened afresh on each pass, so the search sees what was appended since the last one.
        std::ifstream out(m_OutPath);
        std::string line;
        while (std::getline(out, line))
        {
            // Only whole lines: the program may be writing this one.
            if (line.rfind(start, 0) == 0 && !out.eof())
            {
                outLine = line;
                return true;
            }
        }
        SleepMilliseconds(10);
    }
    return false;
}

bool ServiceProcess::WaitForLine(const std::string& start)
{
    std::string line;
    return FindLine(start, line);
}

PeerAddress ServiceProcess::WaitUntilListening()
{
    const std::string prefix = m_Name + ": listening on ";
    std::string line;
    if (!FindLine(prefix, line) || line.find(':', prefix.size()) == std::string::npos)
        return UnassignedAddress;
    const std::string text = line.substr(prefix.size());
    PeerAddress address;
    address.FromDotted(text.substr(0, text.find(':')).c_str());
    address.port = uint16_t(std::stoi(text.substr(text.find(':') + 1)));
    return address;
}

int ServiceProcess::Stop()
{
    kill(m_Pid, SIGTERM);
    int status = 0;
    // Blocks until the process has ended; clearing the id then keeps the destructor from stopping
    // it again.
    waitpid(m_Pid, &status, 0);
    m_Pid = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
