#pragma once

#include <string>

class SerializedFile;

struct SerializedFileDumpOptions
{
    // Arrays longer than this show their count but not their elements.
    int maximumShownElements = 1024;
};

// The text serdump prints for an opened file. Answers false when an object
// could not be followed through its stored type tree (the text says where).
bool DumpSerializedFile(const SerializedFile& file, const std::string& path, const SerializedFileDumpOptions& options,
                        std::string& out);
