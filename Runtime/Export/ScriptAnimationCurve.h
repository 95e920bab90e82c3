#pragma once

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/Threads/HandleRegistry.h"

#include <memory>

struct MonoObject;

// Curves as scripts hold them: a KorvaEngine.AnimationCurve owns one native
// float curve from Init until Cleanup (its finaliser, on the runtime's
// finaliser thread). Its m_Ptr field keeps the curve's handle in the
// engine's registry of script curves, never an address, so a forged or stale
// field reaches nothing (Runtime/Threads/HandleRegistry.h).
using ScriptCurveRegistry = HandleRegistry<AnimationCurve<float>>;

// The wrapper's curve while the access lives, so the finaliser cannot free
// it under the caller. Null when the wrapper holds none. On the main thread
// it takes no lock.
class ScriptCurveAccess
{
public:
    explicit ScriptCurveAccess(MonoObject* wrapper);
    AnimationCurve<float>* Get() const { return m_Access.Get(); }
    AnimationCurve<float>* operator->() const { return m_Access.Get(); }

private:
    ScriptCurveRegistry::Access m_Access;
};

// Gives the wrapper a new record holding curve (any record it had is freed).
// False when the managed class has no m_Ptr field or the registry is full
// (logged).
bool AttachScriptCurve(MonoObject* wrapper, std::unique_ptr<AnimationCurve<float>> curve);
// Frees the wrapper's record and clears its field; nothing when it has none.
// Any thread.
void FreeScriptCurve(MonoObject* wrapper);
// A new KorvaEngine.AnimationCurve, made without running its constructor,
// holding a copy of the curve; null before the engine assembly is loaded.
MonoObject* CurveToScriptAnimationCurve(const AnimationCurve<float>& curve);
