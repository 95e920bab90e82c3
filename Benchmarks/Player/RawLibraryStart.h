#pragma once

#include <string>
#include <vector>

// The libraries the player starts before its first frame, started from a
// game's Data folder the way the player starts them, without the engine:
// OpenAL through the game's wrapper with the default device and a context,
// then the scripting runtime through the game's wrapper on the domain loader
// (Data/lib/KorvaDomainLoad.exe), its script domain made and the engine's
// assembly and each of `gameAssemblies` (named relative to the Data folder)
// loaded into it. False, with the reason on standard error, when one of them
// does not start.
bool StartPlayerLibraries(const std::string& dataFolder, const std::vector<std::string>& gameAssemblies);
// Closes the audio device the start opened; the runtime stays to the end of
// the process.
void StopPlayerLibraries();
