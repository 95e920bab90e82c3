#pragma once

#include <cstdint>

using InstanceID = int32_t;

// A persistent pointer stored as a file reference: m_FileID 0 for the file
// itself or n for its n-th external reference, m_PathID the object's local
// id in that file.
struct FileReference
{
    int32_t fileID = 0;
    int32_t pathID = 0;
};

// Converts file references while one serialized file is read or written.
// Installed by the serialized-file manager; the transfers reach it only for
// streams whose options say pointers are file references.
class FileReferenceMapper
{
public:
    virtual ~FileReferenceMapper() = default;
    // 0 for a null or unknown reference.
    virtual InstanceID FileIDToInstanceID(FileReference reference) = 0;
    virtual FileReference InstanceIDToFileID(InstanceID id) = 0;
};

// Null (the default) maps every reference to the null pointer.
void SetFileReferenceMapper(FileReferenceMapper* mapper);
FileReferenceMapper* GetFileReferenceMapper();

InstanceID FileIDToInstanceID(FileReference reference);
FileReference InstanceIDToFileID(InstanceID id);
