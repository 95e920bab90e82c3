#pragma once

#include "PlatformDependent/Clipboard/ClipboardBackend.h"

// A clipboard that lives in this process only: the back end for headless runs
// and tests. Never fails.
class MemoryClipboard final : public ClipboardBackend
{
public:
    bool SetText(std::string_view text) override;
    std::string GetText() override;

private:
    std::string m_Text;
};
