#include "Runtime/Animation/ScriptAnimationEvent.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptAnimationEventFields.h"

#include <cstdint>
#include <unordered_set>

using namespace MonoAPI;
namespace Fields = ScriptAnimationEventFields;

namespace
{
struct EventRecords
{
    std::mutex mutex;
    // Made for scripts' constructors, owned here.
    std::unordered_set<AnimationEvent*> owned;
    // Firing events lent to callbacks; a callback may fire events itself.
    std::unordered_multiset<AnimationEvent*> lent;
};

// Never destroyed: the finaliser thread may still free records while the
// process ends.
EventRecords& Records()
{
    static auto* s_Records = new EventRecords;
    return *s_Records;
}

AnimationEvent* ReadRecordField(MonoObject* wrapper)
{
    AnimationEvent* record = nullptr;
    if (wrapper != nullptr)
        ReadManagedField(wrapper, Fields::kRecord, &record);
    return record;
}

void WriteRecordField(MonoObject* wrapper, AnimationEvent* record)
{
    // A plain address, not a reference: no write barrier is involved.
    WriteManagedField(wrapper, Fields::kRecord, &record);
}
} // namespace

ScriptAnimationEventAccess::ScriptAnimationEventAccess(MonoObject* wrapper)
    : m_Lock(Records().mutex)
{
    AnimationEvent* record = ReadRecordField(wrapper);
    if (record != nullptr && (Records().owned.count(record) != 0 || Records().lent.count(record) != 0))
        m_Event = record;
    int32_t source = Fields::kLentByEngine;
    if (wrapper != nullptr)
        ReadManagedField(wrapper, Fields::kSource, &source);
    m_MadeByScript = source == Fields::kMadeByScript;
}

bool AttachScriptAnimationEvent(MonoObject* wrapper)
{
    const int32_t source = Fields::kMadeByScript;
    if (wrapper == nullptr || !WriteManagedField(wrapper, Fields::kSource, &source))
        return false;
    FreeScriptAnimationEvent(wrapper);
    std::lock_guard<std::mutex> lock(Records().mutex);
    auto* record = new AnimationEvent;
    Records().owned.insert(record);
    WriteRecordField(wrapper, record);
    return true;
}

void FreeScriptAnimationEvent(MonoObject* wrapper)
{
    std::lock_guard<std::mutex> lock(Records().mutex);
    AnimationEvent* record = ReadRecordField(wrapper);
    if (record == nullptr)
        return;
    WriteRecordField(wrapper, nullptr);
    if (Records().owned.erase(record) != 0)
        delete record;
}

LentScriptAnimationEvent::LentScriptAnimationEvent(AnimationEvent& event)
    : m_Event(event)
{
    const MonoManager* manager = GetMonoManager();
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().animationEvent : nullptr;
    if (klass == nullptr)
        return;
    MonoObject* wrapper = mono_object_new(mono_domain_get(), klass);
    const int32_t source = Fields::kLentByEngine;
    if (wrapper == nullptr || !WriteManagedField(wrapper, Fields::kSource, &source))
        return;
    std::lock_guard<std::mutex> lock(Records().mutex);
    Records().lent.insert(&event);
    WriteRecordField(wrapper, &event);
    m_Wrapper = wrapper;
    // Held so the field can still be cleared after the call, whatever the
    // collector did meanwhile.
    m_Handle = mono_gchandle_new(wrapper, 1);
}

// Runs however the callback ended, a thrown exception included: a wrapper a
// script kept then raises instead of reading an event that is gone.
LentScriptAnimationEvent::~LentScriptAnimationEvent()
{
    if (m_Wrapper == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(Records().mutex);
        WriteRecordField(m_Wrapper, nullptr);
        const auto lease = Records().lent.find(&m_Event);
        if (lease != Records().lent.end())
            Records().lent.erase(lease);
    }
    mono_gchandle_free(m_Handle);
}
