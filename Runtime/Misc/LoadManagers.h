#pragma once

#include <string>
#include <string_view>

// Filling the manager slots from serialized files. Global slot k is the
// object with local id k+1 of "mainData"; a scene file begins with its level
// managers. Main thread only, with the serialized-file manager created.

// Start-up stage 1: the player settings, input manager, build settings,
// render manager and quality settings (slots 0, 1, 11, 6, 13, in that order)
// are loaded and put in their slots. Empty on success, else the error text
// (the slots keep what was found). A slot whose class this player does not
// have is passed over.
std::string PreloadGlobalManagers(std::string_view path);

// Start-up stage 2: every global slot from the file; a slot the file does
// not fill gets a new manager with default values. Empty on success, else the
// error text; a stored manager of a wrong class stops the walk there.
std::string PlayerLoadGlobalManagers(std::string_view path);

// Fills every slot with the one live object of its class. Empty when each
// global slot has exactly one, else the problems; level slots with none or
// several stay empty without a message.
std::string ValidateGlobalManagers();

// Puts the file's level managers and the live global managers into the
// slots (a slot without a candidate gets a new default manager), then loads
// every object of the file that is not in memory yet, in object-table order.
// 0 on success, non-zero when the file cannot be opened.
int LoadLevelGameManagers(std::string_view path);

// The number of entries at the start of the file whose registered class is
// a game manager (entries of unknown classes do not end the run).
size_t CountLeadingManagerEntries(std::string_view path);
