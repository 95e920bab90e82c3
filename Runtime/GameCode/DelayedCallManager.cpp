#include "Runtime/GameCode/DelayedCallManager.h"

#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

KORVA_IMPLEMENT_CLASS(DelayedCallManager);

DelayedCallManager::~DelayedCallManager()
{
    ClearAll();
}

bool DelayedCallManager::ScheduleCall(DelayedCallback callback, InstanceID objectID, float delay, void* userData,
                                      float repeatRate, DelayedCallCleanup cleanup, int mode)
{
    const GameClock& clock = GetGameClock();
    // A one-shot call without delay goes ahead of the calls with small
    // delays. A repeating one starts from now: a second earlier, it would
    // catch up a second's worth of runs at its first pass.
    const bool repeat = repeatRate != 0.0f;
    if (delay == 0.0f && !repeat)
        delay = -1.0f;
    const float time = static_cast<float>(clock.GetCurTime() + delay);
    // A NaN key would break the ordering of every call.
    const bool finite = std::isfinite(time) && std::isfinite(repeatRate);
    if (!finite || callback == nullptr)
    {
        if (!finite)
            ErrorString(FormatString("A delayed call needs a finite delay and repeat rate (delay %g, repeat rate "
                                     "%g); the call is dropped.",
                                     static_cast<double>(delay), static_cast<double>(repeatRate)));
        else
            ErrorString("A delayed call needs a callback; the call is dropped.");
        if (cleanup != nullptr && userData != nullptr)
            cleanup(userData);
        return false;
    }

    DelayedCall call;
    call.time = time;
    call.mode = mode;
    call.passStamp = m_PassCounter;
    call.minFrame = (mode & kDelayedCallNextFrame) != 0 ? clock.GetFrameCount() + 1 : -1;
    call.sequence = 0;
    call.removed = false;
    call.repeat = repeat;
    call.repeatRate = repeatRate;
    call.objectID = objectID;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    Insert(call);
    return true;
}

void DelayedCallManager::Insert(DelayedCall call)
{
    call.sequence = m_NextSequence++;
    call.removed = false;
    ++m_CallCount;
    if (!m_InPass)
    {
        m_Recent.push_back(call);
        return;
    }
    // A pass goes on with the call it was to visit next; a call landing
    // ahead of that one is out of its reach.
    const DelayedCall* next = FindNextLiveCall().call;
    if (next == nullptr || Before(call, *next))
        m_SetAside.push_back(call);
    else
        m_Recent.insert(std::upper_bound(m_Recent.begin(), m_Recent.end(), call, &Before), call);
}

DelayedCallManager::NextCall DelayedCallManager::FindNextLiveCall()
{
    while (m_PassCall < m_Calls.size() && m_Calls[m_PassCall].removed)
        ++m_PassCall;
    while (m_PassRecent < m_Recent.size() && m_Recent[m_PassRecent].removed)
        ++m_PassRecent;
    DelayedCall* main = m_PassCall < m_Calls.size() ? &m_Calls[m_PassCall] : nullptr;
    DelayedCall* recent = m_PassRecent < m_Recent.size() ? &m_Recent[m_PassRecent] : nullptr;
    if (recent != nullptr && (main == nullptr || Before(*recent, *main)))
        return {recent, true};
    return {main, false};
}

void DelayedCallManager::PrepareForPass()
{
    std::erase_if(m_Recent, [](const DelayedCall& call) { return call.removed; });
    if (!std::is_sorted(m_Recent.begin(), m_Recent.end(), &Before))
        std::sort(m_Recent.begin(), m_Recent.end(), &Before);
    // Each merge costs the whole main array, so it waits until the recent
    // calls or the marked ones are a fair part of it.
    if (m_RemovedCalls * 2 > m_Calls.size() || m_Recent.size() > 32 + m_Calls.size() / 8)
        Merge();
}

void DelayedCallManager::Merge()
{
    m_Merged.clear();
    m_Merged.reserve(m_Calls.size() - m_RemovedCalls + m_Recent.size());
    size_t recent = 0;
    for (const DelayedCall& call : m_Calls)
    {
        if (call.removed)
            continue;
        while (recent < m_Recent.size() && Before(m_Recent[recent], call))
            m_Merged.push_back(m_Recent[recent++]);
        m_Merged.push_back(call);
    }
    m_Merged.insert(m_Merged.end(), m_Recent.begin() + static_cast<std::ptrdiff_t>(recent), m_Recent.end());
    m_Calls.swap(m_Merged);
    m_Recent.clear();
    m_RemovedCalls = 0;
}

void DelayedCallManager::MarkRemoved(DelayedCall& call, bool inMainArray)
{
    call.removed = true;
    // No pass mask matches a gone call, so a pass skips it with the one test
    // it makes of every call.
    call.mode = 0;
    --m_CallCount;
    if (inMainArray)
        ++m_RemovedCalls;
}

