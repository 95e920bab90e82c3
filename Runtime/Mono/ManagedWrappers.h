#pragma once

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagedWrapperHost.h"
#include "Runtime/Objects/PersistentObjectSource.h"

#include <cstdint>

class Object;
struct MonoClass;
struct MonoObject;

// The link between engine objects and the managed objects scripts see. A
// wrapper is an instance of KorvaEngine.Object (or a class derived from it)
// whose first two fields hold the engine object's instance id and a cached
// pointer to it; the engine object keeps the wrapper alive through a pinned
// strong GC handle, so the wrapper never moves while the link exists. The
// instance id stays in the wrapper for its whole life; the cached pointer is
// cleared whenever the link ends (the object is destroyed, an assembly reload
// unbinds every wrapper, the unused-asset collection lets the collector
// decide). Main thread only.

// The wrapper of the object: the one it keeps, else a new one of the managed
// class the manager's class table names for its class id, built without
// running a constructor. Null for null, for a script component (whose only
// wrapper is its script instance) and for a class without a managed class
// (or before the engine assembly is loaded).
MonoObject* GetOrCreateManagedWrapper(Object* object);
// The same for the object an instance id names (looked up, else loaded from
// its file); null for 0 and for ids that name nothing.
MonoObject* GetOrCreateManagedWrapperByID(InstanceID id);
// Writes the object's instance id and address into the wrapper and binds the
// wrapper to the object. Returns the wrapper.
MonoObject* ConnectManagedWrapper(MonoObject* wrapper, Object& object);

// Clears both link fields of a wrapper, so it no longer reaches any engine
// object (its instance id included); the object's own hold on the wrapper
// is released separately. Nothing for null.
void DisconnectManagedWrapper(MonoObject* wrapper);

// The cached engine object of a wrapper; null for null and once the link has
// ended.
Object* GetNativeFromManagedWrapper(MonoObject* wrapper);
// The instance id the wrapper was made for; 0 for null.
InstanceID GetInstanceIDFromManagedWrapper(MonoObject* wrapper);
// The engine object behind a wrapper: the cached one, else the object its
// instance id names (which may load it from its file). Null for a null
// wrapper and for a wrapper whose object was destroyed.
Object* ResolveManagedWrapper(MonoObject* wrapper);

// Equality of engine objects as scripts see it: a null reference and a
// wrapper whose object is gone both count as null; two non-null sides are
// equal when they name the same instance id.
bool CompareManagedObjects(MonoObject* a, MonoObject* b);

// Wrappers of native records shared by reference count (not engine objects):
// a new managed object of the class with the record's address in its first
// field; the wrapper holds one reference, which its finaliser gives back
// through a binding. Null for a null record or a class without that field.
template <class Record> MonoObject* WrapRefCountedObject(Record* record, MonoClass* klass);
// The part of WrapRefCountedObject that does not depend on the record type.
MonoObject* NewRefCountedWrapper(void* record, MonoClass* klass);
// The record address a wrapper made by WrapRefCountedObject holds; null for
// null.
void* GetRefCountedRecord(MonoObject* wrapper);

// The engine class a managed class stands for: the first class of its
// ancestry (itself included) in the namespace "KorvaEngine" whose name is a
// registered engine class; "ScriptableObject" counts as "MonoBehaviour", so
// every script class gives MonoBehaviour's id. -1 when none.
ClassID QueryClassIDForManagedClass(MonoClass* klass);
// The class of a System.Type object; null for null.
MonoClass* GetClassFromSystemType(MonoObject* type);
// True only for a boxed Boolean holding true.
bool IsManagedTrue(MonoObject* object);

// Where the wrapper fields live in KorvaEngine.Object and in the reference-
// counted wrapper class, read from the runtime for each load of the engine
// assembly. The layout is valid only when both fields have the types the
// engine writes (a 32-bit integer and a pointer) behind the object header.
struct ManagedWrapperLayout
{
    int32_t instanceIDOffset = -1;
    int32_t cachedPointerOffset = -1;
    int32_t refCountedRecordOffset = -1;

    bool IsValid() const { return instanceIDOffset >= 0 && cachedPointerOffset >= 0; }
};

// Reads and checks the layout from the engine assembly's classes; an
// unexpected layout is logged and leaves the layout invalid, so no wrapper is
// made. Null classes clear it (no engine assembly).
void BindManagedWrapperLayout(MonoClass* objectClass, MonoClass* refCountedClass);
const ManagedWrapperLayout& GetManagedWrapperLayout();

// The object system's wrapper host backed by the runtime's GC handles.
class RuntimeWrapperHost final : public ManagedWrapperHost
{
public:
    uint32_t NewPinnedHandle(ManagedObject* wrapper) override;
    uint32_t NewWeakHandle(ManagedObject* wrapper) override;
    ManagedObject* GetHandleTarget(uint32_t handle) override;
    void FreeHandle(uint32_t handle) override;
    void ClearCachedObjectPointer(ManagedObject* wrapper) override;
    void CollectGarbage() override;
};

// Unbinds the wrapper of every live object; the host must still be installed
// and the runtime running, so that the handles can be freed.
void UnbindAllManagedWrappers();

template <class Record> MonoObject* WrapRefCountedObject(Record* record, MonoClass* klass)
{
    MonoObject* wrapper = NewRefCountedWrapper(record, klass);
    if (wrapper != nullptr)
        record->Retain();
    return wrapper;
}
