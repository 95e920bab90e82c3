/*
 * Runs script coroutines by stepping their enumerators and letting each yielded value choose what
 * brings the next step. MonoBehaviour's start methods end in CreateCoroutine, which runs the first
 * step at once; later steps arrive through Continue or from the end of an awaited coroutine. A
 * step that arranges another takes a reference, so a record whose step arranges nothing falls to
 * zero and leaves its behaviour's list. Its memory goes only when both the count and the managed
 * object's claim are gone. The finaliser thread touches only the release queue and the stored
 * field offset.
 */
#include "Runtime/Mono/Coroutine.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/WWWDoneCall.h"
#include "Runtime/Mono/ManagedCalls.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedWWW.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Threads/ReleaseQueue.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/WebRequest/WWW.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

using namespace MonoAPI;

namespace
{
// The class compiled from a C# iterator method implements this property explicitly, so its getter
// carries the interface's full name.
constexpr const char* kCurrentName = "System.Collections.IEnumerator.get_Current";
// The update pass of a later frame: never the frame that yielded.
constexpr int kNextFrameUpdate = kDelayedCallUpdatePass | kDelayedCallNextFrame;

ReleaseQueue<Coroutine> s_QueuedReleases;

void ReleaseReferenceCleanup(void* coroutine)
{
    Coroutine::ReleaseReference(static_cast<Coroutine*>(coroutine));
}

bool IsClassOrSubclass(MonoClass* klass, MonoClass* base)
{
    // The null test makes a class missing from the common table match nothing instead of reaching
    // the runtime. The final 0 leaves interfaces out of the check.
    return base != nullptr && (klass == base || mono_class_is_subclass_of(klass, base, 0));
}

// Where a managed Coroutine keeps its record, learnt on the main thread
// when the first one is made, so the finaliser thread can read it without
// asking the engine.
std::atomic<int32_t> s_RecordOffset{-1};

MonoClassField* CoroutinePointerField()
{
    const MonoManager* manager = GetMonoManager();
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().coroutine : nullptr;
    MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
    // The offset counts from the start of the object, header included, so GetCoroutineFromManaged
    // can add it to the object's address. Relaxed order is enough because the number stands alone
    // and announces no other data.
    if (field != nullptr)
        s_RecordOffset.store(static_cast<int32_t>(mono_field_get_offset(field)), std::memory_order_relaxed);
    return field;
}

MonoObject* NewManagedCoroutine(Coroutine* coroutine)
{
    const MonoManager* manager = GetMonoManager();
    MonoClassField* field = CoroutinePointerField();
    if (field == nullptr)
        return nullptr;
    MonoObject* object = mono_object_new(mono_domain_get(), manager->GetCommonClasses().coroutine);
    if (object == nullptr)
        return nullptr;
    // A plain address, not a reference: no write barrier needed.
    mono_field_set_value(object, field, &coroutine);
    // From here a count of zero no longer deletes the record, since the managed object still holds
    // its address. If creating the object failed above, the flag stays false and the coroutine
    // runs on its native references alone.
    coroutine->managedReference = true;
    return object;
}

// Called once neither a reference nor a managed object needs the record. Releasing the waiter may
// in turn free that one, and so on along a chain of waiting coroutines.
void Free(Coroutine* coroutine)
{
    // A waiter that began to wait after this one finished never resumes.
    if (Coroutine* waiter = coroutine->waiter)
    {
        coroutine->waiter = nullptr;
        waiter->awaited = nullptr;
        Coroutine::ReleaseReference(waiter);
    }
    mono_gchandle_free(coroutine->enumeratorHandle);
    delete coroutine;
}

float ReadSeconds(MonoObject* waitForSeconds)
{
    // Stays 0 when the field is not found, which makes the wait end on the next frame.
    float seconds = 0.0f;
    if (MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(waitForSeconds), "m_Seconds"))
        mono_field_get_value(waitForSeconds, field, &seconds);
    return seconds;
}
} // namespace

