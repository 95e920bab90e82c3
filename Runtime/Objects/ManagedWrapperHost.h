#pragma once

#include <cstdint>

// A managed object of the scripting runtime; opaque to the engine.
struct ManagedObject;

// What the object system needs of the scripting runtime to keep an engine
// object's managed wrapper alive, to cut the wrapper's link back to the
// engine object, and to let the collector decide which wrappers scripts still
// hold. The engine's wiring installs the runtime's; without it no
// wrapper can be bound.
class ManagedWrapperHost
{
public:
    virtual ~ManagedWrapperHost() = default;

    // A pinned strong handle that keeps the wrapper alive; 0 on failure.
    virtual uint32_t NewPinnedHandle(ManagedObject* wrapper) = 0;
    // A weak handle that tracks resurrection; 0 on failure.
    virtual uint32_t NewWeakHandle(ManagedObject* wrapper) = 0;
    // The handle's object, null once a weak handle's target was collected.
    virtual ManagedObject* GetHandleTarget(uint32_t handle) = 0;
    virtual void FreeHandle(uint32_t handle) = 0;
    // Clears the wrapper's cached engine-object pointer, so its next use
    // resolves the instance id again.
    virtual void ClearCachedObjectPointer(ManagedObject* wrapper) = 0;
    // A full collection of the managed heap: wrappers no script references
    // any more are freed and their weak handles read null afterwards.
    virtual void CollectGarbage() = 0;
};

// Null until the scripting host starts (and again after it shuts down).
ManagedWrapperHost* GetManagedWrapperHost();
void SetManagedWrapperHost(ManagedWrapperHost* host);
