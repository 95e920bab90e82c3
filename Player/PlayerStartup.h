#pragma once

#include <string_view>

// The engine's two start-up stages and its clean-up when the game quits.
// Main thread only; each runs once per process in the order the entry point
// calls them.

// Starts the scripting runtime (the loader of the runtime library calls it)
// and installs what the engine's objects need of it; false when the runtime
// does not start.
bool StartScriptingRuntime(std::string_view runtimeFolder, std::string_view assemblyFolder, int argumentCount,
                           char** arguments);
// Takes those links out again while the runtime still runs, then shuts it
// down.
void StopScriptingRuntime();

// Stage one, before any graphics: the file manager over the data folder, the
// engine's part in the screen's context switches, the class registry, message numbering, manager slots, tags and
// layers, then the managers "mainData" holds that start-up needs first. False, with the reason in the log (and reported
// as a platform error when a manager is missing), when "mainData" is not there or its first managers do not load.
bool PlayerInitEngineNoGraphics(std::string_view dataFolder);

// Stage two, once the graphics device exists: the job scheduler, the shader
// system, every class's init function and message tables, the built-in
// resources, then every global manager of "mainData" and what the engine
// reaches through them. False, with the reason in the log, when the global
// managers do not load.
bool PlayerInitEngineGraphics();

// The stored quality level, then the resolution and full-screen choice kept
// in the player preferences (640 x 480 full screen when none is stored).
// Answers whether the screen manager could switch to it.
bool PlayerInitScreenMode();

// Tells the game it is quitting and, unless a script cancelled that and the
// quit is not forced, shuts the engine (when cleanupEngine), the scripting
// runtime and the input devices down and deletes the file manager. False
// when the quit was cancelled; the player is paused while scripts hear it.
bool CleanupPlayer(bool cleanupEngine, bool forced);

// Sends "OnApplicationQuit" to every active game object; answers whether the
// quit still stands afterwards. True when the engine never loaded.
bool NotifyApplicationQuit();

// Destroys every object and shuts the engine's global services down.
void CleanupEngine();

// Destroys objects in a fixed order: game objects, then other objects that
// are not managers, then the managers of slots 25 down to 1, then the rest.
// With keepMarked, objects whose hide flags hold 4 are spared in every pass.
void CleanupAllObjects(bool keepMarked);