Coroutine* GetCoroutineFromManaged(MonoObject* managedCoroutine)
{
    // Negative until the first managed coroutine is made; before that there is no record to find.
    // The read below is a bare memory copy with no runtime call, which is what lets any thread use
    // it.
    const int32_t offset = s_RecordOffset.load(std::memory_order_relaxed);
    if (managedCoroutine == nullptr || offset < 0)
        return nullptr;
    Coroutine* coroutine = nullptr;
    std::memcpy(&coroutine, reinterpret_cast<const char*>(managedCoroutine) + offset, sizeof(coroutine));
    return coroutine;
}

void Coroutine::Step()
{
    MonoObject* exception = nullptr;
    MonoObject* more = mono_runtime_invoke(moveNext, enumerator, nullptr, &exception);
    // An exception ends the coroutine, as nothing new is scheduled. A waiter is not resumed; it is
    // released when this record's count reaches zero.
    if (exception != nullptr)
    {
        LogManagedException(exception, behaviour);
        return;
    }
    bool hasMore = false;
    // MoveNext returns a boxed bool, so the value is copied out of the box.
    if (more != nullptr)
        std::memcpy(&hasMore, mono_object_unbox(more), sizeof(hasMore));
    if (!hasMore)
    {
        // The waiter resumes inside this very step, before it returns.
        if (Coroutine* resumed = waiter)
        {
            // Both links are cleared before the waiter steps, because that step may make it wait
            // for another coroutine and set awaited anew.
            resumed->awaited = nullptr;
            waiter = nullptr;
            if (resumed->behaviour != nullptr)
                resumed->Step();
            // Drops the reference taken for the wait. If the step scheduled a continuation, the
            // count goes from 1 to 2 and back to 1; if it did not, it reaches 0 and the waiter
            // ends.
            ReleaseReference(resumed);
        }
        return;
    }
    // MoveNext runs script code, which may have stopped this coroutine; whatever it yielded is
    // then ignored.
    if (behaviour == nullptr)
        return;

    MonoObject* value = mono_runtime_invoke(current, enumerator, nullptr, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, behaviour);
        return;
    }

    float delay = 0.0f;
    // The default for null and for any value not recognised below. A timed wait keeps this mode
    // and only adds its delay.
    int mode = kNextFrameUpdate;
    if (value != nullptr)
    {
        const CommonScriptingClasses& common = GetMonoManager()->GetCommonClasses();
        MonoClass* klass = mono_object_get_class(value);
        if (IsClassOrSubclass(klass, common.waitForSeconds))
        {
            delay = ReadSeconds(value);
        }
        else if (IsClassOrSubclass(klass, common.waitForFixedUpdate))
        {
            mode = kDelayedCallFixedPass;
        }
        else if (IsClassOrSubclass(klass, common.waitForEndOfFrame))
        {
            mode = kDelayedCallEndOfFramePass;
        }
        else if (IsClassOrSubclass(klass, common.coroutine))
        {
            // A managed coroutine without a record falls through to the next-frame default.
            if (Coroutine* other = GetCoroutineFromManaged(value))
            {
                // A record has room for one waiter. Returning without a new reference ends this
                // second coroutine, as nothing is left to step it.
                if (other->waiter != nullptr)
                {
                    LogStringMessage("Another coroutine is already waiting for this coroutine!\nCurrently only one "
                                     "coroutine can wait for another coroutine!",
                                     0, __FILE__, __LINE__, kLogNotice, behaviour);
                    return;
                }
                // The link is kept on both sides so that whichever record goes first can detach
                // the other. The added reference keeps this one alive, since no delayed call holds
                // it meanwhile.
                other->waiter = this;
                ++refCount;
                awaited = other;
                return;
            }
        }
        else if (IsClassOrSubclass(klass, common.www))
        {
            // The wait holds its own reference to the request, so a script
            // may drop or dispose its WWW while it waits.
            if (WWW* request = GetWWWFromManaged(value))
            {
                // Taken before the request gets the callback, so the cleanup has a reference to
                // drop however early it runs.
                ++refCount;
                request->CallWhenDone(&Coroutine::Continue, behaviour, this, &ReleaseReferenceCleanup);
                return;
            }
        }
    }

    DelayedCallManager* calls = GetDelayedCallManager();
    // With no manager to call back, no reference is added and the coroutine ends here.
    if (calls == nullptr)
        return;
    ++refCount;
    calls->ScheduleCall(&Coroutine::Continue, behaviour->GetInstanceID(), delay, this, 0.0f, &ReleaseReferenceCleanup,
                        mode);
}

