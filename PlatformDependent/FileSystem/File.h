#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum FileOpenMode : int
{
    kFileRead = 0,
    kFileWrite = 1,     // always created anew (truncated)
    kFileReadWrite = 2, // created when missing
};

// A raw file opened on an engine path (UTF-8, '/' separators). Names that do
// not exist as spelled are looked up case-insensitively, component by
// component, so data made on case-insensitive systems opens here. Used by one
// thread at a time; the owner decides when it is closed.
class File
{
public:
    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Closes first. A failed open keeps the path and leaves the file closed.
    bool Open(std::string_view path, FileOpenMode mode);
    // Exactly count bytes from position, or 0: a short read is a failure.
    // Reading a closed file logs an error.
    int64_t Read(int64_t position, void* destination, int64_t count);
    // Writes exactly count bytes at position; false on any failure.
    bool Write(int64_t position, const void* source, int64_t count);
    // Always true; a close the system refuses is logged.
    bool Close();

    bool IsOpen() const { return m_Descriptor >= 0; }
    const std::string& GetPath() const { return m_Path; }
    // The offset the next sequential read starts at; -1 after a failure.
    int64_t GetPosition() const { return m_Position; }

private:
    int m_Descriptor = -1;
    int64_t m_Position = 0;
    std::string m_Path;
};
