#pragma once

#include <string_view>

// Makes and installs the player's crash reporter: reports go into a folder
// "Crash_<start time>" beside the executable, named "Korva Player" with the
// player's version, with a copy of the player log; the "Oops!" box comes from
// the program "korva-crash-box" beside the executable unless crashes are
// silent. Main thread; the wiring table installs it right after the log is
// opened and before the scripting runtime starts, and a second call does
// nothing. An empty log path copies no log.
void InstallPlayerCrashReporter(std::string_view applicationFolder, std::string_view logPath, bool silentCrashes);

// The crash callback: copies the player log into the report folder as
// "output_log.txt". Safe inside a signal handler.
bool CopyLogOnCrash(const char* reportFolder);
