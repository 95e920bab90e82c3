#pragma once

#include "Tests/Support/TemporaryFolder.h"

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// Links every entry of the bundled sample game's data folder but its log
// into dataFolder.
void LinkSampleDataInto(const std::string& dataFolder);
// The same for the data folder of another game built with the player.
void LinkGameDataInto(const std::string& gameDataFolder, const std::string& dataFolder);

// A copy of the player executable in a temporary folder, with a "Data"
// folder beside it that holds links to chosen entries of the sample game's
// data folder and files of the test's own. Runs it as a child process, on
// SDL's offscreen driver unless told to use the display the test has, with
// the preferences in the folder too.
class PlayerProcess
{
public:
    enum class Video
    {
        kOffscreen,
        kDisplay,
    };
    explicit PlayerProcess(Video video = Video::kOffscreen);
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // Links Data/<entry> to the sample game's entry of that name.
    void LinkSampleEntry(std::string_view entry);
    // Every entry of the sample game's data folder.
    void LinkWholeSample();
    // Links Data/<relativePath> to target.
    void LinkDataFile(std::string_view relativePath, const std::string& target);

    void Start(const std::vector<std::string>& arguments = {});
    // Wait until the log (or standard error) holds the text or the player
    // ended; false then.
    bool WaitForLogText(std::string_view text);
    bool WaitForStandardErrorText(std::string_view text);
    void Signal(int signal);
    // Waits for the end; the exit code, or 128 + signal when a signal ended it.
    int Wait();

    std::string ReadLog() const;
    std::string ReadStandardError() const;
    std::string DataPath(std::string_view relativePath) const;

private:
    bool WaitForText(std::string (PlayerProcess::*read)() const, std::string_view text);

    TemporaryFolder m_Folder;
    Video m_Video;
    std::string m_Executable;
    pid_t m_Pid = -1;
    int m_Status = 0;
    bool m_Ended = false;
};

// Sets an environment variable the child process inherits, while it lives.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_Name;
};
