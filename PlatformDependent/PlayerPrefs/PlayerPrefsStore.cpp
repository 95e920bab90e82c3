#include "PlatformDependent/PlayerPrefs/PlayerPrefsStore.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/PlatformErrors/PlatformErrors.h"
#include "PlatformDependent/PlayerPrefs/PendingPrefChanges.h"
#include "Runtime/Utilities/AsciiStrings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <vector>

namespace
{
const char kStoreSubfolder[] = "korva/PlayerPrefs";
const char kFileExtension[] = ".prefs";
const char kLockExtension[] = ".lock";
// Encoded names longer than this are cut to kCutNameLength bytes and a hash.
constexpr size_t kMaxNameLength = 180;
constexpr size_t kCutNameLength = 160;

struct PrefsLocation
{
    std::string folder;
    std::string fileName;
};

// Empty folder: no location.
PrefsLocation g_Location;

// The changes made since the last write of the store, and whether the store
// was found writable since then.
PendingPrefChanges g_Pending;
bool g_StoreWritable = false;

// The values of the game's file as last read, with what the file was then
// and the first value of each name: a read of a file that has not changed
// since is answered from here instead of reading and parsing the whole file
// again, which made reading a table of many values take as many readings of
// the file. Our own writes forget it.
struct StoredValuesCache
{
    bool valid = false;
    std::string path;
    struct stat identity = {};
    PrefValues values;
    std::map<std::string, size_t, CaseInsensitiveLess> firstOfName;
};
StoredValuesCache g_Stored;

void ForgetStoredValues()
{
    g_Stored.valid = false;
    g_Stored.values = PrefValues();
    g_Stored.firstOfName.clear();
}

bool HasLocation()
{
    return !g_Location.folder.empty();
}

std::string GetLockFilePath()
{
    return g_Location.folder + "/" + g_Location.fileName + kLockExtension;
}

std::string_view CutAtZero(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

void AppendEncodedName(std::string& out, std::string_view name)
{
    static const char kHexDigits[] = "0123456789ABCDEF";
    for (const char original : name)
    {
        const char c = (original >= 'A' && original <= 'Z') ? static_cast<char>(original - 'A' + 'a') : original;
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ' ')
        {
            out += c;
            continue;
        }
        const uint8_t byte = static_cast<uint8_t>(c);
        out += '%';
        out += kHexDigits[byte >> 4];
        out += kHexDigits[byte & 0xF];
    }
}

uint64_t HashFNV1a(std::string_view text)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : text)
    {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder and its missing parents (owner access only).
bool MakeFolders(const std::string& path)
{
    for (size_t end = path.find('/', 1);; end = path.find('/', end + 1))
    {
        const std::string prefix = path.substr(0, end);
        if (mkdir(prefix.c_str(), 0700) != 0 && (errno != EEXIST || !IsFolder(prefix)))
            return false;
        if (end == std::string::npos)
            return true;
    }
}

// The whole file into out. False with errno set when it cannot be read.
// The file layer's reader is not used: it falls back to names that differ
// in case, and store names are exact.
bool ReadFileBytes(const std::string& path, std::string& out)
{
    // O_NONBLOCK: a named pipe in place of the store must not hold the open
    // until a writer comes. It changes nothing for a regular file.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
    {
        const bool isFolder = S_ISDIR(info.st_mode);
        close(descriptor);
        errno = isFolder ? EISDIR : ENODEV;
        return false;
    }
    out.clear();
    char buffer[16384];
    for (;;)
    {
        const ssize_t got = read(descriptor, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            const int error = errno;
            close(descriptor);
            errno = error;
            return false;
        }
        if (got == 0)
            break;
        out.append(buffer, static_cast<size_t>(got));
    }
    close(descriptor);
    return true;
}

// An exclusive lock on the game's lock file; -1 when it cannot be taken.
// The lock file is never removed (a waiting writer would then lock a file
// nobody else sees) and never followed through a link.
int LockGame()
{
    const std::string path = GetLockFilePath();
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return -1;
    int result;
    do
        result = flock(descriptor, LOCK_EX);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

const char kCorruptExtension[] = ".corrupt";

// A corrupt file that could not be moved aside, reported once rather than at
// every read.
std::string g_ReportedCorruptFile;

// Moves a file that does not parse aside as "<file>.corrupt" (replacing an
// older one), so the game goes on with a fresh store and the person can still
// look at what was there. One line says so. The caller holds the game's lock:
// without it, another writer's sound file could be moved away.
bool SetCorruptFileAside(const std::string& path, const std::string& reason)
{
    const std::string aside = path + kCorruptExtension;
    if (rename(path.c_str(), aside.c_str()) != 0)
    {
        if (g_ReportedCorruptFile != path)
            ErrorString(FormatString("Player preferences file '%s' is corrupt (%s) and could not be moved aside: %s",
                                     path.c_str(), reason.c_str(), FormatSystemErrorMessage(errno).c_str()));
        g_ReportedCorruptFile = path;
        return false;
    }
    ErrorString(FormatString("Player preferences file '%s' is corrupt (%s); it was moved to '%s' and the "
                             "preferences start afresh",
                             path.c_str(), reason.c_str(), aside.c_str()));
    return true;
}

// ReadFileBytes reports a pipe, socket or device in the store's place as
// ENODEV, whose system text would mislead.
std::string DescribeError(int error)
{
    return error == ENODEV ? "it is not a regular file" : FormatSystemErrorMessage(error);
}

void ReportWriteFailure(const std::string& path, int error)
{
    ErrorString(
        FormatString("Could not save player preferences to '%s': %s", path.c_str(), DescribeError(error).c_str()));
}
} // namespace

std::string EncodePlayerPrefsFileName(std::string_view companyName, std::string_view productName)
{
    std::string name;
    AppendEncodedName(name, companyName);
    name += '.';
    AppendEncodedName(name, productName);
    if (name.size() > kMaxNameLength)
    {
        // '~' never comes out of the encoding, so a cut name cannot equal a
        // whole one.
        const std::string hash = FormatString("~%016llx", static_cast<unsigned long long>(HashFNV1a(name)));
        name.resize(kCutNameLength);
        name += hash;
    }
    return name + kFileExtension;
}

std::string GetDefaultPlayerPrefsFolder()
{
    const char* configHome = getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/')
        return std::string(configHome) + "/" + kStoreSubfolder;
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/" + kStoreSubfolder;
    return std::string();
}

void SetPlayerPrefsLocation(std::string_view companyName, std::string_view productName, std::string_view storeFolder)
{
    std::string folder(storeFolder);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || folder.front() != '/')
    {
        ErrorString(FormatString("Player preferences need an absolute store folder (got '%s')", folder.c_str()));
        return;
    }
    // The changes made so far belong to the game they were made for.
    WritePendingPlayerPrefs();
    g_Location.folder = folder;
    g_Location.fileName = EncodePlayerPrefsFileName(CutAtZero(companyName), CutAtZero(productName));
}

