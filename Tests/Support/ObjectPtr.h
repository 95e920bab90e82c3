#pragma once

#include "Runtime/Objects/BaseObject.h"

#include <memory>

// An engine object a test owns: destroyed (and forgotten by its file) when
// the handle goes.
struct ObjectDeleter
{
    void operator()(Object* object) const { DestroyObject(object); }
};
template <class T> using ObjectPtr = std::unique_ptr<T, ObjectDeleter>;

template <class T> ObjectPtr<T> CreateOwnedObject(InstanceID id = 0, ObjectCreationMode mode = kCreateObjectDefault)
{
    return ObjectPtr<T>(CreateObject<T>(id, mode));
}
