/*
 * Links engine objects to managed wrappers by copying an instance id and an address into wrapper
 * fields at offsets found through the runtime. BindManagedWrapperLayout has to succeed first:
 * while the offsets in g_Layout are invalid, reads give null or 0 and writes do nothing.
 * GetOrCreateManagedWrapper leads from object to wrapper, and ResolveManagedWrapper leads back, by
 * address first and by id second. Records shared by reference count use a separate offset of the
 * same layout and have no id to fall back on. RuntimeWrapperHost passes the object system's handle
 * and collection requests to the runtime's collector.
 */
#include "Runtime/Mono/ManagedWrappers.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ManagedTypeCodes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <string_view>

using namespace MonoAPI;

namespace
{
constexpr const char* kEngineNamespace = "KorvaEngine";

// Starts with every offset at -1, which counts as invalid. Only BindManagedWrapperLayout writes
// it, and offsets count from the start of the object, header included.
ManagedWrapperLayout g_Layout;

char* FieldAddress(MonoObject* object, int32_t offset)
{
    return reinterpret_cast<char*>(object) + offset;
}

// The offset of a field of the class or of its bases, when it has the
// expected type code and lies behind the object header; else -1.
int32_t FindFieldOffset(MonoClass* klass, const char* name, int typeCode)
{
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        MonoClassField* field = mono_class_get_field_from_name(current, name);
        if (field == nullptr)
            continue;
        const uint32_t offset = mono_field_get_offset(field);
        // The first field of that name decides: if its type or place is wrong, the bases are not
        // searched further. With 8-byte pointers the header takes 16 bytes, so offset 16 is the
        // lowest accepted.
        if (mono_type_get_type(mono_field_get_type(field)) != typeCode || offset < kManagedObjectHeaderSize)
            return -1;
        return static_cast<int32_t>(offset);
    }
    return -1;
}

// With 8-byte pointers 16 and 24 pass and 20 does not. The cast keeps the division signed, so -1
// leaves a remainder of -1 and fails as well.
bool IsPointerAligned(int32_t offset)
{
    return offset % static_cast<int32_t>(sizeof(void*)) == 0;
}
} // namespace

void BindManagedWrapperLayout(MonoClass* objectClass, MonoClass* refCountedClass)
{
    // Reset before any check, so that a failed bind cannot leave the offsets of a previously
    // loaded assembly in use. The new layout is built in a local and stored only once it has
    // passed.
    g_Layout = ManagedWrapperLayout();
    if (objectClass == nullptr)
        return;
    ManagedWrapperLayout layout;
    layout.instanceIDOffset = FindFieldOffset(objectClass, "m_InstanceID", kManagedTypeInt32);
    layout.cachedPointerOffset = FindFieldOffset(objectClass, "m_CachedPtr", kManagedTypeNativeInt);
    if (!layout.IsValid() || !IsPointerAligned(layout.cachedPointerOffset))
    {
        ErrorString("KorvaEngine.Object lacks the fields m_InstanceID (int) and m_CachedPtr (IntPtr); engine objects "
                    "get no managed wrappers");
        return;
    }
    if (refCountedClass != nullptr)
    {
        layout.refCountedRecordOffset = FindFieldOffset(refCountedClass, "m_Ptr", kManagedTypeNativeInt);
        // A failure here costs only the shared-record wrappers; the two offsets for engine objects
        // are still stored below.
        if (layout.refCountedRecordOffset < 0 || !IsPointerAligned(layout.refCountedRecordOffset))
        {
            ErrorString("KorvaEngine.RefCounted lacks the field m_Ptr (IntPtr); shared records get no wrappers");
            layout.refCountedRecordOffset = -1;
        }
    }
    g_Layout = layout;
}

const ManagedWrapperLayout& GetManagedWrapperLayout()
{
    return g_Layout;
}

// With an invalid layout the wrapper comes back untouched and unbound, so a non-null result does
// not prove that a link exists.
MonoObject* ConnectManagedWrapper(MonoObject* wrapper, Object& object)
{
    if (wrapper == nullptr || !g_Layout.IsValid())
        return wrapper;
    // Plain values, not references: no write barrier is needed.
    const InstanceID id = object.GetInstanceID();
    Object* address = &object;
    std::memcpy(FieldAddress(wrapper, g_Layout.instanceIDOffset), &id, sizeof(id));
    std::memcpy(FieldAddress(wrapper, g_Layout.cachedPointerOffset), &address, sizeof(address));
    object.SetScriptObject(reinterpret_cast<ManagedObject*>(wrapper));
    return wrapper;
}

