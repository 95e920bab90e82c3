/*
 * Keeps the last text set and returns copies of it.
 */
#include "PlatformDependent/Clipboard/MemoryClipboard.h"

bool MemoryClipboard::SetText(std::string_view text)
{
    m_Text = text;
    return true;
}

std::string MemoryClipboard::GetText()
{
    return m_Text;
}
