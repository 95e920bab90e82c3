#include "PlatformDependent/FileSystem/FileUtilities.h"

#include "PlatformDependent/PlatformErrors/PlatformErrors.h"
#include "Runtime/Utilities/AsciiStrings.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
std::string g_BaseFolder;

bool PathExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The entry of folder whose name equals name ignoring ASCII case; empty
// when there is none. Entries are compared in name order so the choice does
// not depend on directory order.
std::string FindEntryIgnoringCase(const std::string& folder, std::string_view name)
{
    DIR* directory = opendir(folder.empty() ? "." : folder.c_str());
    if (directory == nullptr)
        return std::string();
    std::string best;
    while (const dirent* entry = readdir(directory))
    {
        const std::string_view candidate(entry->d_name);
        if (StrICmp(candidate, name) == 0 && (best.empty() || candidate < best))
            best = candidate;
    }
    closedir(directory);
    return best;
}
} // namespace

std::string ResolvePathOnDisk(std::string_view path)
{
    const std::string asGiven(path);
    if (path.empty() || PathExists(asGiven))
        return asGiven;

    std::string resolved;
    size_t start = 0;
    if (path.front() == '/')
    {
        resolved = "/";
        start = 1;
    }
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(start, end - start);
        if (!component.empty())
        {
            std::string next = resolved.empty() || resolved.back() == '/' ? resolved + std::string(component)
                                                                          : resolved + "/" + std::string(component);
            if (!PathExists(next) && component != "." && component != "..")
            {
                const std::string folder = resolved.empty() ? std::string() : resolved;
                const std::string match = FindEntryIgnoringCase(folder, component);
                if (match.empty())
                    return asGiven;
                next = resolved.empty() || resolved.back() == '/' ? resolved + match : resolved + "/" + match;
            }
            resolved = next;
        }
        start = end + 1;
    }
    return resolved;
}

