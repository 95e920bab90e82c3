#pragma once

#include "Player/PlayerProcessFacts.h"

#include <string>
#include <string_view>

// Reads the switches of the command line.
PlayerCommandLine ParsePlayerCommandLine(int argumentCount, const char* const* arguments);

// The player process from start to end: finds the data folder beside the
// executable, opens the log, loads the audio library and the scripting
// runtime, starts the engine, makes the graphics device and the window,
// loads the first level and runs the message loop; then releases the window,
// the device and both libraries. Answers the exit code (0); a step that
// fails shows the fatal error and ends the process with exit code 1.
// onStarted, when given, runs once the game is started, before its first
// frame (a test's player installs its loop observer there).
int PlayerMain(int argumentCount, char** arguments, void (*onStarted)() = nullptr);

// The two halves of PlayerMain once the folders are known: everything up to
// the running game (a failing step ends the process as above; false when the
// person chose "Quit" in the configuration dialog, and then only the
// shutdown of the libraries is left to do), then the
// message loop and the release of the window, the device and both libraries,
// answering the loop's exit code. applicationFolder holds "Data/lib" for the
// scripting runtime; dataFolder is that "Data" folder (or a bundle's).
bool StartPlayer(const PlayerCommandLine& commandLine, const std::string& applicationFolder,
                 const std::string& dataFolder);
int RunPlayer();
