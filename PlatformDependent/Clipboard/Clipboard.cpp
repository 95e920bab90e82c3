/*
 * Passes clipboard text to the one current back end, which is the memory clipboard until another
 * is installed.
 */
#include "PlatformDependent/Clipboard/Clipboard.h"

#include "PlatformDependent/Clipboard/MemoryClipboard.h"

namespace
{
MemoryClipboard g_MemoryClipboard;
ClipboardBackend* g_Backend = &g_MemoryClipboard;
} // namespace

void SetClipboardBackend(ClipboardBackend* backend)
{
    g_Backend = backend != nullptr ? backend : &g_MemoryClipboard;
}

ClipboardBackend& GetClipboardBackend()
{
    return *g_Backend;
}

bool SetClipboardText(std::string_view text)
{
    // Without a zero byte find returns npos, and substr then keeps the whole text.
    return g_Backend->SetText(text.substr(0, text.find('\0')));
}

std::string GetClipboardText()
{
    return g_Backend->GetText();
}