// Clearing the id as well as the address is what makes this final: ResolveManagedWrapper could
// otherwise find the object again through its id.
void DisconnectManagedWrapper(MonoObject* wrapper)
{
    if (wrapper == nullptr || !g_Layout.IsValid())
        return;
    const InstanceID noID = 0;
    Object* noObject = nullptr;
    std::memcpy(FieldAddress(wrapper, g_Layout.instanceIDOffset), &noID, sizeof(noID));
    std::memcpy(FieldAddress(wrapper, g_Layout.cachedPointerOffset), &noObject, sizeof(noObject));
}

MonoObject* GetOrCreateManagedWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Tested before the class id, so a script component that already has its instance returns it
    // here; the refusal below concerns only one without an instance.
    if (ManagedObject* cached = object->GetScriptObject())
        return reinterpret_cast<MonoObject*>(cached);
    const ClassID classID = object->QueryClassID();
    if (classID == ClassIDs::kMonoBehaviour)
        return nullptr;
    MonoManager* manager = GetMonoManager();
    // Everything that binding needs is tested before a managed object is allocated. The cast turns
    // a negative class id into a huge number, so it fails the table bound too.
    if (manager == nullptr || !g_Layout.IsValid() || GetManagedWrapperHost() == nullptr ||
        static_cast<size_t>(classID) >= manager->GetClassIDTableSize())
        return nullptr;
    MonoClass* klass = manager->GetClassForClassID(classID);
    if (klass == nullptr)
        return nullptr;
    // Allocated through the class rather than the cached vtable: the vtable
    // allocator skips the runtime's thread-state switch that a collection
    // during the allocation needs.
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    if (wrapper == nullptr)
        return nullptr;
    ConnectManagedWrapper(wrapper, *object);
    // ConnectManagedWrapper returns the wrapper whether or not the binding took hold, so the
    // object itself is asked. A wrapper that the object does not hold is not handed out.
    return object->GetScriptObject() != nullptr ? wrapper : nullptr;
}

MonoObject* GetOrCreateManagedWrapperByID(InstanceID id)
{
    if (id == 0)
        return nullptr;
    return GetOrCreateManagedWrapper(PPtr<Object>(id).Dereference());
}

Object* GetNativeFromManagedWrapper(MonoObject* wrapper)
{
    if (wrapper == nullptr || !g_Layout.IsValid())
        return nullptr;
    Object* object = nullptr;
    std::memcpy(&object, FieldAddress(wrapper, g_Layout.cachedPointerOffset), sizeof(object));
    return object;
}

InstanceID GetInstanceIDFromManagedWrapper(MonoObject* wrapper)
{
    if (wrapper == nullptr || !g_Layout.IsValid())
        return 0;
    InstanceID id = 0;
    std::memcpy(&id, FieldAddress(wrapper, g_Layout.instanceIDOffset), sizeof(id));
    return id;
}

// The cached address avoids a lookup. The id serves wrappers whose address was cleared while their
// id stayed, as ClearCachedObjectPointer leaves them; after DisconnectManagedWrapper both are zero
// and the result is null.
Object* ResolveManagedWrapper(MonoObject* wrapper)
{
    if (Object* cached = GetNativeFromManagedWrapper(wrapper))
        return cached;
    const InstanceID id = GetInstanceIDFromManagedWrapper(wrapper);
    return id != 0 ? PPtr<Object>(id).Dereference() : nullptr;
}

bool CompareManagedObjects(MonoObject* a, MonoObject* b)
{
    // Both sides are resolved before any id is compared, because a wrapper keeps its id after its
    // object is gone. A destroyed object's wrapper thus equals null but no live object, while two
    // wrappers that both resolve and hold id 42 are equal even at different addresses.
    const bool aIsNull = ResolveManagedWrapper(a) == nullptr;
    const bool bIsNull = ResolveManagedWrapper(b) == nullptr;
    if (aIsNull || bIsNull)
        return aIsNull && bIsNull;
    return GetInstanceIDFromManagedWrapper(a) == GetInstanceIDFromManagedWrapper(b);
}

