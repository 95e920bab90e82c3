/*
 * Turns a link's stored instance id into an object pointer on first use, and reads the id back
 * through that pointer afterwards.
 */
#include "Runtime/Objects/LazyObjectRef.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"

InstanceID LazyObjectRefBase::ResolvedInstanceID() const
{
    return GetResolvedPointer()->GetInstanceID();
}

Object* LazyObjectRefBase::Resolve(ClassID expectedClass)
{
    if (IsResolved())
        return GetResolvedPointer();
    const InstanceID id = GetInstanceID();
    Object* object = LoadObjectByInstanceID(id);
    if (object != nullptr && !object->IsDerivedFromClass(expectedClass))
    {
        ErrorString(FormatString("The object %d of class %s is referenced where a %s is expected; the reference is "
                                 "treated as null",
                                 id, object->GetClassName().c_str(),
                                 GetClassRegistry().ClassIDToName(expectedClass).c_str()));
        object = nullptr;
    }
    // A failed load and a class mismatch both arrive here as null; the word becomes 0, which
    // counts as resolved, so later calls neither load nor report again.
    SetResolved(object);
    return object;
}
