#pragma once

#include <cstdint>

class Object;
using InstanceID = int32_t;

// What the object system asks of the serialized-file manager: whether an id
// belongs to a stored object, loading it on a miss, and forgetting an object
// that is being destroyed. Installed by the manager when it is created, so
// the object base does not depend on serialization.
class PersistentObjectSource
{
public:
    virtual ~PersistentObjectSource() = default;

    virtual bool IsInstanceIDLoadable(InstanceID id) = 0;
    // The stored object registered under exactly this id, or null.
    virtual Object* LoadObject(InstanceID id) = 0;
    // Mode 1: the object is being destroyed; a file-bound object is marked
    // destroyed in its file and loses its binding.
    virtual void ForgetObject(InstanceID id, int mode) = 0;
};

PersistentObjectSource* GetPersistentObjectSource();
void SetPersistentObjectSource(PersistentObjectSource* source);
