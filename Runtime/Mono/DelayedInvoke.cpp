/*
 * Turns script requests to call a method by name later into entries of the delayed call manager,
 * filed under the component's instance ID with InvokeCallback as the function. Cancelling and
 * querying pass that same ID and function, so they address the calls scheduled here; the by-name
 * forms add InvokeNameMatches to narrow them. Each request owns a heap copy of its method name,
 * which InvokeCleanup frees.
 */
#include "Runtime/Mono/DelayedInvoke.h"

#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptExceptions.h"

#include <string>

namespace
{
constexpr float kSmallestRepeatRate = 0.00001f;
constexpr int kFixedOrUpdatePass = kDelayedCallFixedPass | kDelayedCallUpdatePass;

void InvokeCallback(Object* object, void* name)
{
    // A component without a script instance has nothing to run the method on, so its call is
    // skipped.
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    // The return value is dropped: an invoked coroutine does not run.
    if (behaviour->GetInstance() != nullptr)
        behaviour->CallMethodByName(static_cast<std::string*>(name)->c_str());
}

void InvokeCleanup(void* name)
{
    delete static_cast<std::string*>(name);
}

// Compares the text, not the pointers: the stored copy and the caller's key are different string
// objects.
bool InvokeNameMatches(void* stored, void* given)
{
    return *static_cast<const std::string*>(stored) == *static_cast<const std::string*>(given);
}
} // namespace

void InvokeDelayed(MonoBehaviour& behaviour, MonoString* methodName, float delay, float repeatRate)
{
    // Checked before the name is converted, so a refused call allocates
    // nothing.
    if (repeatRate != 0.0f && !(repeatRate > kSmallestRepeatRate))
    {
        // NaN also lands here because the condition negates a greater-than test; 0 and 0.5 both
        // pass.
        RaiseKorvaException("Invoke repeat rate has to be larger than 0.00001F)");
        return;
    }
    DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr)
        return;
    // Allocated only once a manager is known to exist, so the early return above leaves no copy
    // behind.
    auto* name = new std::string(ManagedStringToString(methodName));
    calls->ScheduleCall(&InvokeCallback, behaviour.GetInstanceID(), delay, name, repeatRate, &InvokeCleanup,
                        kFixedOrUpdatePass);
}

void CancelInvokeByName(MonoBehaviour& behaviour, MonoString* methodName)
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
    {
        std::string name = ManagedStringToString(methodName);
        calls->CancelCalls(behaviour.GetInstanceID(), &InvokeCallback, &InvokeNameMatches, &name);
    }
}

void CancelInvokeAll(MonoBehaviour& behaviour)
{
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCalls(behaviour.GetInstanceID(), &InvokeCallback);
}

bool IsInvokingAny(const MonoBehaviour& behaviour)
{
    const DelayedCallManager* calls = GetDelayedCallManager();
    return calls != nullptr && calls->HasPendingCall(behaviour.GetInstanceID(), &InvokeCallback);
}

bool IsInvokingByName(const MonoBehaviour& behaviour, MonoString* methodName)
{
    const DelayedCallManager* calls = GetDelayedCallManager();
    if (calls == nullptr)
        return false;
    std::string name = ManagedStringToString(methodName);
    return calls->HasPendingCall(behaviour.GetInstanceID(), &InvokeCallback, &InvokeNameMatches, &name);
}
