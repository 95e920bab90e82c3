/*
 * Maps typed preferences onto the store's two kinds of value, 4-byte numbers and strings. Integers
 * and floats travel as their bits, with no mark of which they were.
 */
#include "PlatformDependent/PlayerPrefs/PlayerPrefs.h"

#include "PlatformDependent/PlayerPrefs/PlayerPrefsStore.h"

#include <bit>
#include <cstdint>

namespace PlayerPrefs
{
bool SetInt(std::string_view name, int value)
{
    return WritePrefDWORD(name, static_cast<uint32_t>(value));
}

bool SetFloat(std::string_view name, float value)
{
    // 1.0f is stored as 0x3F800000, which GetInt would read as 1065353216.
    return WritePrefDWORD(name, std::bit_cast<uint32_t>(value));
}

bool SetString(std::string_view name, std::string_view value)
{
    return WritePrefString(name, value);
}

int GetInt(std::string_view name, int defaultValue)
{
    return static_cast<int>(ReadPrefDWORD(name, static_cast<uint32_t>(defaultValue)));
}

float GetFloat(std::string_view name, float defaultValue)
{
    // The default goes through as its bits, so it comes back exactly (NaN
    // payloads included).
    return std::bit_cast<float>(ReadPrefDWORD(name, std::bit_cast<uint32_t>(defaultValue)));
}

std::string GetString(std::string_view name, std::string_view defaultValue)
{
    return ReadPrefString(name, defaultValue);
}

bool HasKey(std::string_view name)
{
    return HasPrefValue(name);
}

void DeleteKey(std::string_view name)
{
    // The result is dropped, so callers do not learn of a refused removal.
    DeletePrefValue(name);
}

void DeleteAll()
{
    // Only marks everything as removed; the file itself goes at the next write of pending changes.
    DeletePlayerPrefsFile();
}
} // namespace PlayerPrefs