void SetPlayerPrefsLocation(std::string_view companyName, std::string_view productName)
{
    SetPlayerPrefsLocation(companyName, productName, GetDefaultPlayerPrefsFolder());
}

void ClearPlayerPrefsLocation()
{
    WritePendingPlayerPrefs();
    g_Location = PrefsLocation();
}

std::string GetPlayerPrefsFilePath()
{
    if (!HasLocation())
        return std::string();
    return g_Location.folder + "/" + g_Location.fileName;
}

PlayerPrefKey::PlayerPrefKey(Access access)
{
    if (!HasLocation())
        return;
    m_FilePath = GetPlayerPrefsFilePath();
    m_IsOpen = access == kWriteAccess ? OpenForWriting() : OpenForReading();
}

PlayerPrefKey::~PlayerPrefKey()
{
    if (m_LockDescriptor >= 0)
        close(m_LockDescriptor); // releases the lock
}

bool PlayerPrefKey::OpenForReading()
{
    std::string bytes;
    if (!ReadFileBytes(m_FilePath, bytes))
    {
        // No file yet is the common case of a new game, not an error.
        if (errno != ENOENT && errno != ENOTDIR)
            ErrorString(FormatString("Could not read player preferences '%s': %s", m_FilePath.c_str(),
                                     DescribeError(errno).c_str()));
        return false;
    }
    std::string error;
    if (m_Values.Deserialize(bytes, error))
        return true;
    m_Values = PrefValues();

    // Only a writer may move the file aside; by the time the lock is ours,
    // another writer may have replaced the file with a sound one.
    const int lock = LockGame();
    if (lock < 0)
    {
        if (g_ReportedCorruptFile != m_FilePath)
            ErrorString(
                FormatString("Player preferences file '%s' is corrupt (%s)", m_FilePath.c_str(), error.c_str()));
        g_ReportedCorruptFile = m_FilePath;
        return false;
    }
    const LockedRead read = ReadHoldingLock();
    close(lock);
    return read == LockedRead::kSound;
}