void Coroutine::Continue(Object* behaviour, void* record)
{
    auto* coroutine = static_cast<Coroutine*>(record);
    // A stopped record has a null behaviour and so no longer matches the object the call was made
    // for.
    if (coroutine->behaviour != behaviour)
    {
        ErrorString("Coroutine continue failure");
        return;
    }
    // This can't free the record about to step: its continuation still holds a reference, so a
    // queued release merely clears managedReference.
    ProcessQueuedReleases();
    coroutine->Step();
}

void Coroutine::ReleaseReference(Coroutine* coroutine)
{
    if (--coroutine->refCount > 0)
        return;
    // A record that reaches zero with a waiter did not finish normally, since Step clears the link
    // then. The waiter loses its wait reference without being stepped. Links are cut before the
    // recursive call so that it doesn't come back to this record.
    if (Coroutine* waiter = coroutine->waiter)
    {
        coroutine->waiter = nullptr;
        waiter->awaited = nullptr;
        ReleaseReference(waiter);
    }
    if (Coroutine* awaited = coroutine->awaited)
    {
        awaited->waiter = nullptr;
        coroutine->awaited = nullptr;
    }
    if (MonoBehaviour* owner = coroutine->behaviour)
    {
        std::vector<Coroutine*>& list = owner->GetCoroutines();
        list.erase(std::remove(list.begin(), list.end(), coroutine), list.end());
        // A finished record is never stepped again; it must not outlive its
        // behaviour's pointer.
        coroutine->behaviour = nullptr;
    }
    // With a managed object alive the memory stays, and ReleaseFromManaged frees it later.
    if (!coroutine->managedReference)
        Free(coroutine);
}

void Coroutine::ReleaseFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr || !coroutine->managedReference)
        return;
    // Still running: giving up the managed claim is enough, and the last ReleaseReference then
    // frees the record. Whichever of the two comes last does the freeing.
    if (coroutine->refCount > 0)
    {
        coroutine->managedReference = false;
        return;
    }
    Free(coroutine);
}

bool Coroutine::MethodNameMatches(void* record, void* name)
{
    const auto* coroutine = static_cast<const Coroutine*>(record);
    // A coroutine started from an enumerator has no method, so no name matches it.
    return coroutine->method != nullptr &&
           std::strcmp(mono_method_get_name(coroutine->method), static_cast<const char*>(name)) == 0;
}

void Coroutine::QueueReleaseFromManaged(Coroutine* coroutine)
{
    s_QueuedReleases.Queue(coroutine);
}

void Coroutine::ProcessQueuedReleases()
{
    s_QueuedReleases.Process([](Coroutine* coroutine) { ReleaseFromManaged(coroutine); });
}

Coroutine* MonoBehaviour::CreateCoroutine(MonoObject* enumerator, MonoMethod* method)
{
    // Starting is one of the points where records given up by the finaliser thread are collected.
    Coroutine::ProcessQueuedReleases();
    MonoClass* klass = mono_object_get_class(enumerator);
    MonoMethod* moveNext = FindMethodInClassHierarchy(klass, "MoveNext", false);
    MonoMethod* current = FindMethodInClassHierarchy(klass, kCurrentName, false);
    if (moveNext == nullptr || current == nullptr)
    {
        if (method == nullptr)
            LogStringMessage("Coroutine couldn't be started!", 0, __FILE__, __LINE__, kLogNotice, this);
        else
            LogStringMessage(FormatString("Coroutine '%s' couldn't be started!", mono_method_get_name(method)), 0,
                             __FILE__, __LINE__, kLogNotice, this);
        return nullptr;
    }

    auto* coroutine = new Coroutine();
    coroutine->enumerator = enumerator;
    coroutine->enumeratorHandle = mono_gchandle_new(enumerator, 1);
    coroutine->method = method;
    coroutine->moveNext = moveNext;
    coroutine->current = current;
    coroutine->behaviour = this;
    // Listed before the first step, because that step runs script code which may call
    // StopAllCoroutines, and that finds records through this list.
    m_Coroutines.push_back(coroutine);
    coroutine->Step();
    // The count starts at 1 for this method. A step that arranged a continuation or a wait makes
    // it 2; still 1 means the coroutine is already over, so it is released and the caller gets
    // null.
    if (coroutine->refCount <= 1)
    {
        Coroutine::ReleaseReference(coroutine);
        return nullptr;
    }
    // A plain decrement is enough, as the count was above 1 and can't reach zero here.
    --coroutine->refCount;
    return coroutine;
}