// Takes no reference on the record: WrapRefCountedObject calls Retain once it has a non-null
// wrapper, and a direct caller has to do the same.
MonoObject* NewRefCountedWrapper(void* record, MonoClass* klass)
{
    if (record == nullptr || klass == nullptr || g_Layout.refCountedRecordOffset < 0)
        return nullptr;
    MonoClass* refCounted = GetMonoManager() != nullptr ? GetMonoManager()->GetCommonClasses().refCounted : nullptr;
    // The offset was read from the RefCounted class and holds only for it and its subclasses. In
    // an unrelated class the same bytes could belong to another field or lie past the object's
    // end.
    if (refCounted == nullptr || (klass != refCounted && !mono_class_is_subclass_of(klass, refCounted, 0)))
    {
        ErrorString(FormatString("%s is not a shared-record class; no wrapper is made", mono_class_get_name(klass)));
        return nullptr;
    }
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    if (wrapper != nullptr)
        std::memcpy(FieldAddress(wrapper, g_Layout.refCountedRecordOffset), &record, sizeof(record));
    return wrapper;
}

void* GetRefCountedRecord(MonoObject* wrapper)
{
    if (wrapper == nullptr || g_Layout.refCountedRecordOffset < 0)
        return nullptr;
    void* record = nullptr;
    std::memcpy(&record, FieldAddress(wrapper, g_Layout.refCountedRecordOffset), sizeof(record));
    return record;
}

ClassID QueryClassIDForManagedClass(MonoClass* klass)
{
    const ClassRegistry& registry = GetClassRegistry();
    // Walks from the class towards its root. A script class Player outside the engine namespace is
    // passed over, and its base KorvaEngine.MonoBehaviour gives the id. An engine class whose name
    // is not registered does not end the walk either.
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        // Without this test a script class that shares its name with an engine class would be
        // taken for it.
        if (std::string_view(mono_class_get_namespace(current)) != kEngineNamespace)
            continue;
        std::string_view name = mono_class_get_name(current);
        if (name == "ScriptableObject")
            name = "MonoBehaviour";
        const ClassID classID = registry.ClassIDFromName(name);
        if (classID != kNoClassID)
            return classID;
    }
    return kNoClassID;
}

MonoClass* GetClassFromSystemType(MonoObject* type)
{
    if (type == nullptr)
        return nullptr;
    MonoType* runtimeType = mono_reflection_type_get_type(type);
    return runtimeType != nullptr ? mono_class_from_mono_type(runtimeType) : nullptr;
}

bool IsManagedTrue(MonoObject* object)
{
    if (object == nullptr)
        return false;
    MonoClass* klass = mono_object_get_class(object);
    // Checked before unboxing, since the byte read below means a truth value only for a Boolean; a
    // boxed integer 1 gives false.
    if (mono_type_get_type(mono_class_get_type(klass)) != kManagedTypeBoolean)
        return false;
    return *static_cast<const uint8_t*>(mono_object_unbox(object)) != 0;
}

uint32_t RuntimeWrapperHost::NewPinnedHandle(ManagedObject* wrapper)
{
    // The 1 asks for a pinned handle: the collector neither frees nor moves the wrapper, so its
    // raw address stays valid until FreeHandle.
    return mono_gchandle_new(reinterpret_cast<MonoObject*>(wrapper), 1);
}

uint32_t RuntimeWrapperHost::NewWeakHandle(ManagedObject* wrapper)
{
    // The 1 asks the handle to track resurrection, so it still reaches a wrapper whose finaliser
    // is due or has run, until the memory is reclaimed.
    return mono_gchandle_new_weakref(reinterpret_cast<MonoObject*>(wrapper), 1);
}

ManagedObject* RuntimeWrapperHost::GetHandleTarget(uint32_t handle)
{
    // Null for a weak handle whose wrapper has been collected.
    return reinterpret_cast<ManagedObject*>(mono_gchandle_get_target(handle));
}

void RuntimeWrapperHost::FreeHandle(uint32_t handle)
{
    mono_gchandle_free(handle);
}

// Clears only the address and leaves the instance id, so ResolveManagedWrapper can still look the
// object up.
void RuntimeWrapperHost::ClearCachedObjectPointer(ManagedObject* wrapper)
{
    if (wrapper == nullptr || !g_Layout.IsValid())
        return;
    std::memset(FieldAddress(reinterpret_cast<MonoObject*>(wrapper), g_Layout.cachedPointerOffset), 0, sizeof(void*));
}

void RuntimeWrapperHost::CollectGarbage()
{
    // Naming the highest generation makes this a full collection, not one of the young objects
    // only.
    mono_gc_collect(mono_gc_max_generation());
}

void UnbindAllManagedWrappers()
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(Object::kClassID, &objects);
    for (Object* object : objects)
    {
        // Objects without a handle hold no wrapper through the collector, so there is nothing to
        // give back for them.
        if (object->GetScriptHandle() != 0)
            object->SetScriptObject(nullptr);
    }
}
