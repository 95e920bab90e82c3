/*
 * Points a by-name reader at one object's bytes in the cache, then lets the object pull its fields
 * through it.
 */
#include "Runtime/Serialize/SerializedFileTypeTreeRead.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/BlockCache.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

bool ReadObjectByTypeTree(Object& object, const TypeTree& storedTree, BlockCache& cache, int32_t byteStart,
                          int32_t byteSize, uint32_t options, int& outPosition)
{
    SafeBinaryRead reader;
    reader.Init(storedTree, byteStart, byteSize, options);
    reader.GetStream().BeginRead(cache, byteStart, byteSize);
    // Fields the stored layout lacks keep their defaults.
    object.ResetToDefaults();
    object.ReadByTypeTree(reader);
    // Taken only after the last field is read, since ending the stream yields the final position.
    outPosition = reader.GetStream().End();
    return true;
}
