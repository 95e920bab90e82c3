#pragma once

// The player shell's state between start-up and shutdown. Main thread only;
// the window procedure is its only re-entrant user.

// The game is ending: no frame runs any more. Never cleared.
bool IsPlayerQuitting();
// Window messages reach the GUI and paint may render: set by start-up just
// before the window is shown, cleared when quitting and when the window and
// graphics are released.
bool IsPlayerWindowReady();
void SetPlayerWindowReady(bool ready);
// The player window has the keyboard focus; true at start.
bool PlayerHasFocus();
// CleanupWindowAndGraphics has run.
bool AreWindowAndGraphicsReleased();

// Pausing stops frames, pauses audio (apart from a script's pause of it,
// which outlasts the player's), makes the next frame advance by the
// nominal step, frees the cursor and tells every active game object
// "OnApplicationPause"(true); resuming clears the input state and sends
// "OnApplicationPause"(false). Nothing when already in that state.
void SetPlayerPaused(bool pause);
bool IsPlayerPaused();

// The player clean-up of the executable: tells the game it is quitting and,
// unless a script cancelled that (answer false), shuts the engine down.
using PlayerCleanupFunction = bool (*)();
void SetPlayerCleanupFunction(PlayerCleanupFunction cleanup);
// Runs the clean-up with the player paused, so no frame runs while the game
// hears that it quits; a cancelled quit leaves the paused state as it was.
// True (the quit stands) when no clean-up is installed.
bool RunPlayerCleanup();

// For the shell's own code: state changes that are no pause or resume.
void SetPlayerQuitting();
void SetPlayerFocus(bool focus);
void SetWindowAndGraphicsReleased();
// Back to the start-up state, without messages (tests).
void ResetPlayerState();
