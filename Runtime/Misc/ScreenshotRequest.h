#pragma once

#include <string>
#include <string_view>

// The screenshot a script asked for. The end of the frame writes it from the
// finished back buffer to the path (relative paths against the working
// folder) and takes the request; a later request in the same frame replaces
// an earlier one. Main thread only.
void QueueScreenshot(std::string_view path);
// The queued path, and no request afterwards; empty when none is queued.
std::string TakeQueuedScreenshot();
