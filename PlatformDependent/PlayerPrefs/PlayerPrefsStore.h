#pragma once

#include "PlatformDependent/PlayerPrefs/PrefValues.h"

#include <cstdint>
#include <string>
#include <string_view>

// Player preferences live in one file per game inside a store folder of
// ours (by default $XDG_CONFIG_HOME/korva/PlayerPrefs, else
// ~/.config/korva/PlayerPrefs). Changes wait in memory, where reads see
// them, until WritePendingPlayerPrefs writes them all at once: the player
// does so at the end of every frame and at quit, so a frame's many changes
// cost one write. Values nobody changed are read from the file again whenever
// it has changed since the last read, so another process's writes show on the
// next read. A write takes an exclusive lock on a lock file beside the game's
// file, reads, applies the changes and replaces the file atomically
// (temporary file, then rename): a process killed at any moment leaves the
// file as it was after one of its writes. Main thread only.

// Names the game whose preferences are used. The player settings call this
// once the company and product names are loaded; until then (and after
// ClearPlayerPrefsLocation) every read answers its default and every write
// fails. The names may hold any bytes: they are encoded into one file name
// inside storeFolder, which must be absolute. A refused folder is logged and
// leaves the location unchanged. Both write the changes still waiting to the
// game they were made for before they change the location.
void SetPlayerPrefsLocation(std::string_view companyName, std::string_view productName, std::string_view storeFolder);
// The same in the default store folder.
void SetPlayerPrefsLocation(std::string_view companyName, std::string_view productName);
void ClearPlayerPrefsLocation();

// The default store folder; empty when neither $XDG_CONFIG_HOME nor $HOME
// names an absolute folder.
std::string GetDefaultPlayerPrefsFolder();
// The current game's preference file; empty without a location.
std::string GetPlayerPrefsFilePath();
// The file name of a game's preferences: both names with ASCII letters folded
// to lower case (company and product names match without case, like
// preference names), every byte other than a-z, 0-9, '-', '_' and blank
// written as %XX, joined by '.' and ended by ".prefs". Overlong names are cut
// and made unique by a hash of the whole, so the result is always a plain
// file name of at most 200 bytes.
std::string EncodePlayerPrefsFileName(std::string_view companyName, std::string_view productName);

// A scoped open of the current game's preferences, loaded in full. Read
// access fails (IsOpen false) when there is no location, no file yet, or the
// file cannot be read; write access creates the store folder when needed and
// holds the game's lock until the key is destroyed. A file that does not
// parse is moved aside as "<file>.corrupt" with one error line, and the game
// starts afresh: reads answer their defaults, writes start from no values.
// When it cannot be moved it is reported once and fails either access, so it
// is never overwritten.
class PlayerPrefKey
{
public:
    enum Access
    {
        kReadAccess,
        kWriteAccess,
    };

    explicit PlayerPrefKey(Access access);
    ~PlayerPrefKey();
    PlayerPrefKey(const PlayerPrefKey&) = delete;
    PlayerPrefKey& operator=(const PlayerPrefKey&) = delete;

    bool IsOpen() const { return m_IsOpen; }
    PrefValues& GetValues() { return m_Values; }
    const PrefValues& GetValues() const { return m_Values; }
    // Replaces the file with the values; write access only. False when the
    // file could not be replaced (the old file then stays as it was).
    bool Save();

private:
    bool OpenForReading();
    bool OpenForWriting();

    // What reading the file with the game's lock held found; a corrupt file
    // leaves the values empty and is moved aside when it can be. With
    // kUnreadable, errno tells why.
    enum class LockedRead
    {
        kSound,
        kNoFile,
        kUnreadable,
        kCorruptSetAside,
        kCorruptKept,
    };
    LockedRead ReadHoldingLock();

    std::string m_FilePath;
    PrefValues m_Values;
    int m_LockDescriptor = -1;
    bool m_IsOpen = false;
};

// Low-level access. Names are cut at their first zero byte and match without
// ASCII case. Reads answer the changes waiting, else read the game's file.
// Changes wait for WritePendingPlayerPrefs; the first change after a write
// opens the store for writing to learn whether it takes changes, and when it
// does not, the change is refused with the reason logged.

// False when nothing could be stored.
bool WritePrefDWORD(std::string_view name, uint32_t value);
// The stored 4 bytes of an integer or 4-byte binary value, else the default.
uint32_t ReadPrefDWORD(std::string_view name, uint32_t defaultValue);
// Stores the text up to its first zero byte; false when nothing was stored.
bool WritePrefString(std::string_view name, std::string_view value);
// A stored string up to its first zero byte (a stored empty string reads as
// ""); the default for a missing value, another kind, or a string value
// without any bytes.
std::string ReadPrefString(std::string_view name, std::string_view defaultValue);
// True for a stored value of any kind.
bool HasPrefValue(std::string_view name);
// Removes the value (the game's file is created when missing); false when
// the file could not be written.
bool DeletePrefValue(std::string_view name);
// Removes every value of the current game: its file goes at the next write,
// and nothing else; false without a location.
bool DeletePlayerPrefsFile();

// Writes the changes waiting, in one replacement of the game's file (or its
// removal after DeletePlayerPrefsFile). True when there were none or they
// were written; a store that refuses them is reported, and they are dropped.
bool WritePendingPlayerPrefs();
