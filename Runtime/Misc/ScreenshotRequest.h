#pragma once

#include <string>
#include <string_view>

// The screenshot a script asked for. The end of the frame writes it from the
// finished back buffer to the path (relative paths against the data folder)
// and takes the request; a later request in the same frame replaces an
// earlier one. Main thread only.
void QueueScreenshot(std::string_view path);
// The queued path, and no request afterwards; empty when none is queued.
std::string TakeQueuedScreenshot();
// Writes the queued screenshot, if any, from the back buffer as a PNG file
// of the player's render area ("Failed to capture screen shot" when the
// pixels cannot be read), and takes the request either way. Called once a
// frame, after rendering and before presenting.
void CaptureScreenshotIfRequested();

// The file a requested path names: made absolute against the data folder and
// with "." and ".." taken out. A script may write screenshots anywhere in
// the game's own folder (the data folder's parent) but nowhere else: a path
// that leaves it, or names no file, gives an empty answer and a logged error.
// Symbolic links are not followed; links inside the game's folder are the
// game's own.
std::string ResolveScreenshotPath(std::string_view path);
