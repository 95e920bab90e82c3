#pragma once

#include "PlatformDependent/FileSystem/File.h"

#include <cstdint>
#include <string>
#include <string_view>

// The spelling under which a path exists on disk: the path itself when it
// exists as given, else the first match of each missing component compared
// without ASCII case. The path unchanged when nothing matches.
std::string ResolvePathOnDisk(std::string_view path);

// A descriptor opened with the mode's access and creation rules, or -1 with
// errno set. Only regular files open: a folder fails with EISDIR, a pipe,
// socket or device with ENODEV, and opening never waits for a pipe's other
// end.
int OpenFileDescriptor(std::string_view path, FileOpenMode mode);
// Why the path cannot be opened for reading, in words ("it is a folder", "No
// such file or directory"); empty when it can.
std::string GetFileReadProblem(std::string_view path);

// True when the path is not empty and starts with '/' or '\', or its second
// character is ':'.
bool IsAbsolutePath(std::string_view path);
// True when path lies strictly below folder, compared by their text after
// lexical normalisation ("a/b/../c" is "a/c"; links are not followed). Both
// must be absolute; a relative one is never inside.
bool IsPathInsideFolder(std::string_view path, std::string_view folder);
// An absolute path unchanged; anything else joined to the base folder.
std::string MakeAbsolutePath(std::string_view path);
// The folder relative paths are made absolute against (the data folder once
// start-up has found it). Backslashes are stored as '/'.
void SetBaseFolder(std::string_view path);
const std::string& GetBaseFolder();

// The running executable, file name included.
std::string GetApplicationPath();
// The executable's folder, without a trailing '/'.
std::string GetApplicationFolder();
// "<executable>/Contents/Data" or "Data" beside the executable, whichever
// holds "mainData" first; empty when neither does.
std::string FindDataFolder();
// FindDataFolder's rule for a given executable path (tests use it directly).
std::string FindDataFolderForApplication(std::string_view applicationPath);

bool IsFileReadable(std::string_view path);
// IsFileReadable of the path made absolute.
bool IsFileCreated(std::string_view path);
// The size in bytes; 0 when the file cannot be opened or measured.
int64_t GetFileLength(std::string_view path);
// Resizes out to the file's size and reads it whole; out untouched when the
// file cannot be opened or measured, emptied when the read fails.
bool ReadWholeFile(std::string& out, std::string_view path);
// Writes the bytes to a temporary file beside path ("<path>.writing-XXXXXX"),
// flushes it and renames it over path, so the file holds either its old
// contents or all of the new ones. A file that is replaced keeps its
// permissions; a new one gets them from the creation mask. Temporaries of
// the same path that a killed writer left are removed first; one that a
// running writer holds is left alone. False, with the temporary file
// removed, when any step fails.
bool WriteFileAtomically(std::string_view path, const void* data, size_t size);
