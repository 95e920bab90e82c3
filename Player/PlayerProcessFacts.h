#pragma once

#include <string>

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
void SetPlayerProcessFacts(const PlayerProcessFacts& facts);
