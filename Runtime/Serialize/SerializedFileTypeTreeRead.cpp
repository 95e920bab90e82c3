#include "Runtime/Serialize/SerializedFileTypeTreeRead.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/BlockCache.h"
#include "Runtime/Utilities/LogAssert.h"

// Reading by name is not linked in yet: an object whose layout changed is
// refused rather than read as if it had not.
bool ReadObjectByTypeTree(Object& object, const TypeTree& /*storedTree*/, BlockCache& cache, int32_t byteStart,
                          int32_t /*byteSize*/, uint32_t /*options*/, int& outPosition)
{
    outPosition = byteStart;
    ErrorString(FormatString("The stored layout of class %s in '%s' differs from the current one and cannot be read",
                             object.GetClassName().c_str(), cache.GetPathName().c_str()));
    return false;
}
