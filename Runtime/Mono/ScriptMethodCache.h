#pragma once

#include <vector>

struct MonoMethod;

// The methods the engine calls on a script by position instead of by name:
// the fixed entry points below, then one entry per engine message at
// kFirstMessageMethod + message id. An entry is null when the script lacks
// the method or declares it with a signature the engine cannot call.
enum ScriptMethodIndex : int
{
    kUpdateMethod = 0,
    kLateUpdateMethod,
    kFixedUpdateMethod,
    kAwakeMethod,
    // "Start" and "Main" when they are plain methods; coroutines leave these
    // empty and fill only the coroutine-capable entries.
    kStartMethod,
    kMainMethod,
    kOnRenderObjectMethod,
    kOnPreCullObjectMethod,
    kPreRenderMethod,
    kPostRenderMethod,
    kOnEnableMethod,
    kOnDisableMethod,
    // "Start" and "Main" whether or not they are coroutines.
    kCoroutineStartMethod,
    kCoroutineMainMethod,
    kOnRenderImageMethod,
    kOnDrawGizmosMethod,
    kOnSceneGUIMethod,
    kOnGUIMethod,
    kOnValidateMethod,
    kOnSerializeNetworkViewMethod,
    kOnNetworkInstantiateMethod,
    kOnDestroyMethod,
    kFirstMessageMethod,
};

using ScriptMethodCache = std::vector<MonoMethod*>;
