/*
 * Reads and writes at explicit offsets through one descriptor, which the object holds from a
 * successful open until the next open, close or destruction. Only opening and reading move the
 * stored position; writing leaves it alone.
 */
#include "PlatformDependent/FileSystem/File.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cerrno>
#include <unistd.h>

File::~File()
{
    Close();
}

bool File::Open(std::string_view path, FileOpenMode mode)
{
    Close();
    m_Path = path;
    m_Descriptor = OpenFileDescriptor(path, mode);
    m_Position = 0;
    return m_Descriptor >= 0;
}

int64_t File::Read(int64_t position, void* destination, int64_t count)
{
    if (m_Descriptor < 0)
    {
        ErrorString("Reading failed because the file was not opened");
        return 0;
    }
    if (position < 0 || count < 0)
    {
        m_Position = -1;
        return 0;
    }
    // Positioned reads: no seek state to get wrong between callers.
    int64_t done = 0;
    char* bytes = static_cast<char*>(destination);
    while (done < count)
    {
        // A partial transfer continues where it stopped: if 60 of 100 bytes arrive, the next call
        // asks for 40 at position + 60.
        const ssize_t result = pread(m_Descriptor, bytes + done, static_cast<size_t>(count - done), position + done);
        if (result < 0 && errno == EINTR)
            continue;
        // Zero means the file ended early; bytes already copied stay in the destination.
        if (result <= 0)
        {
            m_Position = -1;
            return 0;
        }
        done += result;
    }
    // A read of zero bytes also returns 0, so only the position tells it from a failure.
    m_Position = position + count;
    return count;
}

bool File::Write(int64_t position, const void* source, int64_t count)
{
    if (m_Descriptor < 0 || position < 0 || count < 0)
        return false;
    int64_t done = 0;
    const char* bytes = static_cast<const char*>(source);
    while (done < count)
    {
        const ssize_t result = pwrite(m_Descriptor, bytes + done, static_cast<size_t>(count - done), position + done);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        done += result;
    }
    return true;
}

bool File::Close()
{
    // After EINTR, Linux has already released the descriptor, so closing is not retried.
    if (m_Descriptor >= 0 && close(m_Descriptor) != 0 && errno != EINTR)
        ErrorString("Closing file " + m_Path);
    m_Descriptor = -1;
    m_Path.clear();
    return true;
}
