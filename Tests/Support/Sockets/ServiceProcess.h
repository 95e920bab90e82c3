#pragma once

#include "PlatformDependent/Sockets/PeerAddress.h"
#include "Tests/Support/TemporaryFolder.h"

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

// One of the network service programs, started by a test with its standard
// output in a file; SIGTERM ends it (at the latest when this goes).
class ServiceProcess
{
public:
    // `name` is what the program calls itself in its "listening on" line.
    ServiceProcess(const std::string& path, const std::string& name, const std::vector<std::string>& arguments);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // The address it printed once it listens; UnassignedAddress when it
    // never does within the patience below.
    PeerAddress WaitUntilListening();
    // Whether a line starting with the text appears within the patience.
    bool WaitForLine(const std::string& start);
    // Its exit code (-1 when a signal ended it).
    int Stop();

    // Only bounds a hang: nothing waits this long on a working machine.
    static constexpr uint32_t kPatienceMilliseconds = 60000;

private:
    // The first line of its output that starts with the text.
    bool FindLine(const std::string& start, std::string& outLine) const;

    TemporaryFolder m_Folder;
    std::string m_OutPath;
    std::string m_Name;
    pid_t m_Pid = 0;
};
