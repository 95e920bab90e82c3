/*
 * Gives every engine object its identity, its flags and its tie to a managed wrapper.
 * CreateObjectOfClass looks up the class factory and passes the wanted id to the Object
 * constructor through a global, and the constructor enters the object in the id map. Lookups and
 * class walks read that map, and the destructor takes the object out again. Loading and wrapper
 * handles go through two installed interfaces, either of which may be absent. Nothing here takes a
 * lock, so the globals rely on callers not running at the same time.
 */
#include "Runtime/Objects/BaseObject.h"

#include "Runtime/Objects/ManagedWrapperHost.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PagedIntMap.h"

namespace
{
// Ids are handed out in runs (a level's objects, the run-time counter), so
// pages of neighbouring ids hold about a pointer per object, with no
// allocation of its own.
using InstanceIDMap = PagedIntMap<Object*>;

// Built at compile time, so objects made by static initialisers find it.
constinit InstanceIDMap g_InstanceIDMap;

InstanceIDMap& GetInstanceIDMap()
{
    return g_InstanceIDMap;
}

// Run-time ids count down from 0 in steps of 2; never reused.
InstanceID g_NextRuntimeInstanceID = 0;
// The id the next registered object takes, set only around a factory call.
InstanceID g_PresetInstanceID = 0;

bool g_DestroyImmediateForbidden = false;
// Both pointers are borrowed: nothing here deletes them, and each use checks for null.
ManagedWrapperHost* g_ManagedWrapperHost = nullptr;
PersistentObjectSource* g_PersistentObjectSource = nullptr;
} // namespace

ManagedWrapperHost* GetManagedWrapperHost()
{
    return g_ManagedWrapperHost;
}

void SetManagedWrapperHost(ManagedWrapperHost* host)
{
    g_ManagedWrapperHost = host;
}

PersistentObjectSource* GetPersistentObjectSource()
{
    return g_PersistentObjectSource;
}

void SetPersistentObjectSource(PersistentObjectSource* source)
{
    g_PersistentObjectSource = source;
}

void Object::RegisterClass()
{
    // Without a factory and marked abstract, Object is known as a base class but
    // CreateObjectOfClass returns null for it.
    GetClassRegistry().AddClass(kClassID, kNoClassID, kClassName, kClassName, sizeof(Object), nullptr, true);
}

Object::Object(ObjectCreationMode mode)
{
    if (mode == kCreateObjectDefault)
    {
        if (g_PresetInstanceID != 0)
        {
            m_InstanceID = g_PresetInstanceID;
            // Cleared at once, so that an object created further on in a derived constructor does
            // not take the same id.
            g_PresetInstanceID = 0;
        }
        else
        {
            // Unsigned arithmetic: the counter may not overflow into UB even
            // after two billion objects.
            g_NextRuntimeInstanceID = static_cast<InstanceID>(static_cast<uint32_t>(g_NextRuntimeInstanceID) - 2u);
            // The first run-time object gets -2, the next -4.
            m_InstanceID = g_NextRuntimeInstanceID;
        }
        // An id already in the map keeps its first owner. The newcomer goes on living with id 0,
        // which no lookup finds.
        auto [slot, added] = GetInstanceIDMap().TryEmplace(m_InstanceID);
        if (added)
        {
            *slot = this;
        }
        else
        {
            ErrorString(FormatString("Instance id %d is already taken by another object", m_InstanceID));
            m_InstanceID = 0;
        }
        // Sets bits 0 and 1, and the mask below removes bit 0, so the flags end as 2. Objects made
        // in another mode skip this and end with 0.
        m_Flags = kDirtyFlags;
    }
    // A new object keeps only the second changed marker.
    m_Flags &= ~(kChangedFlag | kPersistentFlag | kHideFlagsMask | 0xFF00u);
}

Object::~Object()
{
    if (m_InstanceID != 0)
    {
        InstanceIDMap& map = GetInstanceIDMap();
        // An unregistered object may carry an id written by CreateObjectOfClass that belongs to
        // another, registered object. Comparing the pointer keeps its destruction from removing
        // that entry.
        Object* const* registered = map.Find(m_InstanceID);
        if (registered != nullptr && *registered == this)
            map.Erase(m_InstanceID);
    }
    ReleaseScriptObject();
    m_InstanceID = 0;
}

const std::string& Object::GetName() const
{
    // Static because the caller gets a reference that must outlive the call.
    static const std::string kEmpty;
    return kEmpty;
}

void Object::ClearHideFlags()
{
    m_Flags &= ~kHideFlagsMask;
}

void Object::SetHideFlags(uint32_t flags)
{
    // Only the hide bits are replaced: flags 0x15 are cut to 5 and stored as 0x50.
    m_Flags = (m_Flags & ~kHideFlagsMask) | ((flags & 0xFu) << kHideFlagsShift);
}

const std::string& Object::GetClassName() const
{
    return GetClassRegistry().ClassIDToName(QueryClassID());
}

void Object::ReleaseScriptObject()
{
    if (m_ScriptHandle == 0)
        return;
    ManagedWrapperHost* host = GetManagedWrapperHost();
    if (host != nullptr)
    {
        // The wrapper's pointer back is cleared while the handle still holds the wrapper. After
        // MakeScriptObjectWeak the cached wrapper is null and its pointer already cleared, so only
        // the handle is left to free.
        if (m_ManagedWrapper != nullptr)
            host->ClearCachedObjectPointer(m_ManagedWrapper);
        host->FreeHandle(m_ScriptHandle);
    }
    m_ScriptHandle = 0;
    m_ManagedWrapper = nullptr;
}

