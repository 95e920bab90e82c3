#pragma once

#include <cstdint>
#include <mutex>

struct AnimationEvent;
struct MonoObject;

// Events as scripts hold them (KorvaEngine.AnimationEvent, whose fields are
// in Runtime/Mono/ScriptAnimationEventFields.h). An event a script
// constructs owns a record from its constructor until its finaliser (on the
// runtime's finaliser thread) or Destroy frees it; an event the engine hands
// to a callback points at the firing event only while the callback runs.
// The engine trusts a record address only when it is one of those, so a
// stale, kept or forged address reaches nothing.

// A record in use: the records stay locked while the access lives, so a
// finaliser cannot free the record under it. Main thread; one access at a
// time.
class ScriptAnimationEventAccess
{
public:
    explicit ScriptAnimationEventAccess(MonoObject* wrapper);
    // Null when the wrapper holds no record it may use.
    AnimationEvent* Get() const { return m_Event; }
    // Whether a script constructed the wrapper (else the engine lent it).
    bool IsMadeByScript() const { return m_MadeByScript; }

private:
    std::unique_lock<std::mutex> m_Lock;
    AnimationEvent* m_Event = nullptr;
    bool m_MadeByScript = false;
};

// Gives a wrapper a script's new empty record; false when the managed class
// lacks the fields (reported when the assembly loaded).
bool AttachScriptAnimationEvent(MonoObject* wrapper);
// Clears the wrapper's record field, then frees the record when it is one a
// script owns. Any thread.
void FreeScriptAnimationEvent(MonoObject* wrapper);

// A new read-only wrapper lending event until the lease ends, which clears
// the wrapper's field. No wrapper before the engine assembly is loaded.
class LentScriptAnimationEvent
{
public:
    explicit LentScriptAnimationEvent(AnimationEvent& event);
    ~LentScriptAnimationEvent();
    LentScriptAnimationEvent(const LentScriptAnimationEvent&) = delete;
    LentScriptAnimationEvent& operator=(const LentScriptAnimationEvent&) = delete;

    MonoObject* GetWrapper() const { return m_Wrapper; }

private:
    AnimationEvent& m_Event;
    MonoObject* m_Wrapper = nullptr;
    uint32_t m_Handle = 0;
};
