#pragma once

#include <string>
#include <string_view>

// Small named values that outlive a run: scripts' settings and scores, and
// the player's own choices (resolution, graphics quality, input overrides).
// Stored in the current game's file (see PlayerPrefsStore.h); changes are
// read back at once and written with the other changes of the frame at its
// end. Names match without regard to ASCII case. Integers and floats share
// one 4-byte representation, so an integer read of a float gives its bits and
// the reverse. Main thread only.
namespace PlayerPrefs
{
// False when nothing could be stored (no game location, or the store
// cannot be written).
bool SetInt(std::string_view name, int value);
bool SetFloat(std::string_view name, float value);
// Stores the text up to its first zero byte.
bool SetString(std::string_view name, std::string_view value);

// The stored value, or the default when none of a fitting kind is stored.
int GetInt(std::string_view name, int defaultValue = 0);
float GetFloat(std::string_view name, float defaultValue = 0.0f);
std::string GetString(std::string_view name, std::string_view defaultValue = std::string_view());

// True for a stored value of any kind.
bool HasKey(std::string_view name);
// Removes one value; the write creates the game's empty file when there is
// none yet.
void DeleteKey(std::string_view name);
// Removes the current game's file, and with it every value of that game;
// other games' preferences are untouched.
void DeleteAll();
} // namespace PlayerPrefs
