#include "Runtime/Export/ScriptAnimationCurve.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ManagedTypeCodes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <mutex>

using namespace MonoAPI;

namespace
{
using Handle = ScriptCurveRegistry::Handle;

// Never destroyed: the runtime's finaliser thread may still free curves
// while the process ends. Made when the program loads, so a look-up needs no
// first-use check.
ScriptCurveRegistry& s_Registry = *new ScriptCurveRegistry;
// Keeps reading a wrapper's field, releasing its handle and writing the new
// one a single step, whichever threads attach and free.
std::mutex s_FieldLock;
// Where m_Ptr lies in the managed object; -1 until the first curve is made.
std::atomic<int32_t> s_PointerOffset{-1};

bool FindPointerOffset(MonoObject* wrapper)
{
    if (s_PointerOffset.load(std::memory_order_relaxed) >= 0)
        return true;
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(wrapper), "m_Ptr");
    if (field == nullptr || mono_type_get_type(mono_field_get_type(field)) != kManagedTypeNativeInt ||
        mono_field_get_offset(field) % alignof(Handle) != 0)
    {
        ErrorString("KorvaEngine.AnimationCurve lacks the field m_Ptr (IntPtr); it gets no curve");
        return false;
    }
    s_PointerOffset.store(static_cast<int32_t>(mono_field_get_offset(field)), std::memory_order_relaxed);
    return true;
}

// The field, read and written whole: the finaliser may clear it while the
// main thread reads it. Null before any curve was made.
Handle* HandleField(MonoObject* wrapper)
{
    const int32_t offset = s_PointerOffset.load(std::memory_order_relaxed);
    return wrapper != nullptr && offset >= 0 ? reinterpret_cast<Handle*>(reinterpret_cast<char*>(wrapper) + offset)
                                             : nullptr;
}

Handle ReadHandle(MonoObject* wrapper)
{
    Handle* field = HandleField(wrapper);
    return field != nullptr ? std::atomic_ref<Handle>(*field).load(std::memory_order_relaxed)
                            : ScriptCurveRegistry::kNoHandle;
}

// With s_FieldLock held.
void FreeFieldRecordLocked(Handle* field)
{
    const Handle handle = std::atomic_ref<Handle>(*field).exchange(ScriptCurveRegistry::kNoHandle);
    s_Registry.Release(handle);
}
} // namespace

ScriptCurveAccess::ScriptCurveAccess(MonoObject* wrapper)
    : m_Access(s_Registry, ReadHandle(wrapper))
{
}

bool AttachScriptCurve(MonoObject* wrapper, std::unique_ptr<AnimationCurve<float>> curve)
{
    if (wrapper == nullptr || !FindPointerOffset(wrapper))
        return false;
    std::lock_guard<std::mutex> lock(s_FieldLock);
    Handle* field = HandleField(wrapper);
    FreeFieldRecordLocked(field);
    const Handle handle = s_Registry.Add(std::move(curve));
    if (handle == ScriptCurveRegistry::kNoHandle)
    {
        ErrorString("Too many animation curves are alive; the new one gets no keys");
        return false;
    }
    std::atomic_ref<Handle>(*field).store(handle, std::memory_order_relaxed);
    return true;
}

void FreeScriptCurve(MonoObject* wrapper)
{
    std::lock_guard<std::mutex> lock(s_FieldLock);
    if (Handle* field = HandleField(wrapper))
        FreeFieldRecordLocked(field);
}

MonoObject* CurveToScriptAnimationCurve(const AnimationCurve<float>& curve)
{
    const MonoManager* manager = GetMonoManager();
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().animationCurve : nullptr;
    if (klass == nullptr)
        return nullptr;
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    if (wrapper == nullptr || !AttachScriptCurve(wrapper, std::make_unique<AnimationCurve<float>>(curve)))
        return nullptr;
    return wrapper;
}
