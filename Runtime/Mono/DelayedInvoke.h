#pragma once

class MonoBehaviour;
struct MonoString;

// Invoke, InvokeRepeating, CancelInvoke and IsInvoking of scripts: each
// request is a delayed call on the script component (run by the fixed or
// the update pass, whichever comes first once due) that calls a
// parameterless method of the script by name. The component keeps no list
// of its own; calls of destroyed components are dropped by the manager.
// Main thread only.

// A repeat rate of 0 gives one call; any other rate must be above 0.00001,
// else KorvaException is raised into the calling script and nothing is
// scheduled.
void InvokeDelayed(MonoBehaviour& behaviour, MonoString* methodName, float delay, float repeatRate);
// Cancels the requests whose method name is exactly the given one.
void CancelInvokeByName(MonoBehaviour& behaviour, MonoString* methodName);
void CancelInvokeAll(MonoBehaviour& behaviour);
bool IsInvokingAny(const MonoBehaviour& behaviour);
bool IsInvokingByName(const MonoBehaviour& behaviour, MonoString* methodName);
