#pragma once

#include <string>
#include <string_view>

class ClipboardBackend;

// Clipboard text for the scripts' copy buffer. Main thread only.

// Puts the text up to its first zero byte on the clipboard (every back end
// takes text without zero bytes). False only when the clipboard cannot be
// reached.
bool SetClipboardText(std::string_view text);
// The clipboard's text; empty when it holds none or cannot be reached.
std::string GetClipboardText();

// Routes the clipboard to a back end owned by the caller, which keeps it alive
// until it is replaced; null restores the process's own memory clipboard. The
// window layer installs the system clipboard when its window opens.
void SetClipboardBackend(ClipboardBackend* backend);
ClipboardBackend& GetClipboardBackend();