void DelayedCallManager::Update(int passMask)
{
    const GameClock& clock = GetGameClock();
    const float now = static_cast<float>(clock.GetCurTime());
    const int32_t frame = clock.GetFrameCount();
    ++m_PassCounter;
    const int32_t pass = m_PassCounter;
    auto runsNow = [passMask, pass, frame](const DelayedCall& call)
    { return (call.mode & passMask) != 0 && call.passStamp != pass && call.minFrame <= frame; };

    PrepareForPass();
    const bool outerInPass = m_InPass;
    m_InPass = true;
    m_PassCall = 0;
    m_PassRecent = 0;
    const uint32_t generation = ++m_PassGeneration;
    // The main array keeps its order and size during a pass (new calls join
    // the recent ones, leaving calls are only marked; a nested pass that
    // merges stops this one), so where its due calls end is found once.
    const size_t dueEnd =
        static_cast<size_t>(std::upper_bound(m_Calls.begin(), m_Calls.end(), now,
                                             [](float time, const DelayedCall& call) { return time < call.time; }) -
                            m_Calls.begin());
    for (;;)
    {
        // Due calls of the main array that sort before the next recent one
        // and that this pass does not run are passed over in one tight loop.
        FindNextLiveCall();
        size_t skipEnd = std::max(m_PassCall, dueEnd);
        if (m_PassCall < dueEnd && m_PassRecent < m_Recent.size())
            skipEnd = static_cast<size_t>(std::upper_bound(m_Calls.begin() + static_cast<std::ptrdiff_t>(m_PassCall),
                                                           m_Calls.begin() + static_cast<std::ptrdiff_t>(dueEnd),
                                                           m_Recent[m_PassRecent], &Before) -
                                          m_Calls.begin());
        while (m_PassCall < skipEnd && !runsNow(m_Calls[m_PassCall]))
            ++m_PassCall;

        const NextCall found = FindNextLiveCall();
        DelayedCall* next = found.call;
        const bool isRecent = found.recent;
        if (next == nullptr || next->time > now)
            break;
        if (!runsNow(*next))
        {
            ++(isRecent ? m_PassRecent : m_PassCall);
            continue;
        }

        const DelayedCall current = *next;
        MarkRemoved(*next, !isRecent);
        Object* object = current.objectID != 0 ? LoadObjectByInstanceID(current.objectID) : nullptr;
        if (object == nullptr)
        {
            RunCleanup(current);
        }
        else if (current.repeat)
        {
            // Scheduled again before the callback runs, so the callback may
            // cancel its own repetition.
            DelayedCall again = current;
            again.time += again.repeatRate;
            if ((again.mode & kDelayedCallNextFrame) != 0)
                again.minFrame = frame + 1;
            // A rate too small to move a large due time would land the copy
            // among the calls still to visit, again and again: it waits for
            // the next pass instead.
            if (!(again.time > current.time))
                again.passStamp = pass;
            Insert(again);
            current.callback(object, current.userData);
        }
        else
        {
            current.callback(object, current.userData);
            RunCleanup(current);
        }
        // A nested pass or ClearAll has moved the arrays under the cursors.
        if (m_PassGeneration != generation)
            break;
    }
    m_InPass = outerInPass;
    m_Recent.insert(m_Recent.end(), m_SetAside.begin(), m_SetAside.end());
    m_SetAside.clear();
}

void DelayedCallManager::CancelCalls(InstanceID objectID, DelayedCallback callback, DelayedCallPredicate predicate,
                                     void* predicateData)
{
    CancelMatching(
        [&](const DelayedCall& call)
        {
            return call.objectID == objectID && call.callback == callback &&
                   (predicate == nullptr || predicate(call.userData, predicateData));
        });
}

void DelayedCallManager::CancelCallsEither(InstanceID objectID, DelayedCallback callbackA, DelayedCallback callbackB)
{
    CancelMatching([&](const DelayedCall& call)
                   { return call.objectID == objectID && (call.callback == callbackA || call.callback == callbackB); });
}

template <class Matches> void DelayedCallManager::CancelMatching(const Matches& matches)
{
    // Every match leaves before any cleanup runs, so a cleanup that cancels
    // or schedules calls finds the manager settled.
    CallArray cancelled;
    auto collect = [&](CallArray& calls, bool mainArray)
    {
        for (DelayedCall& call : calls)
        {
            if (call.removed || !matches(call))
                continue;
            cancelled.push_back(call);
            MarkRemoved(call, mainArray);
        }
    };
    collect(m_Calls, true);
    collect(m_Recent, false);
    collect(m_SetAside, false);
    std::sort(cancelled.begin(), cancelled.end(), &Before);
    for (const DelayedCall& call : cancelled)
        RunCleanup(call);
}

bool DelayedCallManager::HasPendingCall(InstanceID objectID, DelayedCallback callback, DelayedCallPredicate predicate,
                                        void* predicateData) const
{
    for (const CallArray* calls : {&m_Calls, &m_Recent, &m_SetAside})
    {
        for (const DelayedCall& call : *calls)
        {
            if (!call.removed && call.objectID == objectID && call.callback == callback &&
                (predicate == nullptr || predicate(call.userData, predicateData)))
                return true;
        }
    }
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Detach first: a cleanup that schedules or cancels finds an empty
    // manager rather than the arrays being walked.
    CallArray calls;
    for (CallArray* source : {&m_Calls, &m_Recent, &m_SetAside})
    {
        for (const DelayedCall& call : *source)
            if (!call.removed)
                calls.push_back(call);
        source->clear();
    }
    std::sort(calls.begin(), calls.end(), &Before);
    m_RemovedCalls = 0;
    m_CallCount = 0;
    m_PassCall = 0;
    m_PassRecent = 0;
    ++m_PassGeneration;
    for (const DelayedCall& call : calls)
        RunCleanup(call);
}

void DelayedCallManager::RunCleanup(const DelayedCall& call)
{
    if (call.cleanup != nullptr && call.userData != nullptr)
        call.cleanup(call.userData);
}

DelayedCallManager* GetDelayedCallManager()
{
    return ObjectCast<DelayedCallManager>(GetManager(kDelayedCallManagerSlot));
}
