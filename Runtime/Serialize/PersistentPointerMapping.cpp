/*
 * Forwards conversions between file references and instance ids to one installed mapper, answering
 * null values itself.
 */
#include "Runtime/Serialize/PersistentPointerMapping.h"

namespace
{
FileReferenceMapper* g_FileReferenceMapper = nullptr;
}

void SetFileReferenceMapper(FileReferenceMapper* mapper)
{
    g_FileReferenceMapper = mapper;
}

FileReferenceMapper* GetFileReferenceMapper()
{
    return g_FileReferenceMapper;
}

InstanceID FileIDToInstanceID(FileReference reference)
{
    // Both fields must be 0 to mean null: fileID 0 with pathID 5 is an object in the file itself
    // and goes to the mapper.
    if (g_FileReferenceMapper == nullptr || (reference.fileID == 0 && reference.pathID == 0))
        return 0;
    return g_FileReferenceMapper->FileIDToInstanceID(reference);
}

FileReference InstanceIDToFileID(InstanceID id)
{
    if (g_FileReferenceMapper == nullptr || id == 0)
        return FileReference();
    return g_FileReferenceMapper->InstanceIDToFileID(id);
}
