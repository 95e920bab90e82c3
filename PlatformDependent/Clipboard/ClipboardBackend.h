#pragma once

#include <string>
#include <string_view>

// What stands behind the clipboard: the window layer's system clipboard, or
// MemoryClipboard when there is no window. Texts are UTF-8 without zero bytes.
class ClipboardBackend
{
public:
    virtual ~ClipboardBackend() = default;
    // False only when the clipboard cannot be reached.
    virtual bool SetText(std::string_view text) = 0;
    // Empty when the clipboard holds no text or cannot be reached.
    virtual std::string GetText() = 0;
};
