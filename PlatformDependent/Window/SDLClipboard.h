#pragma once

#include "PlatformDependent/Clipboard/ClipboardBackend.h"

// The system clipboard through SDL's video subsystem (started). Set as the
// clipboard back end while the player window exists.
class SDLClipboard final : public ClipboardBackend
{
public:
    bool SetText(std::string_view text) override;
    std::string GetText() override;
};