int OpenFileDescriptor(std::string_view path, FileOpenMode mode)
{
    int flags = 0;
    switch (mode)
    {
    case kFileRead:
        flags = O_RDONLY;
        break;
    case kFileWrite:
        flags = O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case kFileReadWrite:
        flags = O_RDWR | O_CREAT;
        break;
    default:
        return -1;
    }
    const std::string onDisk = ResolvePathOnDisk(path);
    if (onDisk.empty())
        return -1;
    // Without O_NONBLOCK a named pipe would hold the open until a writer
    // comes; the flag changes nothing for the regular files kept below.
    int descriptor;
    do
        descriptor = open(onDisk.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return -1;
    // Folders, pipes, sockets and devices open on POSIX; the engine only
    // ever means regular files.
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
    {
        const bool isFolder = S_ISDIR(info.st_mode);
        close(descriptor);
        errno = isFolder ? EISDIR : ENODEV;
        return -1;
    }
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

std::string GetFileReadProblem(std::string_view path)
{
    const int descriptor = OpenFileDescriptor(path, kFileRead);
    if (descriptor >= 0)
    {
        close(descriptor);
        return std::string();
    }
    const int error = errno;
    if (error == EISDIR)
        return "it is a folder";
    if (error == ENODEV)
        return "it is not a regular file (a pipe, socket or device)";
    return FormatSystemErrorMessage(error);
}

bool IsAbsolutePath(std::string_view path)
{
    if (path.empty())
        return false;
    if (path[0] == '/' || path[0] == '\\')
        return true;
    return path.size() >= 2 && path[1] == ':';
}

bool IsPathInsideFolder(std::string_view path, std::string_view folder)
{
    const std::filesystem::path normalPath = std::filesystem::path(path).lexically_normal();
    const std::filesystem::path normalFolder = std::filesystem::path(folder).lexically_normal();
    if (!normalPath.is_absolute() || !normalFolder.is_absolute())
        return false;
    const std::filesystem::path relative = normalPath.lexically_relative(normalFolder);
    return !relative.empty() && relative != "." && *relative.begin() != "..";
}

std::string MakeAbsolutePath(std::string_view path)
{
    if (IsAbsolutePath(path))
        return std::string(path);
    return AppendPathName(g_BaseFolder, path);
}

void SetBaseFolder(std::string_view path)
{
    g_BaseFolder = path;
    ConvertBackslashesToSlashes(g_BaseFolder);
}

const std::string& GetBaseFolder()
{
    return g_BaseFolder;
}

std::string GetApplicationPath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

std::string GetApplicationFolder()
{
    return DeleteLastPathComponent(GetApplicationPath());
}

std::string FindDataFolderForApplication(std::string_view applicationPath)
{
    const std::string besideBundle = AppendPathName(applicationPath, "Contents/Data");
    const std::string besideExecutable = AppendPathName(DeleteLastPathComponent(applicationPath), "Data");
    if (IsFileCreated(AppendPathName(besideBundle, "mainData")))
        return besideBundle;
    if (IsFileCreated(AppendPathName(besideExecutable, "mainData")))
        return besideExecutable;
    return std::string();
}

std::string FindDataFolder()
{
    return FindDataFolderForApplication(GetApplicationPath());
}

bool IsFileReadable(std::string_view path)
{
    const int descriptor = OpenFileDescriptor(path, kFileRead);
    if (descriptor < 0)
        return false;
    close(descriptor);
    return true;
}

bool IsFileCreated(std::string_view path)
{
    return IsFileReadable(MakeAbsolutePath(path));
}

namespace
{
int64_t DescriptorLength(int descriptor)
{
    struct stat info;
    if (fstat(descriptor, &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}
} // namespace

int64_t GetFileLength(std::string_view path)
{
    const int descriptor = OpenFileDescriptor(path, kFileRead);
    if (descriptor < 0)
        return 0;
    const int64_t length = DescriptorLength(descriptor);
    close(descriptor);
    return length < 0 ? 0 : length;
}

bool ReadWholeFile(std::string& out, std::string_view path)
{
    File file;
    if (!file.Open(path, kFileRead))
        return false;
    const int64_t length = GetFileLength(path);
    out.resize(static_cast<size_t>(length));
    if (length == 0)
        return true;
    if (file.Read(0, out.data(), length) != length)
    {
        out.clear();
        return false;
    }
    return true;
}

namespace
{
constexpr size_t kTemporarySuffixLength = 6;
// Marks a writer's temporary, so a file of the user's that merely follows
// "<file>." with six letters ("shot.png.backup") is never taken for one.
constexpr std::string_view kTemporaryMarker = ".writing-";

// "<file>.writing-XXXXXX": the file's name, the marker and six letters or
// digits.
bool IsTemporaryNameOf(std::string_view name, std::string_view fileName)
{
    const size_t prefixLength = fileName.size() + kTemporaryMarker.size();
    if (name.size() != prefixLength + kTemporarySuffixLength || name.substr(0, fileName.size()) != fileName ||
        name.substr(fileName.size(), kTemporaryMarker.size()) != kTemporaryMarker)
        return false;
    for (const char c : name.substr(prefixLength))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A writer holds an exclusive lock on its temporary file from just after
// making it until it has been renamed, and the lock goes with the writer's
// process: a temporary nobody holds was left by a writer that died. A file
// is removed only while its remover holds the lock and the name still leads
// to it.
void RemoveStaleTemporaryFiles(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string fileName = slash == std::string::npos ? target : target.substr(slash + 1);
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr)
        return;
    std::vector<std::string> candidates;
    while (const dirent* entry = readdir(directory))
        if (IsTemporaryNameOf(entry->d_name, fileName))
            candidates.emplace_back(folder + "/" + entry->d_name);
    closedir(directory);
    for (const std::string& path : candidates)
    {
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (descriptor < 0)
            continue;
        struct stat held;
        struct stat named;
        if (fstat(descriptor, &held) == 0 && S_ISREG(held.st_mode) && flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
            lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            unlink(path.c_str());
        close(descriptor);
    }
}

// Makes and locks a new temporary file beside target. Its mode comes from
// the creation mask like any new file's. -1 when none can be made.
int CreateLockedTemporaryFile(const std::string& target, std::string& outPath)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        outPath = target;
        outPath += kTemporaryMarker;
        for (size_t i = 0; i < kTemporarySuffixLength; ++i)
            outPath += kLetters[random() % (sizeof(kLetters) - 1)];
        const int descriptor = open(outPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor < 0)
        {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        int locked;
        do
            locked = flock(descriptor, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        // Between making and locking it, another writer's clean-up may have
        // taken the file for a dead writer's: then it has no name any more.
        struct stat info;
        if (locked == 0 && fstat(descriptor, &info) == 0 && info.st_nlink > 0)
            return descriptor;
        close(descriptor);
        if (locked != 0)
        {
            unlink(outPath.c_str());
            return -1;
        }
    }
    return -1;
}
} // namespace

bool WriteFileAtomically(std::string_view path, const void* data, size_t size)
{
    const std::string target(path);
    RemoveStaleTemporaryFiles(target);
    std::string temporaryPath;
    const int descriptor = CreateLockedTemporaryFile(target, temporaryPath);
    if (descriptor < 0)
        return false;
    // A file that is replaced keeps its permissions.
    struct stat existing;
    bool ok = stat(target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode) ||
              fchmod(descriptor, existing.st_mode & 0777) == 0;
    const char* bytes = static_cast<const char*>(data);
    size_t written = 0;
    while (ok && written < size)
    {
        const ssize_t result = write(descriptor, bytes + written, size - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        written += size_t(result);
    }
    // Flushed before the rename, so a crash leaves the old file or the new
    // one; the lock is held until the temporary name is gone.
    ok = ok && written == size && fsync(descriptor) == 0 && rename(temporaryPath.c_str(), target.c_str()) == 0;
    if (!ok)
        unlink(temporaryPath.c_str());
    const bool closed = close(descriptor) == 0;
    return ok && closed;
}
