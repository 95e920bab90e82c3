#pragma once

#include "Runtime/Animation/AnimationCurve.h"

#include <memory>
#include <mutex>

struct MonoObject;

// Curves as scripts hold them: a KorvaEngine.AnimationCurve owns one native
// float curve, whose address it keeps in its m_Ptr field, from Init until
// Cleanup (its finaliser, on the runtime's finaliser thread). The engine
// keeps the set of records it made and trusts an address only when it is in
// that set, so a forged or stale field reaches nothing.

// A record in use: the set stays locked while the access lives, so the
// finaliser cannot free the record under it. Null when the wrapper holds
// none. Main thread; one access at a time.
class ScriptCurveAccess
{
public:
    explicit ScriptCurveAccess(MonoObject* wrapper);
    AnimationCurve<float>* Get() const { return m_Curve; }
    AnimationCurve<float>* operator->() const { return m_Curve; }

private:
    std::unique_lock<std::mutex> m_Lock;
    AnimationCurve<float>* m_Curve = nullptr;
};

// Gives the wrapper a new record holding curve (any record it had is freed).
// False when the managed class has no m_Ptr field (logged).
bool AttachScriptCurve(MonoObject* wrapper, std::unique_ptr<AnimationCurve<float>> curve);
// Frees the wrapper's record and clears its field; nothing when it has none.
// Any thread.
void FreeScriptCurve(MonoObject* wrapper);
// A new KorvaEngine.AnimationCurve, made without running its constructor,
// holding a copy of the curve; null before the engine assembly is loaded.
MonoObject* CurveToScriptAnimationCurve(const AnimationCurve<float>& curve);
