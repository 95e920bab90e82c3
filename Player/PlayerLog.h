#pragma once

#include <string>
#include <string_view>

// The player log: "output_log.txt" in the data folder, rewritten at each
// start. Standard output and standard error both go into it, unbuffered, so
// everything the engine, the scripting runtime and the libraries print lands
// there in order. Main thread, once at start-up.

// Deletes the old log and sends both streams into a fresh one; answers its
// path. When the file cannot be made (a read-only data folder) both streams
// stay on standard error, which says so, and the answer is empty.
std::string OpenPlayerLog(std::string_view dataFolder);

// The standard error the process started with, kept open while the streams
// go into the log: fatal errors also reach whoever started the player.
int GetStartupStandardError();
