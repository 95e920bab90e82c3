#pragma once

struct WindowMessage;
class WindowMessageSource;

// The player window's message handling and the loop that drives the game
// between start-up and shutdown. Main thread only.

// Runs until the quit message and answers its exit code. Sleeps in the
// source's wait while the window has no focus and the player is quitting or
// pauses in the background; otherwise takes messages without waiting and runs
// one idle step whenever none is queued.
int RunMessageLoop(WindowMessageSource& source);

// One pass without a message: a pause of 100 ms while the Direct3D device is
// lost, the player clean-up when a script asked to quit (then the quit
// message), else, unless paused, the input devices and one frame.
void PlayerIdleStep();
// How the idle step waits while the device is lost; null restores the
// thread sleep. Tests count the waits instead of taking them.
void SetLostDeviceSleep(void (*sleep)(double seconds));

// Focus (pause and resume, leaving full screen), paint while paused, close
// (scripts may cancel it), destroy, Alt+Enter; input messages go on to the
// GUI while the window is ready.
void PlayerWindowProc(const WindowMessage& message);

// Once per process: detaches the window from the screen manager (restoring
// the desktop mode, dropping the window's context) and deletes the graphics
// device.
void CleanupWindowAndGraphics();

// Where quit messages are posted: RunMessageLoop sets its source for as long
// as it runs.
void SetPlayerMessageSource(WindowMessageSource* source);
