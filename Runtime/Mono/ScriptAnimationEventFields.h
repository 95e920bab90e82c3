#pragma once

#include "Runtime/Mono/ManagedRecordFields.h"

#include <cstdint>

// The fields of KorvaEngine.AnimationEvent the engine reads and writes: the
// address of the event record and, behind it, who made the object. An event
// a script constructed owns its record and may change it; an event the
// engine hands to an event callback lends the firing event, read-only, for
// the duration of the call.
namespace ScriptAnimationEventFields
{
inline constexpr ManagedFieldShape kRecord{"m_Ptr", kManagedTypeNativeInt, sizeof(void*)};
inline constexpr ManagedFieldShape kSource{"m_Source", kManagedTypeInt32, sizeof(int32_t)};
// The values of kSource.
inline constexpr int32_t kLentByEngine = 0;
inline constexpr int32_t kMadeByScript = 1;

// True when the class has both fields; a mismatch is logged.
inline bool Check(MonoClass* klass)
{
    return CheckManagedRecordFields(klass, "AnimationEvent", {kRecord, kSource});
}
} // namespace ScriptAnimationEventFields