PlayerPrefKey::LockedRead PlayerPrefKey::ReadHoldingLock()
{
    std::string bytes;
    if (!ReadFileBytes(m_FilePath, bytes))
        return errno == ENOENT ? LockedRead::kNoFile : LockedRead::kUnreadable;
    std::string error;
    if (m_Values.Deserialize(bytes, error))
        return LockedRead::kSound;
    m_Values = PrefValues();
    return SetCorruptFileAside(m_FilePath, error) ? LockedRead::kCorruptSetAside : LockedRead::kCorruptKept;
}

bool PlayerPrefKey::OpenForWriting()
{
    if (!MakeFolders(g_Location.folder))
    {
        ReportWriteFailure(m_FilePath, errno);
        return false;
    }
    m_LockDescriptor = LockGame();
    if (m_LockDescriptor < 0)
    {
        ReportWriteFailure(m_FilePath, errno);
        return false;
    }
    switch (ReadHoldingLock())
    {
    case LockedRead::kUnreadable:
        ReportWriteFailure(m_FilePath, errno);
        return false;
    case LockedRead::kCorruptKept:
        // Saving over a file that could not be moved aside would lose it.
        return false;
    case LockedRead::kSound:
    case LockedRead::kNoFile:
    case LockedRead::kCorruptSetAside:
        break;
    }
    return true;
}

bool PlayerPrefKey::Save()
{
    if (!m_IsOpen || m_LockDescriptor < 0)
        return false;
    // The file holds its old contents or all of the new ones, whatever
    // happens to this process meanwhile.
    const std::string bytes = m_Values.Serialize();
    ForgetStoredValues();
    if (!WriteFileAtomically(m_FilePath, bytes.data(), bytes.size()))
    {
        ReportWriteFailure(m_FilePath, errno);
        return false;
    }
    return true;
}

