#pragma once

#include <cstdint>

class MonoBehaviour;
class Object;
struct MonoMethod;
struct MonoObject;

// A running script coroutine: the enumerator a script method returned (or
// the script handed in), stepped by the engine one MoveNext at a time. What
// each step yields decides when the next one comes: a delayed call of the
// delayed-call manager, or the end of another coroutine it waits for.
//
// References: the starter holds one during the first step, every scheduled
// continuation one (released by its cleanup), and a coroutine holds one
// extra on itself while it waits for another. A managed
// KorvaEngine.Coroutine object keeps the record after the count reached
// zero, until it is finalised. Main thread only, except
// QueueReleaseFromManaged.
struct Coroutine
{
    MonoObject* enumerator = nullptr;
    // Pinned for the record's whole life, so `enumerator` stays valid.
    uint32_t enumeratorHandle = 0;
    // The script method that produced the enumerator; null when the script
    // handed in an enumerator.
    MonoMethod* method = nullptr;
    MonoMethod* moveNext = nullptr;
    MonoMethod* current = nullptr;
    // Null once the coroutine was stopped.
    MonoBehaviour* behaviour = nullptr;
    int32_t refCount = 1;
    bool managedReference = false;
    Coroutine* waiter = nullptr;
    Coroutine* awaited = nullptr;

    // One step: MoveNext, then schedule the next step by the yielded value.
    void Step();
    // The cleanup of every continuation.
    static void ReleaseReference(Coroutine* coroutine);
    // The managed Coroutine object went away (main thread).
    static void ReleaseFromManaged(Coroutine* coroutine);
    // The callback of every delayed continuation.
    static void Continue(Object* behaviour, void* coroutine);
    // Whether the record was produced by a method of that name.
    static bool MethodNameMatches(void* coroutine, void* name);

    // The finaliser of a managed Coroutine runs on the runtime's finaliser
    // thread: it only queues the release, which the main thread performs
    // at its next coroutine start or step (or in ProcessQueuedReleases).
    static void QueueReleaseFromManaged(Coroutine* coroutine);
    static void ProcessQueuedReleases();
};

// The record a managed KorvaEngine.Coroutine refers to; null for null and
// for an object without one. Any thread.
Coroutine* GetCoroutineFromManaged(MonoObject* managedCoroutine);
