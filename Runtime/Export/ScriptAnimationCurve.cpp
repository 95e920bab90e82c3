#include "Runtime/Export/ScriptAnimationCurve.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ManagedTypeCodes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <atomic>
#include <cstring>
#include <unordered_set>

using namespace MonoAPI;

namespace
{
// Every record the engine made for scripts, owned by the set.
struct CurveRecords
{
    std::mutex mutex;
    std::unordered_set<AnimationCurve<float>*> records;
};

// Never destroyed: the runtime's finaliser thread may still free curves
// while the process ends.
CurveRecords& Records()
{
    static CurveRecords* s_Records = new CurveRecords;
    return *s_Records;
}
// Where m_Ptr lies in the managed object; -1 until the first curve is made.
std::atomic<int32_t> s_PointerOffset{-1};

bool FindPointerOffset(MonoObject* wrapper)
{
    if (s_PointerOffset.load(std::memory_order_relaxed) >= 0)
        return true;
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(wrapper), "m_Ptr");
    if (field == nullptr || mono_type_get_type(mono_field_get_type(field)) != kManagedTypeNativeInt)
    {
        ErrorString("KorvaEngine.AnimationCurve lacks the field m_Ptr (IntPtr); it gets no curve");
        return false;
    }
    s_PointerOffset.store(static_cast<int32_t>(mono_field_get_offset(field)), std::memory_order_relaxed);
    return true;
}

// The field's address; null before any curve was made.
void* PointerSlot(MonoObject* wrapper)
{
    const int32_t offset = s_PointerOffset.load(std::memory_order_relaxed);
    return wrapper != nullptr && offset >= 0 ? reinterpret_cast<char*>(wrapper) + offset : nullptr;
}

AnimationCurve<float>* ReadPointer(void* slot)
{
    AnimationCurve<float>* record = nullptr;
    if (slot != nullptr)
        std::memcpy(&record, slot, sizeof(record));
    return record;
}

void WritePointer(void* slot, AnimationCurve<float>* record)
{
    std::memcpy(slot, &record, sizeof(record));
}

// With the records' mutex held.
void FreeRecordLocked(void* slot)
{
    AnimationCurve<float>* record = ReadPointer(slot);
    if (record == nullptr)
        return;
    WritePointer(slot, nullptr);
    if (Records().records.erase(record) != 0)
        delete record;
}
} // namespace

ScriptCurveAccess::ScriptCurveAccess(MonoObject* wrapper)
    : m_Lock(Records().mutex)
{
    AnimationCurve<float>* record = ReadPointer(PointerSlot(wrapper));
    if (record != nullptr && Records().records.count(record) != 0)
        m_Curve = record;
}

bool AttachScriptCurve(MonoObject* wrapper, std::unique_ptr<AnimationCurve<float>> curve)
{
    if (wrapper == nullptr || !FindPointerOffset(wrapper))
        return false;
    std::lock_guard<std::mutex> lock(Records().mutex);
    void* slot = PointerSlot(wrapper);
    FreeRecordLocked(slot);
    AnimationCurve<float>* record = curve.release();
    Records().records.insert(record);
    WritePointer(slot, record);
    return true;
}

void FreeScriptCurve(MonoObject* wrapper)
{
    std::lock_guard<std::mutex> lock(Records().mutex);
    if (void* slot = PointerSlot(wrapper))
        FreeRecordLocked(slot);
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