MonoObject* MonoBehaviour::StartCoroutineFromEnumerator(MonoObject* enumerator)
{
    if (!IsGameObjectActive())
    {
        ErrorStringObject(FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!",
                                       GetName().c_str()),
                          this);
        return nullptr;
    }
    if (enumerator == nullptr)
        return nullptr;
    Coroutine* coroutine = CreateCoroutine(enumerator, nullptr);
    // Null also reaches the script when the coroutine ended within its first step.
    return coroutine != nullptr ? NewManagedCoroutine(coroutine) : nullptr;
}

Coroutine* MonoBehaviour::StartCoroutineInternal(const char* name, MonoObject* argument)
{
    if (!IsGameObjectActive())
    {
        ErrorStringObject(FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is "
                                       "inactive!",
                                       name, GetName().c_str()),
                          this);
        return nullptr;
    }
    MonoMethod* method = FindMethod(name);
    if (method == nullptr)
    {
        ErrorStringObject(FormatString("Coroutine '%s' couldn't be started!", name), this);
        return nullptr;
    }
    return CallMethodWithArgument(method, argument);
}

MonoObject* MonoBehaviour::StartCoroutineByName(const char* name, MonoObject* argument)
{
    Coroutine* coroutine = StartCoroutineInternal(name, argument);
    return coroutine != nullptr ? NewManagedCoroutine(coroutine) : nullptr;
}

Coroutine* MonoBehaviour::StartCoroutineFromResult(MonoMethod* method, MonoObject* result)
{
    // A method that returns nothing, or isn't declared to return an enumerator, was an ordinary
    // call and starts no coroutine.
    if (result == nullptr || !MethodReturnsIEnumerator(method))
        return nullptr;
    return CreateCoroutine(result, method);
}

void MonoBehaviour::StopCoroutine(const char* name)
{
    // Works through the pending delayed calls of this behaviour, not through m_Coroutines. The
    // name is only read by the match function; the cast just fits the callback's untyped
    // parameter.
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCalls(GetInstanceID(), &Coroutine::Continue, &Coroutine::MethodNameMatches,
                           const_cast<char*>(name));
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.empty())
        return;
    // Cancels both delayed steps and waits for web requests.
    if (DelayedCallManager* calls = GetDelayedCallManager())
        calls->CancelCallsEither(GetInstanceID(), &Coroutine::Continue, &WWWDoneCallStep);
    std::vector<Coroutine*> left;
    // The records move to a local list so that releases below can't change the list being walked.
    left.swap(m_Coroutines);
    // Every link among the stopped records goes first, so releasing one
    // never reaches another that is still to be visited.
    std::vector<Coroutine*> waiting;
    for (Coroutine* coroutine : left)
    {
        // Marks the record as stopped: Step ignores what it yields next, and ReleaseReference no
        // longer looks for an owner's list.
        coroutine->behaviour = nullptr;
        // Only a record waiting for another coroutine has a wait reference to give back here. One
        // that is in the middle of a step is still held by whoever runs that step.
        if (Coroutine* awaited = coroutine->awaited)
        {
            awaited->waiter = nullptr;
            coroutine->awaited = nullptr;
            waiting.push_back(coroutine);
        }
    }
    for (Coroutine* coroutine : waiting)
        Coroutine::ReleaseReference(coroutine);
}
