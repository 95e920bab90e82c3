#pragma once

#include <optional>
#include <string>
#include <string_view>

// The texts scripts attach to their GUI events. A script's event holds its
// text by the address handed out here; an address is read or freed only
// while this side still keeps a text there, so a stale or forged one reads
// as no text and frees nothing. Any thread: the runtime's finaliser thread
// frees the texts of events it collects.

// A new text holding a copy of `text` (up to its first zero byte); the
// caller owns it until FreeGUIEventText.
void* NewGUIEventText(std::string_view text);
// A copy of the text at that address; nothing when none lives there.
std::optional<std::string> ReadGUIEventText(const void* address);
// Frees the text at that address; null and unknown addresses are ignored.
void FreeGUIEventText(const void* address);
