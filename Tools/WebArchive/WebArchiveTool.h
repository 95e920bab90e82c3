#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a command printed and how it ended: 0 done, 1 the archive was
// refused (error holds the reason).
struct WebArchiveToolResult
{
    int exitCode = 0;
    std::string output;
    std::string error;
};

// The header (texts, numbers, header size, levels needed), every level entry
// with its decompressed byte mark, the LZMA properties and every contained
// file's name and size, in name order.
WebArchiveToolResult ListWebArchive(const std::vector<uint8_t>& archive);

// Writes every contained file under folder, making the folders that names
// with "/" need. An archive with a name that is empty, absolute, has an empty,
// "." or ".." part, or would pass through a symbolic link, is refused before
// anything is written, so no file lands outside folder.
WebArchiveToolResult ExtractWebArchive(const std::vector<uint8_t>& archive, const std::string& folder);

// True when name stays inside any folder it is joined to.
bool IsContainedFileName(const std::string& name);