namespace
{
// Whether changes may wait for the next write: the store could be opened for
// writing (its folder made, its lock taken, the file read or set aside when
// corrupt) since the last write. A refusal is reported as each write reports
// it, and nothing waits.
bool StoreTakesChanges()
{
    if (!HasLocation())
        return false;
    if (!g_StoreWritable)
        g_StoreWritable = PlayerPrefKey(PlayerPrefKey::kWriteAccess).IsOpen();
    return g_StoreWritable;
}

// The same file, unchanged: a replacement has another inode or change time,
// a change in place another size or modification time.
bool IsSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The stored value of a name, read from the game's file when it changed
// since the last read; null for none.
const PrefValue* FindStoredValue(std::string_view name)
{
    if (!HasLocation())
        return nullptr;
    const std::string path = GetPlayerPrefsFilePath();
    // Looked at before the read: a file replaced meanwhile is read again
    // next time, never taken for the one read.
    struct stat before;
    const bool regular = stat(path.c_str(), &before) == 0 && S_ISREG(before.st_mode);
    if (!(regular && g_Stored.valid && g_Stored.path == path && IsSameFile(before, g_Stored.identity)))
    {
        ForgetStoredValues();
        PlayerPrefKey key(PlayerPrefKey::kReadAccess);
        if (!key.IsOpen())
            return nullptr;
        g_Stored.values = std::move(key.GetValues());
        const std::vector<PrefValue>& values = g_Stored.values.GetValues();
        for (size_t i = 0; i < values.size(); ++i)
            g_Stored.firstOfName.emplace(values[i].name, i);
        g_Stored.path = path;
        g_Stored.identity = before;
        g_Stored.valid = regular;
    }
    const auto found = g_Stored.firstOfName.find(name);
    return found != g_Stored.firstOfName.end() ? &g_Stored.values.GetValues()[found->second] : nullptr;
}

// The pending change of a name, else the stored value; null for neither.
// A stored value stays valid until the next read or write.
const PrefValue* FindCurrentValue(std::string_view name)
{
    const PrefValue* pending = nullptr;
    switch (g_Pending.Find(name, pending))
    {
    case PendingPrefChanges::Outcome::kSet:
        return pending;
    case PendingPrefChanges::Outcome::kRemoved:
        return nullptr;
    case PendingPrefChanges::Outcome::kUnchanged:
        break;
    }
    return FindStoredValue(name);
}

// Removes the current game's file and nothing else; true when no file is
// left.
bool RemoveStoreFile()
{
    // Without a store folder there is nothing to delete, and nothing is made.
    if (!IsFolder(g_Location.folder))
        return true;
    const int lock = LockGame();
    const std::string path = GetPlayerPrefsFilePath();
    ForgetStoredValues();
    const bool removed = unlink(path.c_str()) == 0 || errno == ENOENT;
    if (!removed)
        ReportWriteFailure(path, errno);
    if (lock >= 0)
        close(lock);
    return removed;
}
} // namespace

bool WritePrefDWORD(std::string_view name, uint32_t value)
{
    if (!StoreTakesChanges())
        return false;
    char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    g_Pending.Set(CutAtZero(name), kPrefValueDWORD, std::string_view(bytes, 4));
    return true;
}

uint32_t ReadPrefDWORD(std::string_view name, uint32_t defaultValue)
{
    const PrefValue* value = FindCurrentValue(CutAtZero(name));
    if (value == nullptr || (value->type != kPrefValueDWORD && value->type != kPrefValueBinary) ||
        value->data.size() != 4)
        return defaultValue;
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i)
        result |= static_cast<uint32_t>(static_cast<uint8_t>(value->data[i])) << (8 * i);
    return result;
}

bool WritePrefString(std::string_view name, std::string_view value)
{
    if (!StoreTakesChanges())
        return false;
    std::string data(CutAtZero(value));
    data += '\0';
    g_Pending.Set(CutAtZero(name), kPrefValueString, data);
    return true;
}

std::string ReadPrefString(std::string_view name, std::string_view defaultValue)
{
    const PrefValue* value = FindCurrentValue(CutAtZero(name));
    if (value == nullptr || value->type != kPrefValueString || value->data.empty())
        return std::string(defaultValue);
    return std::string(CutAtZero(value->data));
}

bool HasPrefValue(std::string_view name)
{
    return FindCurrentValue(CutAtZero(name)) != nullptr;
}

bool DeletePrefValue(std::string_view name)
{
    if (!StoreTakesChanges())
        return false;
    g_Pending.Remove(CutAtZero(name));
    return true;
}

bool DeletePlayerPrefsFile()
{
    if (!HasLocation())
        return false;
    g_Pending.RemoveAll();
    return true;
}

bool WritePendingPlayerPrefs()
{
    g_StoreWritable = false;
    if (g_Pending.IsEmpty())
        return true;
    // Taken before anything can fail: changes the store refused are reported
    // once and not tried again at every frame.
    PendingPrefChanges pending = std::move(g_Pending);
    g_Pending.Clear();
    if (!HasLocation())
        return false;
    if (!pending.ChangesNames())
        return RemoveStoreFile();
    PlayerPrefKey key(PlayerPrefKey::kWriteAccess);
    if (!key.IsOpen())
        return false;
    pending.ApplyTo(key.GetValues());
    return key.Save();
}
