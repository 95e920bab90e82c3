#pragma once

#include <string>
#include <string_view>

// The switches the player reads from its command line. Each is found
// anywhere in it, also inside a longer word, and is case-sensitive; the
// whole command line still goes to the scripts.
struct PlayerCommandLine
{
    // "-force-opengl": straight to the OpenGL device.
    bool forceOpenGL = false;
    // "-silent-crashes": no error or crash box, only the log and standard error.
    bool silentCrashes = false;
};
PlayerCommandLine ParsePlayerCommandLine(int argumentCount, const char* const* arguments);

// What the process was started with, as the wiring table's process and log
// rows read it: PlayerMain keeps the switches before it installs its first
// rows, StartPlayer keeps them again with the application folder and the
// log path before the log rows. Empty and false until then.
struct PlayerProcessFacts
{
    PlayerCommandLine commandLine;
    std::string applicationFolder;
    // Empty when the log could not be made.
    std::string logPath;
};
const PlayerProcessFacts& GetPlayerProcessFacts();

// The player process from start to end: finds the data folder beside the
// executable, opens the log, loads the audio library and the scripting
// runtime, starts the engine, makes the graphics device and the window,
// loads the first level and runs the message loop; then releases the window,
// the device and both libraries. Answers the exit code (0); a step that
// fails shows the fatal error and ends the process with exit code 1.
int PlayerMain(int argumentCount, char** arguments);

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