void Object::SetScriptObject(ManagedObject* wrapper)
{
    if (wrapper == nullptr)
    {
        ReleaseScriptObject();
        return;
    }
    ManagedWrapperHost* host = GetManagedWrapperHost();
    // An existing handle, even a weak one, blocks a new binding: it has to be released first.
    if (m_ScriptHandle != 0 || host == nullptr)
    {
        ErrorString("Cannot bind a managed wrapper: the object already has one or no scripting runtime is running");
        return;
    }
    const uint32_t handle = host->NewPinnedHandle(wrapper);
    // Without a handle the object stays unbound, so callers that need the link must check
    // GetScriptHandle.
    if (handle == 0)
        return;
    m_ScriptHandle = handle;
    m_ManagedWrapper = wrapper;
}

void Object::MakeScriptObjectWeak()
{
    ManagedWrapperHost* host = GetManagedWrapperHost();
    if (m_ScriptHandle == 0 || host == nullptr)
        return;
    ManagedObject* wrapper = host->GetHandleTarget(m_ScriptHandle);
    if (m_ManagedWrapper != nullptr)
        host->ClearCachedObjectPointer(m_ManagedWrapper);
    // The weak handle is made before the strong one is freed, so the wrapper stays held until
    // then. Afterwards GetScriptObject returns null although the script handle is still set.
    const uint32_t weakHandle = wrapper != nullptr ? host->NewWeakHandle(wrapper) : 0;
    host->FreeHandle(m_ScriptHandle);
    m_ScriptHandle = weakHandle;
    m_ManagedWrapper = nullptr;
}

bool Object::MakeScriptObjectStrong()
{
    ManagedWrapperHost* host = GetManagedWrapperHost();
    if (m_ScriptHandle == 0 || host == nullptr)
        return false;
    ManagedObject* wrapper = host->GetHandleTarget(m_ScriptHandle);
    host->FreeHandle(m_ScriptHandle);
    // SetScriptObject refuses an object that has a handle, so the old one must be gone before
    // binding again.
    m_ScriptHandle = 0;
    m_ManagedWrapper = nullptr;
    // The wrapper was collected in the meantime; the object is left with no handle at all.
    if (wrapper == nullptr)
        return false;
    SetScriptObject(wrapper);
    // Pinning may have failed, so the handle decides the result.
    return m_ScriptHandle != 0;
}

namespace
{
// Walks every live object of the class or a class derived from it; `add` takes
// each one found, when the caller asked for them and not only for their number.
template <typename Add> size_t VisitDerivedObjects(ClassID classID, bool wanted, Add add)
{
    size_t count = 0;
    GetInstanceIDMap().ForEach(
        [&](InstanceID id, Object* object)
        {
            if (!object->IsDerivedFromClass(classID))
                return;
            // The map is being walked here, so `add` must not create or destroy registered
            // objects; the callers below only append to a vector.
            if (wanted)
                add(id, object);
            ++count;
        });
    return count;
}
} // namespace

size_t Object::FindAllDerivedObjects(ClassID classID, std::vector<InstanceID>* out)
{
    // Results are appended without clearing `out`; a null `out` only counts.
    return VisitDerivedObjects(classID, out != nullptr, [out](InstanceID id, Object*) { out->push_back(id); });
}

size_t Object::FindAllDerivedObjectPointers(ClassID classID, std::vector<Object*>* out)
{
    return VisitDerivedObjects(classID, out != nullptr, [out](InstanceID, Object* object) { out->push_back(object); });
}

Object* FindObjectByInstanceID(InstanceID id)
{
    if (id == 0)
        return nullptr;
    Object* const* found = GetInstanceIDMap().Find(id);
    return found != nullptr ? *found : nullptr;
}

Object* LoadObjectByInstanceID(InstanceID id)
{
    if (id == 0)
        return nullptr;
    // A live object comes first, so asking again for a loaded id does not load it a second time.
    if (Object* live = FindObjectByInstanceID(id))
        return live;
    return g_PersistentObjectSource != nullptr ? g_PersistentObjectSource->LoadObject(id) : nullptr;
}

bool IsInstanceIDAvailable(InstanceID id)
{
    if (FindObjectByInstanceID(id) != nullptr)
        return true;
    return g_PersistentObjectSource != nullptr && g_PersistentObjectSource->IsInstanceIDLoadable(id);
}

Object* CreateObjectOfClass(ClassID classID, InstanceID id, ObjectCreationMode mode)
{
    const ClassInfo* info = GetClassRegistry().GetClassInfo(classID);
    if (info == nullptr || info->factory == nullptr || info->isAbstract)
        return nullptr;
    if (mode != kCreateObjectDefault)
    {
        Object* object = info->factory(mode);
        // The id is only written into the object, not entered in the map, so
        // FindObjectByInstanceID does not find it by this.
        if (object != nullptr)
            object->m_InstanceID = id;
        return object;
    }
    g_PresetInstanceID = id;
    Object* object = info->factory(mode);
    // Reset for a factory that returned without constructing an Object; otherwise the next
    // unrelated object would take this id.
    g_PresetInstanceID = 0;
    return object;
}

void DestroyObject(Object* object)
{
    if (object == nullptr)
        return;
    // The source is told before the delete, while the object still has its id; unregistered
    // objects with id 0 are skipped.
    if (g_PersistentObjectSource != nullptr && object->GetInstanceID() != 0)
        g_PersistentObjectSource->ForgetObject(object->GetInstanceID(), 1);
    delete object;
}

void SetDestroyImmediateForbidden(bool forbidden)
{
    // Just stored for others to ask: DestroyObject does not consult it.
    g_DestroyImmediateForbidden = forbidden;
}

bool IsDestroyImmediateForbidden()
{
    return g_DestroyImmediateForbidden;
}
